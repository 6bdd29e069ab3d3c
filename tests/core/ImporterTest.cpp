// The importer: all or nothing, its problems capped, a JSON file read again
// when one pass cannot be sure of its records, and a failure to read the
// input told apart from the table's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/Importer.h"
#include "schemas/Catalogue.h"
#include "support/FaultyEnv.h"
#include "support/SchemaBuilder.h"
#include "support/TestFiles.h"
#include "tablefile/Env.h"
#include "tablefile/Status.h"
#include "words/Reasons.h"

namespace tbl::test {
namespace {

// 编号 (int32), 名称 (32-byte text), 颜色, 费用: 44 bytes a record.
const TableSchema& Colours() { return *FindTable("HairColour"); }

class ImporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = dir_.File("HairColour.tbl");
    original_ = TableFileBytes(1, {SeedRecord(1, 44)});
    WriteFileBytes(table_, original_);
  }

  // Writes `text` as the input file `name` and imports it into the table.
  Status Import(Importer& importer, const std::string& name, const std::string& text,
                ImportResult* result, const Importer::Progress& progress = {}) {
    const std::string path = dir_.File(name);
    WriteFileBytes(path, Bytes(text.begin(), text.end()));
    const Format format = name.ends_with(".json") ? Format::Json : Format::Csv;
    return importer.Run(table_, {path, format, false}, result, progress);
  }

  TempDir dir_;
  std::string table_;
  Bytes original_;
};

TEST_F(ImporterTest, WritesEveryRecordAndTellsItsProgress) {
  constexpr int kRecords = 70000;  // more than one progress step
  std::string csv = "编号,名称\n";
  for (int i = 0; i < kRecords; ++i) csv += std::to_string(i) + ",名" + std::to_string(i) + "\n";
  Importer importer(Env::Default(), Colours());
  std::vector<int64_t> told;
  ImportResult result;
  ASSERT_TRUE(Import(importer, "in.csv", csv, &result, [&](int64_t n) { told.push_back(n); }).ok());
  EXPECT_EQ(result.records, kRecords);
  EXPECT_TRUE(result.problems.empty());
  EXPECT_TRUE(result.warning.ok());
  EXPECT_EQ(told, std::vector<int64_t>{65536});
  const Bytes written = ReadFileBytes(table_);
  ASSERT_EQ(written.size(), 4 + size_t{44} * kRecords);
  EXPECT_EQ(GetInt32(written, 0), kRecords);
  EXPECT_EQ(GetInt32(written, 4 + 44 * (kRecords - 1)), kRecords - 1);
}

TEST_F(ImporterTest, ListsTheFirstProblemsCountsTheRestAndLeavesTheTable) {
  std::string csv = "编号,名称\n1,好\n";
  for (int i = 0; i < 150; ++i) csv += "zz" + std::to_string(i) + ",a\n";
  Importer importer(Env::Default(), Colours());
  ImportResult result;
  const Status imported = Import(importer, "in.csv", csv, &result);
  EXPECT_EQ(imported.code(), StatusCode::kImportProblems);
  ASSERT_EQ(result.problems.size(), Importer::kListedProblems);
  EXPECT_EQ(result.unlisted, 50);
  const ImportProblem& first = result.problems.front();
  EXPECT_EQ(first.place.kind, ImportPlace::Kind::kRow);
  EXPECT_EQ(first.place.number, 3);
  EXPECT_EQ(first.column, "编号");
  EXPECT_EQ(first.problem.code(), StatusCode::kImportNotOfKind);
  EXPECT_EQ(first.problem.fact(0), "zz0");
  EXPECT_EQ(first.problem.fact(2), "int32");
  EXPECT_EQ(ReadFileBytes(table_), original_);
}

