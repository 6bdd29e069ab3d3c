// import checks every record before writing anything and reports every
// problem with its row and column; a good file replaces the table whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/SkipOnWindows.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"

// gcc says so with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define TBL_UNDER_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TBL_UNDER_ADDRESS_SANITIZER
#endif
#endif

namespace tbl::test {
namespace {

const TableSchema& Hair() { return *FindTable("HairColour"); }

void WriteText(const std::string& path, const std::string& text) {
  WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = EditorWrittenFile(Hair(), {Boxes(Hair(), {{"编号", "1"}, {"名称", "旧"}})});
    WriteFileBytes(table_, original_);
  }

  ToolResult Import(const std::string& text, const std::string& name = "in.csv",
                    std::vector<std::string> extra = {}) {
    std::string in = dir_.File(name);
    WriteText(in, text);
    std::vector<std::string> args = {"import", table_, "--from", in};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTool(args);
  }

  size_t FilesInFolder() const {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      (void)entry;
      ++files;
    }
    return files;
  }

  TempDir dir_;
  std::string table_ = dir_.File("HairColour.tbl");
  Bytes original_;
};

TEST_F(ImportTest, ReportsEveryProblemAndWritesNothing) {
  const std::string csv =
      "编号,名称,颜料,费用\r\n"
      "1,好,,5\r\n"
      "abc,好,,5\r\n"
      "3," +
      std::string(32, 'x') +
      ",,0x\r\n"
      "4,😀,,\r\n"
      "5,只有两格\r\n"
      "6,\"坏\"引号,,1\r\n";

  ToolResult r = Import(csv);

  EXPECT_EQ(r.status, 1);
  for (const char* line : {
           "导入失败\n",
           "第 1 行，列“颜料”：表 HairColour 没有这个字段\n",
           "第 3 行，列“编号”：“abc”不是 32 位整数\n",
           "第 4 行，列“名称”：",
           "第 4 行，列“费用”：“0x”不是 32 位整数\n",
           "第 5 行，列“名称”：",
           "第 6 行：这一行有 2 个单元格，标题行有 4 个\n",
           "第 7 行：闭合的引号后面还有字符\n",
       }) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  }
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFileBytes(table_), original_);
}

// A JSON file whose "table" names another table is refused, as patch
// refuses it, wherever the member stands; one that names this table, or
// none, is taken.
TEST_F(ImportTest, JsonOfAnotherTableIsRefused) {
  const std::string records = "\"records\": [{\"编号\": \"2\", \"名称\": \"新\"}]";
  const struct {
    const char* name;
    std::string json;
    int status;
  } files[] = {
      {"another table first", "{\"table\": \"PetBase\", " + records + "}", 1},
      {"another table last", "{" + records + ", \"table\": \"PetBase\"}", 1},
      {"a table name that is no text", "{\"table\": 7, " + records + "}", 1},
      {"this table", "{\"table\": \"HairColour\", " + records + "}", 0},
      {"no table named", "{" + records + "}", 0},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    SetUp();
    ToolResult r = Import(f.json, "in.json");
    EXPECT_EQ(r.status, f.status) << r.err;
    if (f.status != 0) {
      EXPECT_NE(r.err.find("不是表 HairColour"), std::string::npos) << r.err;
      EXPECT_EQ(ReadFileBytes(table_), original_);
    }
  }
}

// Text saved as UTF-16 or UTF-32 (a spreadsheet's "Unicode text") is
// refused by its name, CSV or JSON, and nothing is written.
TEST_F(ImportTest, WideTextIsRefusedByName) {
  const struct {
    const char* name;
    std::string bytes;
    const char* file;
    const char* said;
  } inputs[] = {
      {"UTF-16 CSV",
       std::string("\xFF\xFE"
                   "1\0,\0",
                   6),
       "in.csv", "UTF-16"},
      {"UTF-16 big-endian CSV",
       std::string("\xFE\xFF\0"
                   "1",
                   4),
       "in.csv", "UTF-16"},
      {"UTF-32 JSON", std::string("\xFF\xFE\0\0{\0\0\0", 8), "in.json", "UTF-32"},
  };
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.name);
    ToolResult r = Import(in.bytes, in.file);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(in.said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\0'), std::string::npos);
    EXPECT_EQ(ReadFileBytes(table_), original_);
  }
}

