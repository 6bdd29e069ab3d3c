// tbltool diff on two small CharacterStateBase files, a table with a text,
// a memo and two fixed fields: exact text and JSON output and the exit
// status (0 same, 1 different, 2 trouble) for each kind of difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/CaseName.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"

namespace tbl::test {
namespace {

const TableSchema& Character() { return *FindTable("CharacterStateBase"); }

// IDs 1 to 3. Only the first record has a memo, and its CRLF shows as ↵ in the diff lines.
BoxRows ThreeRecords() {
  const TableSchema& s = Character();
  return {Boxes(s, {{"编号", "1"}, {"名称", "野狼"}, {"未知1", "10"}, {"说明", "一\r\n二"}}),
          Boxes(s, {{"编号", "2"}, {"名称", "山贼"}, {"未知1", "20"}}),
          Boxes(s, {{"编号", "3"}, {"名称", "村长"}, {"未知1", "30"}})};
}

// Writes the text into each field whose label matches. An unknown label leaves the rows unchanged.
void Set(BoxRows& rows, size_t row, const std::string& label, const std::string& text) {
  for (size_t f = 0; f < Character().fields.size(); ++f) {
    if (Character().fields[f].label == label) rows[row][f] = text;
  }
}

struct Case {
  const char* name;
  std::function<void(BoxRows& oldRows, BoxRows& newRows)> edit;
  std::function<void(Bytes& newBytes)> poke;  // after the records are built; may be empty
  std::vector<std::string> options;
  int status;
  std::string out;
};

// 山贼 is removed at old index 1, and 灰狼 is added at new index 2, after the erase and the append.
// Its unnamed fields hold their defaults: -1 for 未知1 and 未知2, 0 for 未知3.
const std::string kAddedJson =
    "{\n  \"table\": \"CharacterStateBase\",\n  \"added\": [\n"
    "    {\"index\":2,\"id\":4,\"record\":{\"编号\":4,\"名称\":\"灰狼\",\"未知1\":-1,\"未知2\":-1,"
    "\"未知3\":0,\"说明\":\"\",\"未知4\":0}}\n  ],\n"
    "  \"removed\": [\n"
    "    {\"index\":1,\"id\":2,\"record\":{\"编号\":2,\"名称\":\"山贼\",\"未知1\":20,\"未知2\":-1,"
    "\"未知3\":0,\"说明\":\"\",\"未知4\":0}}\n  ],\n"
    "  \"changed\": []\n}\n";

// Most edits change boxes before the files are written. The pokes change written bytes of the new
// file that no box covers: byte 48 of record 2 (4 + 2 * 572 + 48) and byte 14 of record 1 (4 + 572
// + 4 + 10), just after 山贼's name ends, and both are shown by offset as "@48" and "@14".
const std::vector<Case> kCases = {
    {"Identical", [](BoxRows&, BoxRows&) {}, {}, {}, 0, "没有差别\n"},
    {"Added",
     [](BoxRows&, BoxRows& n) {
       // Only the ID and name are named; the other fields take the defaults also seen in
       // kAddedJson.
       n.push_back(Boxes(Character(), {{"编号", "4"}, {"名称", "灰狼"}}));
     },
     {},
     {},
     1,
     "+ 4 灰狼\n新增 1 条，删除 0 条，修改 0 条\n"},
    {"Removed",
     [](BoxRows&, BoxRows& n) { n.erase(n.begin() + 1); },
     {},
     {},
     1,
     "- 2 山贼\n新增 0 条，删除 1 条，修改 0 条\n"},
    {"ChangedTextNumberAndMemo",
     [](BoxRows&, BoxRows& n) {
       // A text, a number and a memo change in one record, and all three appear on one line
       // separated by "；".
       Set(n, 0, "名称", "灰狼");
       Set(n, 0, "未知1", "12");
       Set(n, 0, "说明", "一\r\n三");
     },
     {},
     {},
     1,
     "~ 1 野狼  名称: 野狼 → 灰狼；未知1: 10 → 12；说明: 一↵二 → 一↵三\n"
     "新增 0 条，删除 0 条，修改 1 条\n"},
    {"ChangedLastField",  // the record's last four bytes
     [](BoxRows&, BoxRows& n) { Set(n, 2, "未知4", "7"); },
     {},
     {},
     1,
     "~ 3 村长  未知4: 0 → 7\n新增 0 条，删除 0 条，修改 1 条\n"},
    {"ChangedFixedFieldByOffset",
     [](BoxRows&, BoxRows&) {},
     [](Bytes& b) { PutInt32(b, 4 + 2 * 572 + 48, 5); },
     {},
     1,
     "~ 3 村长  @48: FF FF FF FF → 05 00 00 00\n新增 0 条，删除 0 条，修改 1 条\n"},
    {"BytesAfterATextsEnd",
     [](BoxRows&, BoxRows&) {},
     [](Bytes& b) { b[4 + 572 + 4 + 10] = 0x7A; },
     {},
     1,
     "~ 2 山贼  @14: 00 → 7A\n新增 0 条，删除 0 条，修改 1 条\n"},
    {"OnlyMovedIsNoDifference",
     [](BoxRows&, BoxRows& n) { std::swap(n[0], n[2]); },
     {},
     {},
     0,
     "没有差别\n"},
    {"MovedByIndex",
     [](BoxRows&, BoxRows& n) { std::swap(n[0], n[1]); },
     {},
     {"--by-index"},
     1,
     "~ 1 野狼  编号: 1 → 2；名称: 野狼 → 山贼；未知1: 10 → 20；说明: 一↵二 → \n"
     "~ 2 山贼  编号: 2 → 1；名称: 山贼 → 野狼；未知1: 20 → 10；说明:  → 一↵二\n"
     "新增 0 条，删除 0 条，修改 2 条\n"},
    {"RemovedByIndexShiftsTheRest",
     [](BoxRows&, BoxRows& n) { n.erase(n.begin() + 1); },
     {},
     {"--by-index"},
     1,
     "~ 2 山贼  编号: 2 → 3；名称: 山贼 → 村长；未知1: 20 → 30\n- 3 村长\n"
     "新增 0 条，删除 1 条，修改 1 条\n"},
    {"RepeatedIdsMatchInTurn",
     [](BoxRows& o, BoxRows& n) {
       // Old and new both hold ID 1 twice. Records with the same ID pair in turn, so the second
       // ID-1 record in each file is compared, and the change is reported under old name 村长.
       Set(o, 2, "编号", "1");
       Set(n, 2, "编号", "1");
       Set(n, 2, "未知1", "31");
       // A third ID-1 record with no partner in the old file is reported as added.
       n.push_back(n[0]);
     },
     {},
     {},
     1,
     "~ 1 村长  未知1: 30 → 31\n+ 1 野狼\n新增 1 条，删除 0 条，修改 1 条\n"},
    {"Json",
     [](BoxRows&, BoxRows& n) {
       // The erase and the append are combined so that the JSON shows both an added and a removed
       // entry.
       n.erase(n.begin() + 1);
       n.push_back(Boxes(Character(), {{"编号", "4"}, {"名称", "灰狼"}}));
     },
     {},
     {"--json"},
     1,
     kAddedJson},
    {"JsonChanged",
     [](BoxRows&, BoxRows& n) {
       // The poke writes 7 at byte 44 of record 0 (file offset 4 + 44). That field has no box
       // here, so it is reported as "@44" with hex bytes beside the named changes.
       Set(n, 0, "名称", "灰狼");
       Set(n, 0, "未知1", "12");
     },
     [](Bytes& b) { PutInt32(b, 4 + 44, 7); },
     {"--json"},
     1,
     "{\n  \"table\": \"CharacterStateBase\",\n  \"added\": [],\n  \"removed\": [],\n"
     "  \"changed\": [\n"
     "    {\"oldIndex\":0,\"newIndex\":0,\"id\":1,\"fields\":{\"名称\":{\"old\":\"野狼\",\"new\":"
     "\"灰狼\"},\"未知1\":{\"old\":10,\"new\":12},\"@44\":{\"old\":\"FF FF FF FF\",\"new\":\"07 "
     "00 00 00\"}}}\n  ]\n}\n"},
    {"JsonIdentical",
     [](BoxRows&, BoxRows&) {},
     {},
     {"--json"},
     0,
     "{\n  \"table\": \"CharacterStateBase\",\n  \"added\": [],\n  \"removed\": [],\n"
     "  \"changed\": []\n}\n"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DiffCase : public ::testing::TestWithParam<Case> {};

TEST_P(DiffCase, OutputAndStatus) {
  const Case& c = GetParam();
  TempDir dir;
  BoxRows oldRows = ThreeRecords();
  // The new rows start as a copy, so each edit changes only what it names.
  BoxRows newRows = oldRows;
  c.edit(oldRows, newRows);
  // Both files are named CharacterStateBase.tbl, in different folders, so diff can take the table
  // from the names.
  std::filesystem::create_directory(dir.path() / "new");
  std::string oldFile = dir.File("CharacterStateBase.tbl");
  std::string newFile = dir.File("new/CharacterStateBase.tbl");
  Bytes oldBytes = EditorWrittenFile(Character(), oldRows);
  Bytes newBytes = EditorWrittenFile(Character(), newRows);
  // The poke runs after the records are written, and on the new bytes only.
  if (c.poke) c.poke(newBytes);
  WriteFileBytes(oldFile, oldBytes);
  WriteFileBytes(newFile, newBytes);
  std::vector<std::string> args = {"diff", oldFile, newFile};
  args.insert(args.end(), c.options.begin(), c.options.end());

  ToolResult r = RunTool(args);

  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.out, c.out);
  // A diff that runs, with or without differences, writes nothing to stderr.
  EXPECT_EQ(r.err, "");
  // diff must leave both inputs byte for byte as written.
  EXPECT_EQ(ReadFileBytes(oldFile), oldBytes);
  EXPECT_EQ(ReadFileBytes(newFile), newBytes);
}

INSTANTIATE_TEST_SUITE_P(Differences, DiffCase, ::testing::ValuesIn(kCases),
                         test::ByName());

struct TroubleCase {
  const char* name;
  std::vector<std::string> args;  // "{D}" stands for the folder
  std::string err;                // the one line on stderr contains this
};

// The new/ folder is never created here, so MissingFile has no second file. RecordSizesDisagree
// forces CharacterStateBase onto the HairColour file, whose size does not fit its 572-byte
// records.
const std::vector<TroubleCase> kTroubles = {
    {"DifferentTables", {"{D}/CharacterStateBase.tbl", "{D}/HairColour.tbl"}, "不是同一个表"},
    {"RecordSizesDisagree",
     {"{D}/CharacterStateBase.tbl", "{D}/HairColour.tbl", "--table", "CharacterStateBase"},
     "记录大小是 572 字节"},
    {"MissingFile", {"{D}/CharacterStateBase.tbl", "{D}/new/CharacterStateBase.tbl"}, "不存在"},
    {"NoTableFromEitherName", {"{D}/a.tbl", "{D}/b.tbl"}, "--table"},
    {"OneNewFileOnly", {"{D}/CharacterStateBase.tbl"}, "用法错误"},
};

void PrintTo(const TroubleCase& c, std::ostream* os) { *os << c.name; }

class DiffTrouble : public ::testing::TestWithParam<TroubleCase> {};

TEST_P(DiffTrouble, ExitsWithTwoAndOneLine) {
  TempDir dir;
  WriteFileBytes(dir.File("CharacterStateBase.tbl"),
                 EditorWrittenFile(Character(), ThreeRecords()));
  // The HairColour file holds one record whose boxes all take their defaults.
  WriteFileBytes(
      dir.File("HairColour.tbl"),
      EditorWrittenFile(*FindTable("HairColour"), {Boxes(*FindTable("HairColour"), {})}));
  std::vector<std::string> args = {"diff"};
  for (std::string arg : GetParam().args) {
    // Only a leading "{D}" is replaced, and at most once per argument.
    if (arg.rfind("{D}", 0) == 0) arg.replace(0, 3, dir.path().string());
    args.push_back(arg);
  }

  ToolResult r = RunTool(args);

  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(GetParam().err), std::string::npos) << r.err;
  // Trouble gives exactly one line on stderr and nothing on stdout.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Trouble, DiffTrouble, ::testing::ValuesIn(kTroubles),
                         test::ByName());

}  // namespace
}  // namespace tbl::test
