// Table bytes through open, list, select, add, save, delete and insert,
// against a byte model of what each must leave in the file. The first byte
// picks the record size, the next eight the operations, the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tablefile/LittleEndian.h"
#include "tablefile/TableFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Aborting turns any broken expectation into a crash that the fuzzer records.
void Check(bool ok) {
  if (!ok) std::abort();
}

// Reads the file back as raw bytes; a missing file yields an empty vector.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file `model` with `records` as its whole records and the count field.
Bytes Rebuilt(const std::vector<Bytes>& records) {
  // The little-endian count comes first, e.g. two 3-byte records give 02 00 00 00 followed by
  // their six bytes.
  Bytes file(4);
  tbl::StoreLittleEndian(static_cast<uint32_t>(records.size()), 4, file.data());
  for (const Bytes& r : records) file.insert(file.end(), r.begin(), r.end());
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One size byte and eight operation bytes are needed, so shorter inputs are skipped.
  if (size < 9) return 0;
  // Record size is 1 to 16; a size byte of 35 gives 1 + 35 % 16 = 4.
  const uint32_t r = 1 + data[0] % 16;
  const uint8_t* ops = data + 1;
  // The model starts as the remaining bytes, which are written verbatim as the table, so it may be
  // empty or malformed.
  Bytes model(data + 9, data + size);
  // Made once per process; the pid keeps the files of parallel fuzzer processes apart.
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("fuzz-table-" + std::to_string(::getpid()) + ".tbl"))
                                      .string();
  // Removes any journal left by an earlier input, since every step below expects no journal to
  // remain.
  std::filesystem::remove(tbl::JournalPath(path));
  {
    // Scoped so the file is flushed and closed before Open reads it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(model.data()),
              static_cast<std::streamsize>(model.size()));
  }
  std::unique_ptr<tbl::TableFile> table;
  // Open is expected to succeed on any bytes, whether or not they are well formed.
  Check(tbl::TableFile::Open(tbl::Env::Default(), path, r, tbl::Access::ReadWrite, &table).ok());
  // Trailing bytes short of a whole record are not counted: 14 bytes with r = 4 give (14 - 4) / 4
  // = 2.
  auto whole = [&] { return model.size() < 4 ? int64_t{0} : int64_t((model.size() - 4) / r); };
  auto records = [&] {
    std::vector<Bytes> list;
    for (int64_t i = 0; i < whole(); ++i) {
      list.emplace_back(model.begin() + 4 + i * r, model.begin() + 4 + (i + 1) * r);
    }
    return list;
  };
  // Whether a writer takes the file: empty, or whole records with their
  // number in the count field; any other file is refused and stays.
  auto shaped = [&] {
    if (model.empty()) return true;
    if (model.size() < 4 || (model.size() - 4) % r != 0) return false;
    // Assembled little-endian, as Rebuilt stores it.
    const uint32_t field = uint32_t{model[0]} | uint32_t{model[1]} << 8 | uint32_t{model[2]} << 16 |
                           uint32_t{model[3]} << 24;
    // Read as signed, so a field of 0x80000000 or more never equals whole().
    return static_cast<int64_t>(static_cast<int32_t>(field)) == whole();
  };
  Bytes fresh(r);
  for (int k = 0; k < 8; ++k) {
    const int64_t n = whole();
    // The same op byte picks both action and index: op 200 gives action 200 % 6 = 2 and, with 3
    // records, index 200 / 6 % 3 = 0.
    const int64_t index = n == 0 ? 0 : ops[k] / 6 % n;
    // Fresh bytes depend on the op, so records written by different ops usually differ.
    for (uint32_t b = 0; b < r; ++b) fresh[b] = static_cast<uint8_t>(ops[k] + b);
    std::vector<Bytes> list = records();
    switch (ops[k] % 6) {
      case 0: {
        int64_t count = -1;
        std::vector<Bytes> seen;
        Check(table
                  ->ListRecords(
                      [&](int64_t, const uint8_t* rec) { seen.emplace_back(rec, rec + r); }, &count)
                  .ok());
        // count starts at -1, so this also checks that the listing sets it; even a malformed file
        // must list exactly the model's whole records.
        Check(count == n && seen == list);
        break;
      }
      case 1: {
        Bytes buffer(r);
        tbl::Status read = table->ReadRecord(index, buffer.data());
        // Reading is expected to succeed exactly when at least one whole record exists.
        Check(read.ok() == (n > 0));
        if (n > 0) Check(buffer == list[index]);
        break;
      }
      case 2: {
        const bool taken = shaped();
        // n is passed as the expected record count; the append must be refused unless the file is
        // shaped.
        Check(table->AppendRecord(n, fresh.data()).ok() == taken);
        if (taken) {
          list.push_back(fresh);
          // Rebuilding also rewrites the count field to the new number of records.
          model = Rebuilt(list);
        }
        break;
      }
      case 3: {
        const bool taken = n > 0 && shaped();
        Check(table->OverwriteRecord(index, fresh.data()).ok() == taken);
        // Overwriting changes only that record's bytes; the count field stays as it was.
        if (taken) std::copy(fresh.begin(), fresh.end(), model.begin() + 4 + index * r);
        break;
      }
      case 4: {
        const bool taken = n > 0 && shaped();
        // Deletion needs a record to remove, so an empty file is expected to refuse it.
        Check(table->DeleteRecord(index, n).ok() == taken);
        if (taken) {
          list.erase(list.begin() + index);
          model = Rebuilt(list);
        }
        break;
      }
      case 5: {
        const bool taken = shaped();
        // The index is below n, or 0 when the table is empty, so inserts land at existing
        // positions or start an empty table.
        Check(table->InsertRecord(index, n, fresh.data()).ok() == taken);
        if (taken) {
          list.insert(list.begin() + index, fresh);
          model = Rebuilt(list);
        }
        break;
      }
    }
    // After every step the file must equal the model byte for byte, so a refused operation must
    // leave it untouched.
    Check(ReadAll(path) == model);
    // No operation may leave a journal behind, whether it succeeded or was refused.
    Check(!std::filesystem::exists(tbl::JournalPath(path)));
  }
  Check(table->Close().ok());
  return 0;
}