// Control bytes from the input, quoted in a header, are shown escaped in
// the problem that repeats them, never written to the terminal as they are.
TEST_F(ImportTest, ControlBytesInTheInputAreShownEscaped) {
  ToolResult r = Import(std::string("编号,\"a\0b\x1B[2Jc\"\r\n1,2\r\n", 24));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("a\\x00b\\x1B[2Jc"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\0'), std::string::npos);
  EXPECT_EQ(r.err.find('\x1B'), std::string::npos);
  EXPECT_EQ(ReadFileBytes(table_), original_);
}

// A row with more cells than the header, or fewer, is refused alone as it
// is among others: the table stays byte for byte as it was.
TEST_F(ImportTest, ARowWithAnotherNumberOfCellsIsRefused) {
  const struct {
    const char* name;
    std::string row;
    const char* line;
  } rows[] = {
      {"more", "2,多,,5,9", "第 2 行：这一行有 5 个单元格，标题行有 4 个\n"},
      {"more, quoted", "2,\"多\",,5,\"\"", "第 2 行：这一行有 5 个单元格，标题行有 4 个\n"},
      {"fewer", "2,少,", "第 2 行：这一行有 3 个单元格，标题行有 4 个\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ToolResult result = Import("编号,名称,颜料,费用\r\n" + r.row + "\r\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(r.line), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileBytes(table_), original_);
  }
}

// A JSON record's own problems, each named by the key that gave it: a
// field named by a second key, a key repeated, values that are no text,
// unknown keys, a record that is no object, and a number that does not
// parse under the key that gave it.
TEST_F(ImportTest, JsonRecordProblemsNameTheirKeys) {
  const std::string json = R"({"records": [
    {"编号": "1", "Edit1": "2"},
    {"编号": true, "名称": null, "颜色": 1.5, "费用": [1]},
    {"颜料": "x"},
    5,
    {"编号": {}, "编号": "7", "Edit1": "x"},
    {"名称": "甲", "名称": false},
    {"编号": "abc"},
    {"Edit1": "abc", "名称": "乙"}
  ]})";

  ToolResult r = Import(json, "in.json");

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "导入失败\n"
            "记录 0，列“Edit1”：与键“编号”是同一个字段“编号”\n"
            "记录 1，列“编号”：值应是文本（或整数），而不是 boolean\n"
            "记录 1，列“名称”：值应是文本（或整数），而不是 null\n"
            "记录 1，列“颜色”：值应是文本（或整数），而不是 number\n"
            "记录 1，列“费用”：值应是文本（或整数），而不是 array\n"
            "记录 2，列“颜料”：表 HairColour 没有这个字段\n"
            "记录 3：记录应是一个 {\"标签\": \"文本\", …} 对象\n"
            "记录 4，列“编号”：这个键在记录中出现了不止一次\n"
            "记录 4，列“Edit1”：与键“编号”是同一个字段“编号”\n"
            "记录 5，列“名称”：这个键在记录中出现了不止一次\n"
            "记录 6，列“编号”：“abc”不是 32 位整数\n"
            "记录 7，列“Edit1”：“abc”不是 32 位整数\n"
            "共 12 处错误，文件没有改动\n");
  EXPECT_EQ(ReadFileBytes(table_), original_);
}

// Texts are stored as the editor stores them, those the import encodes in
// place and those it leaves to the general path alike: a placeholder after
// a character already written, a character of two UTF-8 bytes, and a text
// that fills its field to the last byte before the closing zero.
TEST_F(ImportTest, TextsAreStoredAsTheEditorStoresThem) {
  std::string full;  // 31 bytes in code page 936
  for (int i = 0; i < 15; ++i) full += "名";
  const std::vector<std::string> names = {"名\uF781称", "\u00B7名", full + "a",
                                          "好" + std::string(29, 'y')};
  std::string csv = "编号,名称\r\n";
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i < names.size(); ++i) {
    csv += std::to_string(i) + ",\"" + names[i] + "\"\r\n";
    rows.push_back(Boxes(Hair(), {{"编号", std::to_string(i)}, {"名称", names[i]}}));
  }

  ToolResult r = Import(csv);

  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(table_), EditorWrittenFile(Hair(), rows));
}

