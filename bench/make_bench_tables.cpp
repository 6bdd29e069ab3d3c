// Writes the tables the benchmark suite runs on into a folder: a PetBase of
// `pets` records and an ObjectBase of `objects` records, with varied values
// and texts in code page 936 (some with commas and quotes, so that CSV
// quoting is exercised).
//
//   make_bench_tables FOLDER [pets=1000000] [objects=200000]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "editor/TextCodec.h"
#include "exchange/Formats.h"
#include "schemas/UnitObject.h"
#include "schemas/UnitPetBase.h"
#include "tablefile/LittleEndian.h"
#include "tablefile/TableWriter.h"
#include "words/Reasons.h"

namespace {

// Converts UTF-8 to code page 936 bytes. Failure aborts, since the inputs are fixed literals that
// must convert.
std::string Gbk(const std::string& utf8) {
  std::string bytes;
  if (!tbl::EncodeGbk(utf8, &bytes).ok()) std::abort();
  return bytes;
}

// Copies at most `width - 1` bytes, so the field's last byte is never written. Longer text is cut
// short.
void PutText(uint8_t* record, const tbl::FieldSpec& field, const std::string& bytes) {
  std::memcpy(record + field.offset, bytes.data(), std::min<size_t>(bytes.size(), field.width - 1));
}

// Returns 1 after printing the path and reason, or 0, so results can be combined with `|`.
int Write(const std::string& path, const tbl::TableSchema& schema, long long count,
          const tbl::RecordProducer& produce) {
  tbl::Status written =
      tbl::ReplaceTableFile(tbl::Env::Default(), path, schema.recordSize, count, produce);
  if (!written.ok()) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), tbl::Describe(written).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [pets=1000000] [objects=200000]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const long long pets = argc > 2 ? std::atoll(argv[2]) : 1000000;
  const long long objects = argc > 3 ? std::atoll(argv[3]) : 200000;

  const tbl::TableSchema& pet = tbl::PetBaseSchema();
  // The field at offset 0 gets `i + 1`, so IDs start at 1. Other fields get a hash of index and
  // offset, cut to 32 bits, modulo 100000. For example, i = 0, offset 4: 2654435761 + 4 × 40503 =
  // 2654597773, stored as 97773.
  int failed = Write(folder + "/PetBase.tbl", pet, pets, [&](int64_t i, uint8_t* record) {
    for (const tbl::FieldSpec& field : pet.fields) {
      auto value = static_cast<uint32_t>((i + 1) * 2654435761u + field.offset * 40503u);
      // Every PetBase field is written as 4 bytes whatever its width.
      tbl::StoreLittleEndian(field.offset == 0 ? static_cast<uint32_t>(i + 1) : value % 100000, 4,
                             record + field.offset);
    }
    return tbl::Status::Ok();
  });

  const tbl::TableSchema& object = tbl::ObjectBaseSchema();
  const std::vector<std::string> words = {Gbk("青铜剑"), Gbk("魔法师的长袍，蓝色"),
                                          Gbk("\"神圣\"之盾"), Gbk("回复生命值 200 点"),
                                          Gbk("铁矿石、木材")};
  failed |= Write(folder + "/ObjectBase.tbl", object, objects, [&](int64_t i, uint8_t* record) {
    size_t w = static_cast<size_t>(i);
    for (const tbl::FieldSpec& field : object.fields) {
      if (field.kind == tbl::FieldKind::Text) {
        // Two fields in three get text. For example, i = 0, offset 10: (0 + 10) % 3 = 1, so the
        // field gets words[10 % 5 = 0] with "0" appended. When the remainder is 0 the field is not
        // written.
        if ((w + field.offset) % 3 != 0) {
          PutText(record, field, words[(w + field.offset) % words.size()] + std::to_string(i));
        }
      } else {
        auto value = static_cast<uint32_t>((i + 1) * 2654435761u + field.offset * 40503u);
        uint32_t stored = field.offset == 0 ? static_cast<uint32_t>(i + 1) : value % 5000;
        // 8-byte fields are stored at full width, others as 4 bytes. The value is the ID or below
        // 5000.
        tbl::StoreLittleEndian(stored, field.width == 8 ? 8 : 4, record + field.offset);
      }
    }
    return tbl::Status::Ok();
  });
  // The ObjectBase columns for the plain export script: name, offset, width, kind.
  std::ofstream layout(folder + "/ObjectBase.fields.json");
  // `names[f]` is taken as the column name of `object.fields[f]`, so both must be in the same
  // order.
  const std::vector<std::string> names = tbl::ColumnNames(object);
  layout << "[";
  for (size_t f = 0; f < object.fields.size(); ++f) {
    const tbl::FieldSpec& field = object.fields[f];
    const char* kind = field.kind == tbl::FieldKind::Text    ? "text"
                       : field.kind == tbl::FieldKind::Int64 ? "int64"
                                                             : "int32";
    // The first entry is preceded by a newline only, each later one by a comma and a newline,
    // which keeps the JSON array free of a trailing comma.
    layout << (f ? ",\n" : "\n") << "{\"name\": \"" << names[f]
           << "\", \"offset\": " << field.offset << ", \"width\": " << field.width
           << ", \"kind\": \"" << kind << "\"}";
  }
  layout << "\n]\n";
  // Exits with 1 when either table failed or the layout stream went bad, otherwise 0.
  return failed | !layout.good();
}
