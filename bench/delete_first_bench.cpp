// Deleting record 0 of a large table, with the rollback journal and by
// replacing the file as tbltool does, against the C yardstick in
// memmove_delete_first.c (one memmove in a mapping, cut, count, flush) on a
// copy of the same bytes; then deleting the last record, appending and
// overwriting, which must not grow with the table.
//
//   delete_first_bench [megabytes=200] [record-size=7404] [folder=system temp folder]
//
// Prints the times and the ratio replacement / yardstick (the goal: at most 1.3).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tablefile/TableFile.h"
#include "words/Reasons.h"

// Defined in C in memmove_delete_first.c. It returns the seconds taken, or a negative value when
// the file cannot be opened or mapped, or holds less than the count field plus one record.
extern "C" double memmove_delete_first(const char* path, uint32_t record_size);

namespace {

// Removes every listed path when it goes out of scope at the end of main. Errors are ignored, so a
// path that was never created, such as a journal the run did not leave, is passed over quietly.
struct RemoveOnExit {
  std::vector<std::filesystem::path> paths;
  ~RemoveOnExit() {
    std::error_code ignored;
    for (const auto& path : paths) std::filesystem::remove(path, ignored);
  }
};

// Lays out a table as a 4-byte little-endian record count followed by `count` records of
// `recordSize` bytes. Only the low 32 bits of `count` are stored. The result is whether the final
// flush left the stream good.
bool WriteTable(const std::string& path, uint32_t recordSize, int64_t count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  uint8_t field[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16),
                      uint8_t(count >> 24)};
  out.write(reinterpret_cast<const char*>(field), 4);
  std::vector<char> record(recordSize);
  for (int64_t i = 0; i < count; ++i) {
    // Only every 64th byte is set, from the record index plus the offset, so records differ
    // cheaply. The other bytes keep the zeros the vector started with.
    for (uint32_t b = 0; b < recordSize; b += 64) record[b] = static_cast<char>(i + b);
    out.write(record.data(), recordSize);
  }
  return static_cast<bool>(out.flush());
}

// Times one step on the steady clock. A failing step prints its label and reason and ends the
// program with status 1, so any time that is returned belongs to a step that succeeded.
double Seconds(const std::function<tbl::Status()>& step, const char* label) {
  auto start = std::chrono::steady_clock::now();
  tbl::Status status = step();
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!status.ok()) {
    std::fprintf(stderr, "%s failed: %s\n", label, tbl::Describe(status).c_str());
    std::exit(1);
  }
  return took.count();
}

// Opens read-write with the given record size, or prints the reason and exits with status 1, so
// the caller never gets an empty pointer.
std::unique_ptr<tbl::TableFile> Open(const std::string& path, uint32_t recordSize) {
  std::unique_ptr<tbl::TableFile> table;
  tbl::Status opened =
      tbl::TableFile::Open(tbl::Env::Default(), path, recordSize, tbl::Access::ReadWrite, &table);
  if (!opened.ok()) {
    std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), tbl::Describe(opened).c_str());
    std::exit(1);
  }
  return table;
}

// Delete last, append, overwrite on a table of `count` records.
void SmallChanges(const std::string& path, uint32_t recordSize, int64_t count) {
  auto table = Open(path, recordSize);
  std::vector<uint8_t> record(recordSize, 0x5A);
  // The record count is passed as it stands before each step: `count` for the delete, then `count
  // - 1` for the append once the last record is gone.
  double last = Seconds([&] { return table->DeleteRecord(count - 1, count); }, "delete last");
  double add = Seconds([&] { return table->AppendRecord(count - 1, record.data()); }, "add");
  double save = Seconds([&] { return table->OverwriteRecord(0, record.data()); }, "save");
  std::printf("  %10lld records: delete last %.1f ms, add %.1f ms, save %.1f ms\n",
              static_cast<long long>(count), last * 1e3, add * 1e3, save * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
  const uint32_t recordSize = argc > 2 ? static_cast<uint32_t>(std::atol(argv[2])) : 7404;
  const std::filesystem::path folder =
      argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::temp_directory_path();
  // For example, 200 MB with 7404-byte records gives 200000000 / 7404 = 27012 records, about
  // 199.997 MB.
  const int64_t count = megabytes * 1000000 / recordSize;
  const std::string anchor = (folder / "DeleteBenchAnchor.tbl").string();
  const std::string journalled = (folder / "DeleteBenchJournal.tbl").string();
  const std::string replaced = (folder / "DeleteBenchReplaced.tbl").string();
  const std::string small = (folder / "DeleteBenchSmall.tbl").string();
  // The journal name is listed as well, so a journal left beside the journalled table is removed
  // too.
  RemoveOnExit cleanup{{anchor, journalled, replaced, small, journalled + "-journal"}};
  // Each method deletes from its own copy of identical bytes: the anchor for C, one table for the
  // journal, one for replacement, plus a 100-record table for the small changes.
  if (!WriteTable(anchor, recordSize, count) || !WriteTable(journalled, recordSize, count) ||
      !WriteTable(replaced, recordSize, count) || !WriteTable(small, recordSize, 100)) {
    std::fprintf(stderr, "cannot write the tables in %s\n", folder.string().c_str());
    return 1;
  }
  std::printf("delete record 0 of %lld records of %u bytes (%.0f MB):\n",
              static_cast<long long>(count), recordSize, count * double(recordSize) / 1e6);
  // The C program cuts its copy in place, so it runs on the anchor copy and not on the others.
  const double yardstick = memmove_delete_first(anchor.c_str(), recordSize);
  if (yardstick < 0) {
    std::fprintf(stderr, "the C yardstick failed\n");
    return 1;
  }
  auto table = Open(journalled, recordSize);
  const double ours = Seconds([&] { return table->DeleteRecord(0, count); }, "delete first");
  // The journalled table is closed before `table` is reassigned, so its delete is finished before
  // the replacing run starts.
  table->Close();
  // As tbltool deletes: the new table written beside and renamed over.
  table = Open(replaced, recordSize);
  // `uint64_t{8} << 20` is 8388608 bytes (8 MiB).
  table->ReplaceOnLargeDeletes(uint64_t{8} << 20);
  const double replacing = Seconds([&] { return table->DeleteRecord(0, count); }, "replace");
  table->Close();
  std::printf("  C memmove in a mapping: %.3f s\n  with the journal:       %.3f s (%.2f)\n",
              yardstick, ours, ours / yardstick);
  std::printf("  replacing the file:     %.3f s\n", replacing);
  std::printf("  ratio: %.2f (goal: at most 1.30)\n", replacing / yardstick);
  std::printf("small changes, which must not grow with the table:\n");
  SmallChanges(small, recordSize, 100);
  // By now the journalled table holds `count - 1` records after its first delete. Its times next
  // to those of the 100-record table show whether small changes grow with the table.
  SmallChanges(journalled, recordSize, count - 1);
  return 0;
}