TEST_F(ImportTest, ColumnsInAnyOrderByLabelOrControlAndEmptyCellsTakeTheParseDefault) {
  const TableSchema& states = *FindTable("CharacterStateBase");
  std::string table = dir_.File("CharacterStateBase.tbl");
  WriteFileBytes(table, EditorWrittenFile(states, SampleRows(states, 4)));
  std::string in = dir_.File("states.json");
  WriteText(in,
            "{\"records\": [{\"Memo1\": \"一\\r\\n二\", \"编号\": 5, \"未知1\": \"\"},"
            " {\"名称\": \"乙\", \"未知2\": \" 0x10\"}]}");

  ToolResult r = RunTool({"import", table, "--from", in});

  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "导入成功：共 2 条记录\n");
  EXPECT_EQ(ReadFileBytes(table),
            EditorWrittenFile(states, {Boxes(states, {{"说明", "一\r\n二"}, {"编号", "5"}}),
                                       Boxes(states, {{"名称", "乙"}, {"未知2", " 0x10"}})}));
  // 未知1 and 未知2 left empty store their parse default -1.
  Bytes bytes = ReadFileBytes(table);
  EXPECT_EQ(GetInt32(bytes, 4 + 36), -1);
  EXPECT_EQ(GetInt32(bytes, 4 + 572 + 40), 16);
}

// A file with a column for every field in field order, as export writes
// it, reads as the same file with its columns in another order: memo line
// breaks, blank lines, short, long and malformed rows and refused texts
// alike.
TEST_F(ImportTest, ColumnsInFieldOrderReadAsInAnyOtherOrder) {
  const TableSchema& states = *FindTable("CharacterStateBase");
  const std::string table = dir_.File("CharacterStateBase.tbl");
  using Row = std::vector<std::string>;
  const Row header = {"编号", "名称", "未知1", "未知2", "未知3", "说明", "未知4"};
  const Row first = {"1", "甲", "2", "3", "4", "\"一\n二\"", "5"};
  const Row second = {"2", "乙", "", "", "", "", ""};
  auto csv = [&](const std::vector<Row>& rows, bool reversed) {
    std::string text;
    for (Row row : rows) {
      if (reversed) std::reverse(row.begin(), row.end());
      for (size_t c = 0; c < row.size(); ++c) text += (c ? "," : "") + row[c];
      text += "\r\n";
    }
    return text;
  };
  const struct {
    const char* name;
    std::vector<Row> rows;
  } cases[] = {
      {"good", {header, first, {""}, second}},
      {"bad",
       {header,
        first,
        Row(2),
        Row(8),
        {"5", "\"戊\"x", "", "", "", "", ""},
        {"abc", "己", "", "0x", "", "", "-"}}},
  };
  Bytes good;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolResult results[2];
    Bytes tables[2];
    for (bool reversed : {false, true}) {
      WriteFileBytes(table, EditorWrittenFile(states, SampleRows(states, 2)));
      const std::string in = dir_.File("states.csv");
      WriteText(in, csv(c.rows, reversed));
      results[reversed] = RunTool({"import", table, "--from", in});
      tables[reversed] = ReadFileBytes(table);
    }
    EXPECT_EQ(results[0].status, results[1].status);
    EXPECT_EQ(results[0].err, results[1].err);
    EXPECT_EQ(tables[0], tables[1]);
    if (results[0].status == 0) good = tables[0];
  }
  // The good file's memo LF became a CR LF line break.
  EXPECT_EQ(good, EditorWrittenFile(states, {Boxes(states, {{"编号", "1"},
                                                            {"名称", "甲"},
                                                            {"未知1", "2"},
                                                            {"未知2", "3"},
                                                            {"未知3", "4"},
                                                            {"说明", "一\r\n二"},
                                                            {"未知4", "5"}}),
                                             Boxes(states, {{"编号", "2"}, {"名称", "乙"}})}));
}

