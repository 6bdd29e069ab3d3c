// The exact shapes that scripts and spreadsheets read: CSV bytes in each
// encoding, the JSON of export, tables and schema.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/SkipOnWindows.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"

namespace tbl::test {
namespace {

using Json = nlohmann::ordered_json;

// Builds one HairColour table that the export tests share: record one has a name with a comma and
// quotes, and record two has a negative ID, a name with raw bytes and the fee box "$10", while the
// colour box is left unset in both records.
class ExportShape : public ::testing::Test {
 protected:
  void SetUp() override {
    const TableSchema& hair = *FindTable("HairColour");
    WriteFileBytes(file_,
                   EditorWrittenFile(hair, {Boxes(hair, {{"编号", "1"}, {"名称", "红,\"艳\""}}),
                                            Boxes(hair, {{"编号", "-2"},
                                                         {"名称", "a\xEF\x9C\x8D\xEF\x9C\x8A"},
                                                         {"费用", "$10"}})}));
  }

  TempDir dir_;
  // dir_ is declared before file_, so the temporary directory exists before File() builds the
  // path; swapping the two declarations would call File() on an unbuilt member.
  std::string file_ = dir_.File("HairColour.tbl");
};

TEST_F(ExportShape, CsvBytesInEachEncoding) {
  // Each case holds the extra command-line words and the exact bytes expected on standard output.
  struct Case {
    std::vector<std::string> options;
    std::string bytes;
  };
  // Cells with commas or quotes are wrapped in quotes with inner quotes doubled, rows end in CR
  // LF, the unset colour is 0, and "$10" comes out as 16, the value of hexadecimal 10.
  const std::string utf8 =
      "编号,名称,颜色,费用\r\n"
      "1,\"红,\"\"艳\"\"\",0,0\r\n"
      "-2,a\xEF\x9C\x8D\xEF\x9C\x8A,0,16\r\n";
  const std::string gbk =
      "\xB1\xE0\xBA\xC5,\xC3\xFB\xB3\xC6,\xD1\xD5\xC9\xAB,\xB7\xD1\xD3\xC3\r\n"
      "1,\"\xBA\xEC,\"\"\xD1\xDE\"\"\",0,0\r\n"
      "-2,\"a\r\n\",0,16\r\n";  // the name's CR LF bytes are data, so the cell is quoted
  // With no option the output matches utf-8-bom, so a byte order mark is the default.
  for (const Case& c : std::vector<Case>{{{}, "\xEF\xBB\xBF" + utf8},
                                         {{"--encoding", "utf-8-bom"}, "\xEF\xBB\xBF" + utf8},
                                         {{"--encoding", "utf-8"}, utf8},
                                         {{"--encoding", "gbk"}, gbk}}) {
    std::vector<std::string> args = {"export", file_};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ToolResult r = RunTool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.bytes);
  }
}

// The same records must come out whether JSON is chosen by --format or by the output file's
// extension.
TEST_F(ExportShape, JsonByOptionOrByExtension) {
  const Json expected = {
      {"table", "HairColour"},
      {"records",
       {{{"编号", "1"}, {"名称", "红,\"艳\""}, {"颜色", "0"}, {"费用", "0"}},
        {{"编号", "-2"}, {"名称", "a\xEF\x9C\x8D\xEF\x9C\x8A"}, {"颜色", "0"}, {"费用", "16"}}}}};
  ToolResult byOption = RunTool({"export", file_, "--format", "json"});
  ASSERT_EQ(byOption.status, 0) << byOption.err;
  EXPECT_EQ(Json::parse(byOption.out), expected);

  // The upper-case ".JSON" extension still selects JSON, so the extension match must ignore case.
  std::string out = dir_.File("out.JSON");
  ToolResult byExtension = RunTool({"export", file_, "-o", out});
  ASSERT_EQ(byExtension.status, 0) << byExtension.err;
  // When -o is given, nothing goes to standard output.
  EXPECT_EQ(byExtension.out, "");
  Bytes written = ReadFileBytes(out);
  EXPECT_EQ(Json::parse(written.begin(), written.end()), expected);
}

// -o writes a new file of its own beside OUT and renames it over OUT: a
// link that someone placed under a temporary-looking name is never written
// through, and nothing is left behind.
TEST_F(ExportShape, OutputGoesThroughANewFileOfItsOwn) {
  TBL_SKIP_ON_WINDOWS("making a symbolic link on Windows needs a privilege tests do not have");
  std::string out = dir_.File("out.csv");
  std::string victim = dir_.File("victim.txt");
  WriteFileBytes(out, Bytes{'o', 'l', 'd'});
  WriteFileBytes(victim, Bytes{'k', 'e', 'e', 'p'});
  // If the tool wrote through this temporary-looking name, the bytes would land in victim.txt, and
  // the check on victim below would fail.
  std::filesystem::create_symlink(victim, out + ".tbltool-tmp");

  ToolResult r = RunTool({"export", file_, "-o", out});

  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(victim), Bytes({'k', 'e', 'e', 'p'}));
  Bytes written = ReadFileBytes(out);
  // rfind with start position 0 only matches at the front, so this checks that the file begins
  // with the byte order mark and the first header.
  EXPECT_EQ(std::string(written.begin(), written.end()).rfind("\xEF\xBB\xBF编号,", 0), 0u);
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    (void)entry;
    ++entries;
  }
  // Any temporary file left in the directory would raise this count above four.
  EXPECT_EQ(entries, 4u) << "table, out.csv, victim and the link, nothing else";
}