// A second "records" member after the first: the pass that builds records
// as it reads cannot keep the first list, and the file is read again.
TEST_F(ImporterTest, JsonWithTwoRecordListsTakesTheLast) {
  Importer importer(Env::Default(), Colours());
  ImportResult result;
  ASSERT_TRUE(Import(importer, "in.json",
                     R"({"records": [{"编号": 1}], "records": [{"编号": 7}, {"编号": 8}]})",
                     &result)
                  .ok());
  EXPECT_EQ(result.records, 2);
  const Bytes written = ReadFileBytes(table_);
  ASSERT_EQ(written.size(), 4u + 2 * 44);
  EXPECT_EQ(GetInt32(written, 4), 7);
  EXPECT_EQ(GetInt32(written, 4 + 44), 8);
}

// Failures of the input name it and the step of reading it, whatever kind
// they are, so that the caller can tell them from the table's own; the
// table stays as it was.
TEST_F(ImporterTest, AnInputThatCannotBeReadIsNamedAndTheTableStays) {
  struct Case {
    const char* name;
    const char* file;  // written with `text` unless "missing"
    const char* text;
    StatusCode code;
  };
  const Case cases[] = {
      {"missing", "gone.csv", nullptr, StatusCode::kNotFound},
      {"csv_without_header", "empty.csv", "", StatusCode::kCsvEmpty},
      {"csv_utf16", "wide.csv",
       "\xff\xfe"
       "1",
       StatusCode::kWideText},
      {"json_syntax", "bad.json", R"({"records": [)", StatusCode::kJsonSyntax},
      {"json_number", "big.json", R"({"records": [{"编号": 1e999}]})",
       StatusCode::kJsonNumberRange},
      {"json_shape", "shape.json", "[1, 2]", StatusCode::kImportShape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Importer importer(Env::Default(), Colours());
    const std::string path = dir_.File(c.file);
    Status imported;
    ImportResult result;
    if (c.text == nullptr) {
      imported = importer.Run(table_, {path, Format::Csv, false}, &result);
    } else {
      imported = Import(importer, c.file, c.text, &result);
    }
    EXPECT_EQ(imported.code(), c.code);
    EXPECT_EQ(imported.step(), StatusStep::kReadInput);
    EXPECT_EQ(imported.path(), path);
    EXPECT_EQ(ReadFileBytes(table_), original_);
  }
}

// The folder cannot be flushed once the new file has replaced the old one:
// the import is done, and the result says what came after it.
TEST_F(ImporterTest, AFolderNotFlushedAfterTheReplaceIsAWarningBesideSuccess) {
  FaultyEnv env(Fault{FileCall::SyncFolder, 1, false, Status::Failure(StatusCode::kNoSpace), true});
  Importer importer(&env, Colours());
  ImportResult result;
  const Status imported = Import(importer, "in.csv", "编号,名称\n5,好\n", &result);
  ASSERT_TRUE(imported.ok()) << Describe(imported);
  EXPECT_TRUE(env.struck());
  EXPECT_EQ(result.records, 1);
  EXPECT_EQ(result.warning.code(), StatusCode::kNoSpace);
  EXPECT_EQ(GetInt32(ReadFileBytes(table_), 4), 5);
}

// A fixed field whose constant its kind cannot hold: no record can be
// built, which is said before the input is read or a new table made.
TEST_F(ImporterTest, ALayoutNoRecordCanBeBuiltWithIsRefusedFirst) {
  const TableSchema schema = SchemaBuilder("Faulty")
                                 .Field("编号", FieldKind::Int32)
                                 .Fixed(FieldKind::UInt8, 300)
                                 .Gap(3)
                                 .Build();
  Importer importer(Env::Default(), schema);
  const std::string fresh = dir_.File("Faulty.tbl");
  ImportResult result;
  const Status imported =
      importer.Run(fresh, {dir_.File("not-there.csv"), Format::Csv, false}, &result);
  EXPECT_EQ(imported.code(), StatusCode::kFixedOutOfRange);
  EXPECT_EQ(imported.step(), StatusStep::kNone);
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(fresh)));
}

}  // namespace
}  // namespace tbl::test