// A JSON record written as the one before it (the same keys in the same
// order, no whitespace) is read in place; any other record, or a value that
// is no plain text, is read the general way, and either way gives the same
// boxes and names the same columns.
TEST_F(ImportTest, JsonRecordsWrittenAsTheOneBeforeReadAsAnyOther) {
  const TableSchema& states = *FindTable("CharacterStateBase");
  const std::string table = dir_.File("CharacterStateBase.tbl");
  const std::string in = dir_.File("states.json");
  const std::string records = R"({"编号":"1","名称":"甲","说明":"一\n二"},)"
                              R"({"编号":"2","名称":"乙","说明":"x"},)"
                              R"({"编号":"3","名称":"\"丙\"","说明":"三\n四"},)"
                              R"({"编号":4,"名称":"丁","说明":""},)"
                              R"({"编号":"5", "名称":"戊","说明":""},)"
                              R"({"编号":"6","名称":"己"},)"
                              R"({"编号":"7","名称":"庚","说明":"","未知3":"8"},)"
                              R"({"编号":"8","名称":"辛","说明":"y"})";
  WriteFileBytes(table, EditorWrittenFile(states, SampleRows(states, 1)));
  WriteText(in, "{\"records\": [" + records + "]}");
  ToolResult r = RunTool({"import", table, "--from", in});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(table),
            EditorWrittenFile(
                states, {Boxes(states, {{"编号", "1"}, {"名称", "甲"}, {"说明", "一\r\n二"}}),
                         Boxes(states, {{"编号", "2"}, {"名称", "乙"}, {"说明", "x"}}),
                         Boxes(states, {{"编号", "3"}, {"名称", "\"丙\""}, {"说明", "三\r\n四"}}),
                         Boxes(states, {{"编号", "4"}, {"名称", "丁"}}),
                         Boxes(states, {{"编号", "5"}, {"名称", "戊"}}),
                         Boxes(states, {{"编号", "6"}, {"名称", "己"}}),
                         Boxes(states, {{"编号", "7"}, {"名称", "庚"}, {"未知3", "8"}}),
                         Boxes(states, {{"编号", "8"}, {"名称", "辛"}, {"说明", "y"}})}));

  // A record read in place names its columns by the keys as well.
  WriteText(in, R"({"records": [{"Edit1":"1","名称":"甲"},{"Edit1":"x","名称":"乙"}]})");
  r = RunTool({"import", table, "--from", in});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "导入失败\n"
            "记录 1，列“Edit1”：“x”不是 32 位整数\n"
            "共 1 处错误，文件没有改动\n");
}

// Records of the usual shape (a UTF-8 CSV file with its columns in field
// order, JSON records written as the one before) are built as they are
// read. Whatever their values, they give what the same records read the
// general way give (the columns in another order, JSON with spaces): the
// same table, or the same problems in the same order.
TEST_F(ImportTest, RecordsBuiltAsTheyAreReadMatchTheGeneralReading) {
  const TableSchema& states = *FindTable("CharacterStateBase");
  const std::string table = dir_.File("CharacterStateBase.tbl");
  const std::vector<std::string> labels = {"编号",  "名称", "未知1", "未知2",
                                           "未知3", "说明", "未知4"};
  using Record = std::vector<std::string>;  // one value per label
  // One record per value, the value in field `field` and the usual ones elsewhere.
  auto records = [&](size_t field, const std::vector<std::string>& values) {
    std::vector<Record> made;
    for (const std::string& value : values) {
      Record record = {std::to_string(made.size() + 1), "名", "2", "-3", "4", "说", "5"};
      record[field] = value;
      made.push_back(record);
    }
    return made;
  };
  const std::string full(31, 'f');  // as long as the name may be
  const struct {
    const char* name;
    std::vector<Record> records;
    int status;
  } cases[] = {
      {"numbers",
       records(2, {"-5", "-0", "007", "2147483647", "-2147483648", "", "0x10", " 5",
                   "000000000000000012"}),
       0},
      {"refused numbers",
       records(3,
               {"2147483648", "-2147483649", "1234567890123456789", "-", "5 ", "x", "\"7\"", "7,"}),
       1},
      {"texts", records(1, {"甲", "a,b", "say \"hi\"", "", full, "\"", "名\uF781称"}), 0},
      {"memo texts", records(5, {"一\n二", "一\r\n二", "a\rb", ",", ""}), 0},
      {"refused texts", records(1, {full + "f", "😀"}), 1},
      {"numbers last", records(6, {"-7", "", "x", "99999999999"}), 1},
  };
  auto csvCell = [](const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
  };
  auto jsonText = [](const std::string& value) {
    std::string text = "\"";
    for (char c : value) {
      if (c == '"' || c == '\\') text += '\\';
      if (c == '\n') {
        text += "\\n";
      } else if (c == '\r') {
        text += "\\r";
      } else {
        text += c;
      }
    }
    return text + "\"";
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* format : {"csv", "json"}) {
      SCOPED_TRACE(format);
      ToolResult results[2];
      Bytes tables[2];
      for (bool usual : {true, false}) {
        std::vector<size_t> order(labels.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = usual ? k : order.size() - 1 - k;
        std::string text;
        if (std::string(format) == "csv") {
          for (size_t k : order) text += (text.empty() ? "" : ",") + labels[k];
          text += "\r\n";
          for (const Record& record : c.records) {
            for (size_t k : order) text += (k == order[0] ? "" : ",") + csvCell(record[k]);
            text += "\r\n";
          }
        } else {
          text = "{\"records\": [";
          const char* colon = usual ? ":" : ": ";
          for (size_t r = 0; r < c.records.size(); ++r) {
            text += r ? ",{" : "{";
            for (size_t k = 0; k < labels.size(); ++k) {
              text += (k ? "," : "") + jsonText(labels[k]) + colon + jsonText(c.records[r][k]);
            }
            text += "}";
          }
          text += "]}";
        }
        WriteFileBytes(table, EditorWrittenFile(states, SampleRows(states, 1)));
        const std::string in = dir_.File(std::string("states.") + format);
        WriteText(in, text);
        results[usual] = RunTool({"import", table, "--from", in});
        tables[usual] = ReadFileBytes(table);
      }
      EXPECT_EQ(results[1].status, c.status) << results[1].err;
      EXPECT_EQ(results[0].status, results[1].status);
      EXPECT_EQ(results[0].err, results[1].err);
      EXPECT_EQ(tables[0], tables[1]);
    }
  }
}