// Checking the first and last entries of all 26 pins down the order, not just the membership.
TEST(CatalogueShape, TablesInButtonOrder) {
  ToolResult r = RunTool({"tables", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  Json tables = Json::parse(r.out);
  // ASSERT rather than EXPECT, so indexing tables[25] below never goes out of range.
  ASSERT_EQ(tables.size(), 26u);
  EXPECT_EQ(tables[0], Json({{"table", "BlueObjectBase"},
                             {"file", "BlueObjectBase.tbl"},
                             {"recordSize", 2568},
                             {"fields", 47}}));
  EXPECT_EQ(tables[25]["table"], "ZhuanGoldObjectBase");
}

TEST(CatalogueShape, SchemaKeysInOrderWithFixedValuesOfTheirKind) {
  ToolResult r = RunTool({"schema", "npcbase.tbl", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  Json schema = Json::parse(r.out);
  std::vector<std::string> keys;
  // ordered_json keeps keys in the order they were parsed, so this list is the printed order;
  // plain json would sort the keys and hide any change of order.
  for (const auto& [key, value] : schema.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"table", "file", "editorClass", "unit", "formName",
                                            "recordSize", "helpMemo", "window", "columns", "fields",
                                            "fixed"}));
  EXPECT_EQ(schema["window"], Json({{"width", 747},
                                    {"height", 520},
                                    {"centred", true},
                                    {"left", 0},
                                    {"top", 0},
                                    {"leftColumnFields", 21},
                                    {"panelUnderHelpMemo", true},
                                    {"textBoxWidth", 0}}));
  EXPECT_EQ(schema["columns"][1],
            Json({{"caption", "名称"}, {"offset", 4}, {"kind", "text"}, {"width", 100}}));
  EXPECT_EQ(schema["fields"][0], Json({{"control", "Edit1"},
                                       {"label", "编号"},
                                       {"offset", 0},
                                       {"width", 4},
                                       {"kind", "int32"},
                                       {"parseDefault", 0},
                                       {"labelControl", "Label1"},
                                       {"box", "edit"}}));
  EXPECT_EQ(schema["fixed"][0],
            Json({{"offset", 5260}, {"width", 1024}, {"kind", "text"}, {"value", "0"}}));

  // The fixed value is compared with the number -1 here but with the string "0" for a text field
  // above, so each fixed value has to carry the JSON type of its kind.
  Json states = Json::parse(RunTool({"schema", "CharacterStateBase", "--json"}).out);
  EXPECT_EQ(states["fixed"][0],
            Json({{"offset", 44}, {"width", 4}, {"kind", "int32"}, {"value", -1}}));
  EXPECT_EQ(states["fields"][2]["parseDefault"], -1);
}

}  // namespace
}  // namespace tbl::test