TEST_F(ImportTest, CsvEncodingsAndBlankLines) {
  struct Encoded {
    const char* name;
    std::string bytes;
    std::vector<std::string> extra;
  };
  const std::string kHeader = "Edit1,名称\r\n";
  const std::vector<Encoded> cases = {
      {"bom", "\xEF\xBB\xBF" + kHeader + "1,红\r\n\r\n", {}},
      {"bom wins over gbk", "\xEF\xBB\xBF" + kHeader + "1,红\r\n", {"--encoding", "gbk"}},
      {"plain utf-8, LF line ends", "Edit1,名称\n1,红", {}},
      {"gbk", "Edit1,\xC3\xFB\xB3\xC6\r\n1,\xBA\xEC\r\n", {"--encoding", "gbk"}},
  };
  Bytes expected = EditorWrittenFile(Hair(), {Boxes(Hair(), {{"编号", "1"}, {"名称", "红"}})});
  for (const Encoded& c : cases) {
    SCOPED_TRACE(c.name);
    ToolResult r = Import(c.bytes, "in.csv", c.extra);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(table_), expected);
  }
}

// The report stays UTF-8: the GBK names come under one hint, and input
// that is repeated shows its stray bytes as \xNN.
TEST_F(ImportTest, GbkFileReadAsUtf8GetsAHint) {
  ToolResult r = Import("Edit1,\xC3\xFB\xB3\xC6\r\n\xBA\xEC,\r\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "导入失败\n"
            "第 1 行：标题行不是 UTF-8 文本；GBK 编码的文件请加 --encoding gbk\n"
            "第 2 行，列“Edit1”：“\\xBA\\xEC”不是 32 位整数\n"
            "共 2 处错误，文件没有改动\n");
  EXPECT_EQ(ReadFileBytes(table_), original_);
}

TEST_F(ImportTest, CreatesAMissingFileAndTakesAnEmptyExport) {
  std::string fresh = dir_.File("HairColour-new.tbl");
  std::string in = dir_.File("empty.csv");
  WriteText(in, "编号,名称,颜色,费用\r\n");

  ToolResult r = RunTool({"import", fresh, "--table", "HairColour", "--from", in});

  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(fresh), Bytes({0, 0, 0, 0}));
}

TEST_F(ImportTest, MalformedInputFails) {
  struct Bad {
    const char* name;
    const char* file;
    std::string text;
    const char* reason;
  };
  for (const Bad& b : std::vector<Bad>{
           {"empty csv", "in.csv", "", "没有标题行"},
           {"unclosed quote", "in.csv", "编号\r\n\"1\r\n", "引号没有闭合"},
           {"not json", "in.json", "{\"records\": [", "不是有效的 JSON"},
           {"json without records", "in.json", "[{\"编号\": \"1\"}]", "records"},
           {"json value not text", "in.json", "{\"records\": [{\"编号\": 1.5}]}",
            "记录 0，列“编号”"},
       }) {
    SCOPED_TRACE(b.name);
    ToolResult r = Import(b.text, b.file);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("导入失败\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(b.reason), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(table_), original_);
  }
}

// The JSON document is read token by token, never held whole, and at first
// in one pass from its first "records" member; it still reads as a
// document read whole would: a member named twice counts as its last
// appearance (in its first place), even after records of the first were
// written or refused, and a fault is named by its line and column anywhere
// in the file. No new file is left behind.
TEST_F(ImportTest, JsonReadPieceByPieceReadsAsAWholeDocument) {
  struct Case {
    const char* name;
    std::string text;
    int status;
    std::string said;  // on stderr; for status 0 the records below are written
    std::vector<std::vector<std::pair<std::string, std::string>>> records;
  };
  std::string many = "{\"records\": [\n";
  for (int i = 0; i < 3000; ++i) many += "{\"编号\": " + std::to_string(i) + "},\n";
  // Records past the end of the first read of the file (a mebibyte).
  std::string lots = "{\"records\": [\n";
  std::vector<std::vector<std::pair<std::string, std::string>>> lotsRead;
  for (int i = 0; i < 40000; ++i) {
    const std::string id = std::to_string(i);
    lots += std::string(i ? ",\n" : "") + "{\"编号\":\"" + id + "\",\"名称\":\"名字" + id + "\"}";
    lotsRead.push_back({{"编号", id}, {"名称", "名字" + id}});
  }
  lots += "]}";
  const std::vector<Case> cases = {
      {"key named twice in a record",
       R"({"records": [{"编号": "1", "名称": "甲", "编号": 2}]})",
       1,
       "记录 0，列“编号”：这个键在记录中出现了不止一次",
       {}},
      {"records named twice",
       R"({"records": [{"编号": "9"}], "table": "HairColour", "records": [{"编号": 1}, {"名称": "乙"}]})",
       0,
       "",
       {{{"编号", "1"}}, {{"名称", "乙"}}}},
      {"fault after many records",
       many + "{\"编号\": tru}]}",
       1,
       "不是有效的 JSON：第 3002 行第 11 列：",
       {}},
      {"number out of range",
       "{\"records\": [\n {\"编号\": 1e999}]}",
       1,
       "第 2 行第 9 列：数值超出范围（",
       {}},
      {"last records member not a list", R"({"records": [], "records": {}})", 1, "的形式", {}},
      {"first records member not a list, the last one is",
       R"({"records": 5, "records": [{"编号": 3}]})",
       0,
       "",
       {{{"编号", "3"}}}},
      {"records named twice, the first refused",
       R"({"records": [{"编号": 1.5}, {"未知": "x"}], "records": [{"编号": "4"}]})",
       0,
       "",
       {{{"编号", "4"}}}},
      {"records named twice after many records were written",
       many + "{\"编号\": 1}], \"records\": [{\"名称\": \"丙\"}]}",
       0,
       "",
       {{{"名称", "丙"}}}},
      {"records named twice, then a fault",
       R"({"records": [{"编号": 1}], "records": [{"编号": 2}], x})",
       1,
       "不是有效的 JSON：第 1 行第 50 列：",
       {}},
      // Keys and values are first looked for as the record before wrote
      // them; any other way of writing them reads the same.
      {"keys and values written out, escaped and spaced",
       "{\"records\": [{\"编号\":\"1\",\"名称\":\"甲\"},"
       " {\"\\u7f16\\u53f7\":\"2\",\"名称\":\"乙\"},\n"
       "  { \"编号\" : \"3\" ,\n \"名称\"\t: \"丙\" },"
       " {\"名称\":\"丁\",\"编号\":\"\\u0034\"},"
       " {\"名称\":\"戊\",\"编号\":\"6\"}]}",
       0,
       "",
       {{{"编号", "1"}, {"名称", "甲"}},
        {{"编号", "2"}, {"名称", "乙"}},
        {{"编号", "3"}, {"名称", "丙"}},
        {{"编号", "4"}, {"名称", "丁"}},
        {{"编号", "6"}, {"名称", "戊"}}}},
      {"records across the edge of the read buffer", lots, 0, "", lotsRead},
      {"a key with a quote is not looked for as it is written",
       R"({"records": [{"a\"b": "1"}, {"a"b": "2"}]})",
       1,
       "不是有效的 JSON：第 1 行第 33 列：",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(table_, original_);
    ToolResult r = Import(c.text, "in.json");
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      BoxRows rows;
      for (const auto& record : c.records) rows.push_back(Boxes(Hair(), record));
      EXPECT_EQ(ReadFileBytes(table_), EditorWrittenFile(Hair(), rows));
    } else {
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
      EXPECT_EQ(ReadFileBytes(table_), original_);
    }
    EXPECT_EQ(FilesInFolder(), 2u) << "only the table and the input";
  }
}

// Records are built into the new file as they are read: a problem in the
// last of many records still leaves the old file whole and no new file.
TEST_F(ImportTest, AProblemInTheLastRecordWritesNothing) {
  std::string csv = "编号,名称\r\n";
  for (int i = 0; i < 200000; ++i) csv += std::to_string(i) + ",名\r\n";
  csv += "x,名\r\n";

  ToolResult r = Import(csv);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "导入失败\n"
            "第 200002 行，列“编号”：“x”不是 32 位整数\n"
            "共 1 处错误，文件没有改动\n");
  EXPECT_EQ(ReadFileBytes(table_), original_);
  EXPECT_EQ(FilesInFolder(), 2u) << "only the table and the input";
}

// Problems that begin after records were written to the new file: the
// rest of the input is still read for its problems, the first 100 are
// listed and the others counted, and the new file is gone.
TEST_F(ImportTest, ProblemsAfterWritingBeganAreAllCounted) {
  std::string csv = "编号,名称\r\n";
  for (int i = 0; i < 5000; ++i) csv += std::to_string(i) + ",名\r\n";
  std::string expected = "导入失败\n";
  for (int i = 0; i < 130; ++i) {
    csv += "a" + std::to_string(i) + ",名\r\n";
    if (i < 100) {
      expected += "第 " + std::to_string(5002 + i) + " 行，列“编号”：“a" + std::to_string(i) +
                  "”不是 32 位整数\n";
    }
  }
  expected += "还有 30 个问题\n共 130 处错误，文件没有改动\n";

  ToolResult r = Import(csv);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, expected);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFileBytes(table_), original_);
  EXPECT_EQ(FilesInFolder(), 2u) << "only the table and the input";
}

TEST_F(ImportTest, AnImportEndedWhileWritingLeavesTheOldFileWhole) {
  TBL_SKIP_ON_WINDOWS("the tool is ended mid-write by a POSIX shell's ulimit -f");
  std::string csv = "编号,名称\r\n";
  for (int i = 0; i < 100; ++i) csv += std::to_string(i) + ",名\r\n";  // 4404 bytes of table
  std::string in = dir_.File("in.csv");
  WriteText(in, csv);

  ToolResult r = RunToolUnderLimit("-f 2", {"import", table_, "--from", in});

  EXPECT_EQ(r.status, -1) << "the tool was to be ended while writing";
  EXPECT_EQ(ReadFileBytes(table_), original_);
}

// An input that does not fit in memory ends the import with a reason, not
// with an abort.
TEST_F(ImportTest, RunningOutOfMemoryIsAFailureNotACrash) {
  TBL_SKIP_ON_WINDOWS("memory is limited by a POSIX shell's ulimit -v");
#if defined(TBL_UNDER_ADDRESS_SANITIZER)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#endif
  std::string in = dir_.File("in.csv");
  WriteText(in, "编号,名称\r\n1," + std::string(size_t{48} << 20, 'x') + "\r\n");

  ToolResult r = RunToolUnderLimit("-v 40000", {"import", table_, "--from", in});

  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "内存不足，操作没有完成\n");
  EXPECT_EQ(ReadFileBytes(table_), original_);
}

TEST_F(ImportTest, FormatFromOptionElseExtension) {
  ToolResult unknown = Import("编号\r\n1\r\n", "in.txt");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("--format"), std::string::npos) << unknown.err;

  ToolResult given = Import("编号\r\n1\r\n", "in.txt", {"--format", "csv"});
  EXPECT_EQ(given.status, 0) << given.err;
}

}  // namespace
}  // namespace tbl::test
