// tbltool merge on small NpcBase files: the exit status (0 merged, 1
// conflicts, 2 trouble), the conflict lines, the conflict file written with
// --json and read back with --resolve, and bad input refused with one line
// and nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/CaseName.h"
#include "support/TestFiles.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"

namespace tbl::test {
namespace {

// Every merge test uses NpcBase. FindTable's result is dereferenced unchecked, so the table must
// be in the catalogue.
const TableSchema& Npc() { return *FindTable("NpcBase"); }

// Records with ids 1, 2 and 3. Tests take copies of these as BASE and edit them into OURS and
// THEIRS, so any field a test does not set is equal in all three versions.
BoxRows BaseRows() {
  return {Boxes(Npc(), {{"编号", "1"}, {"名称", "村长"}, {"等级", "30"}, {"生命值", "500"}}),
          Boxes(Npc(), {{"编号", "2"}, {"名称", "野狼"}, {"等级", "5"}, {"生命值", "120"}}),
          Boxes(Npc(), {{"编号", "3"}, {"名称", "山贼"}, {"等级", "15"}, {"生命值", "800"}})};
}

// Sets the box of the field with this label in the given row. An unknown label changes nothing,
// without any error, and the row index is not bounds-checked.
void Set(BoxRows& rows, size_t row, const std::string& label, const std::string& text) {
  for (size_t f = 0; f < Npc().fields.size(); ++f) {
    if (Npc().fields[f].label == label) rows[row][f] = text;
  }
}

// BASE, OURS and THEIRS in three folders, each named NpcBase.tbl.
struct Versions {
  TempDir dir;
  std::string base, ours, theirs;
  Bytes oursBytes;

  // Each version gets its own subfolder under the same file name. DifferentTables renames one of
  // them, which shows the name matters. oursBytes keeps OURS's starting bytes so tests can assert
  // that OURS was left untouched.
  Versions(const BoxRows& b, const BoxRows& o, const BoxRows& t) {
    for (const char* sub : {"base", "ours", "theirs"})
      std::filesystem::create_directory(dir.path() / sub);
    base = dir.File("base/NpcBase.tbl");
    ours = dir.File("ours/NpcBase.tbl");
    theirs = dir.File("theirs/NpcBase.tbl");
    WriteFileBytes(base, EditorWrittenFile(Npc(), b));
    oursBytes = EditorWrittenFile(Npc(), o);
    WriteFileBytes(ours, oursBytes);
    WriteFileBytes(theirs, EditorWrittenFile(Npc(), t));
  }

  // Runs merge BASE OURS THEIRS plus the options. Without -o the tests read the result from OURS.
  ToolResult Merge(std::vector<std::string> options = {}) const {
    std::vector<std::string> args = {"merge", base, ours, theirs};
    args.insert(args.end(), options.begin(), options.end());
    return RunTool(args);
  }
};

// The two sides change different fields of id 2, and THEIRS adds id 4. Nothing conflicts, so the
// expected result is OURS with THEIRS's change and THEIRS's new record at the end.
TEST(MergeTool, DifferentFieldsMergeIntoOurs) {
  BoxRows o = BaseRows(), t = BaseRows();
  Set(o, 1, "等级", "12");
  Set(t, 1, "生命值", "999");
  t.push_back(Boxes(Npc(), {{"编号", "4"}, {"名称", "山猪"}}));
  Versions v(BaseRows(), o, t);

  ToolResult r = v.Merge();

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "合并成功：共 4 条记录\n");
  BoxRows expected = o;
  Set(expected, 1, "生命值", "999");
  expected.push_back(t[3]);
  EXPECT_EQ(ReadFileBytes(v.ours), EditorWrittenFile(Npc(), expected));
}

// Conflicts of each kind are listed, one line each, and nothing is written;
// --ours and --theirs settle them all.
TEST(MergeTool, ConflictsListedAndSettledByOneSide) {
  // One conflict of each kind. Id 2's level is 12 against 15; id 3 is deleted by OURS and changed
  // by THEIRS; id 4 is added by both with different names. The listing orders them 2, 4, 3, not by
  // id.
  BoxRows b = BaseRows(), o = BaseRows(), t = BaseRows();
  Set(o, 1, "等级", "12");
  Set(t, 1, "等级", "15");
  o.erase(o.begin() + 2);    // 山贼 deleted by OURS...
  Set(t, 2, "生命值", "1");  // ...and changed by THEIRS
  o.push_back(Boxes(Npc(), {{"编号", "4"}, {"名称", "山猪"}}));
  t.push_back(Boxes(Npc(), {{"编号", "4"}, {"名称", "野猪"}}));
  Versions v(b, o, t);
  const std::string out = v.dir.File("out/NpcBase.tbl");

  ToolResult r = v.Merge({"-o", out});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "合并有冲突（共同版本 → 我方 / 对方）：\n"
      "编号 2 野狼  等级: 5 → 12 / 15\n"
      "编号 4 山猪  双方都新增了这个编号，内容不同\n"
      "编号 3 山贼  我方删除了这条记录，对方修改了它\n"
      "共 3 处冲突，文件没有改动（--ours 或 --theirs 取一方，--json 写出冲突文件逐处选择）\n");
  // Even with -o, a conflicting merge writes nothing: the out file does not exist and OURS keeps
  // its bytes.
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(out)));
  EXPECT_EQ(ReadFileBytes(v.ours), v.oursBytes);

  r = v.Merge({"--theirs"});
  EXPECT_EQ(r.status, 0) << r.err;
  // --theirs settles every conflict for THEIRS. Id 2 gets level 15, id 4 is THEIRS's record, and
  // id 3 comes back with THEIRS's change, placed after the new id 4.
  BoxRows expected = {b[0], t[1], t[3], t[2]};
  EXPECT_EQ(ReadFileBytes(v.ours), EditorWrittenFile(Npc(), expected));
}

// Both sides change id 1's name and id 3's level to different values, which gives two field
// conflicts.
TEST(MergeTool, ConflictFileRoundTrip) {
  BoxRows o = BaseRows(), t = BaseRows();
  Set(o, 0, "名称", "老村长");
  Set(t, 0, "名称", "村长老");
  Set(o, 2, "等级", "16");
  Set(t, 2, "等级", "17");
  Versions v(BaseRows(), o, t);

  // --json prints the conflict file to stdout and exits 1. Numeric fields appear as JSON numbers
  // and text as strings. The name is OURS's, and take is null while undecided.
  ToolResult r = v.Merge({"--json"});
  ASSERT_EQ(r.status, 1) << r.err;
  const std::string conflicts = v.dir.File("conflicts.json");
  const std::string expected =
      "{\n  \"table\": \"NpcBase\",\n  \"records\": {\n    \"base\": 3,\n    \"ours\": 3,\n"
      "    \"theirs\": 3\n  },\n  \"conflicts\": [\n"
      "    {\n      \"id\": 1,\n      \"name\": \"老村长\",\n      \"conflict\": \"field\",\n"
      "      \"field\": \"名称\",\n      \"base\": \"村长\",\n      \"ours\": \"老村长\",\n"
      "      \"theirs\": \"村长老\",\n      \"take\": null\n    },\n"
      "    {\n      \"id\": 3,\n      \"name\": \"山贼\",\n      \"conflict\": \"field\",\n"
      "      \"field\": \"等级\",\n      \"base\": 15,\n      \"ours\": 16,\n"
      "      \"theirs\": 17,\n      \"take\": null\n    }\n  ]\n}\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(ReadFileBytes(v.ours), v.oursBytes);

  // The person takes THEIRS's name; the level is still open.
  std::string chosen = r.out;
  // The first "take": null (12 characters) belongs to the name conflict, listed first. It is set
  // to "theirs".
  chosen.replace(chosen.find("\"take\": null"), 12, "\"take\": \"theirs\"");
  WriteFileBytes(conflicts, Bytes(chosen.begin(), chosen.end()));
  // A half-filled file still exits 1, lists only the open conflict and leaves OURS unchanged.
  r = v.Merge({"--resolve", conflicts});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "合并有冲突（共同版本 → 我方 / 对方）：\n编号 3 山贼  等级: 15 → 16 / 17\n"
      "共 1 处冲突，文件没有改动（--ours 或 --theirs 取一方，--json 写出冲突文件逐处选择）\n");
  EXPECT_EQ(ReadFileBytes(v.ours), v.oursBytes);
  // Then types a level.
  chosen.replace(chosen.find("\"take\": null"), 12, "\"take\": 20");
  WriteFileBytes(conflicts, Bytes(chosen.begin(), chosen.end()));
  r = v.Merge({"--resolve", conflicts});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "合并成功：共 3 条记录，按选择解决了 2 处冲突\n");
  BoxRows merged = o;
  Set(merged, 0, "名称", "村长老");
  Set(merged, 2, "等级", "20");
  EXPECT_EQ(ReadFileBytes(v.ours), EditorWrittenFile(Npc(), merged));

  // The same file no longer fits: OURS has changed.
  r = v.Merge({"--resolve", conflicts});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "冲突文件“" + conflicts + "”不是为这三个文件写的：表、记录数或冲突的数目不合\n");
}

// git hands the driver an empty BASE for a table both branches added: the
// records of both are kept, those added alike once.
TEST(MergeTool, EmptyBaseIsATableWithoutRecords) {
  // OURS lacks id 3 and THEIRS lacks id 1. With no records in BASE neither counts as a deletion,
  // so the result is ids 1 to 3 in BaseRows order, with id 2 once.
  BoxRows o = BaseRows(), t = BaseRows();
  o.erase(o.begin() + 2);
  t.erase(t.begin());
  Versions v({}, o, t);
  // Versions wrote BASE as a zero-record table file. Overwriting it with zero bytes makes it fully
  // empty, as git hands it over.
  WriteFileBytes(v.base, {});
  ToolResult r = v.Merge();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(v.ours), EditorWrittenFile(Npc(), BaseRows()));
}

// make edits the files of `v` or writes the conflict file, then returns extra options. err is a
// fragment of the one stderr line the case must produce.
struct BadInput {
  const char* name;
  // Makes the trouble in the three files of `v` (and the conflict file at
  // `conflicts`) and returns the options to add.
  std::function<std::vector<std::string>(Versions& v, const std::string& conflicts)> make;
  std::string err;  // the one line on stderr contains this
};

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

const std::vector<BadInput> kBadInputs = {
    {"DifferentTables",
     [](Versions& v, const std::string&) {
       // Only the name changes; THEIRS's contents are still NpcBase. The table mismatch is
       // therefore found from the file name.
       std::filesystem::rename(PathFromUtf8(v.theirs),
                               PathFromUtf8(v.dir.File("theirs/PetBase.tbl")));
       v.theirs = v.dir.File("theirs/PetBase.tbl");
       return std::vector<std::string>{};
     },
     "三个文件不是同一个表"},
    {"RecordSizesDisagree",
     [](Versions& v, const std::string&) {
       // THEIRS becomes a one-record HairColour table. The expected message concerns the record
       // size, which must not agree with NpcBase's.
       WriteFileBytes(v.theirs, EditorWrittenFile(*FindTable("HairColour"),
                                                  SampleRows(*FindTable("HairColour"), 1)));
       return std::vector<std::string>{};
     },
     "记录大小是"},
    {"PartialRecord",
     [](Versions& v, const std::string&) {
       Bytes b = ReadFileBytes(v.base);
       // One byte after the records means BASE's length is no longer a whole number of records.
       b.push_back(0);
       WriteFileBytes(v.base, b);
       return std::vector<std::string>{};
     },
     "的长度"},
    {"CountFieldDisagrees",
     [](Versions& v, const std::string&) {
       Bytes b = ReadFileBytes(v.theirs);
       // Writes 7 at offset 0, the record-count field, while 3 records remain. This gives the "7 …
       // 3" of the expected message.
       PutInt32(b, 0, 7);
       WriteFileBytes(v.theirs, b);
       return std::vector<std::string>{};
     },
     "已损坏：记录数字段是 7，文件中有 3 条记录"},
    {"ConflictFileNotJson",
     [](Versions&, const std::string& conflicts) {
       // A lone "{" is cut-off JSON.
       WriteFileBytes(conflicts, Text("{"));
       return std::vector<std::string>{"--resolve", conflicts};
     },
     "不是有效的 JSON"},
    {"ConflictFileOfOtherConflicts",
     [](Versions&, const std::string& conflicts) {
       // Claims id 2 conflicts 6 against 7, while the real conflict is 12 against 15, so the first
       // entry does not match.
       WriteFileBytes(
           conflicts,
           Text(R"({"table":"NpcBase","records":{"base":3,"ours":3,"theirs":3},)"
                R"("conflicts":[{"id":2,"name":"野狼","conflict":"field","field":"等级",)"
                R"("base":5,"ours":6,"theirs":7,"take":"ours"}]})"));
       return std::vector<std::string>{"--resolve", conflicts};
     },
     "第 1 个冲突与这三个文件的冲突不合"},
    {"ConflictFileOfAnotherTable",
     [](Versions&, const std::string& conflicts) {
       // Counts that fit, but the table is PetBase and the list is empty.
       WriteFileBytes(conflicts,
                      Text(R"({"table":"PetBase","records":{"base":3,"ours":3,"theirs":3},)"
                           R"("conflicts":[]})"));
       return std::vector<std::string>{"--resolve", conflicts};
     },
     "不是为这三个文件写的"},
    {"ChoiceNotANumber",
     [](Versions&, const std::string& conflicts) {
       // A take of text with letters after 12 for the numeric level field.
       WriteFileBytes(
           conflicts,
           Text(R"({"table":"NpcBase","records":{"base":3,"ours":3,"theirs":3},)"
                R"("conflicts":[{"id":2,"name":"野狼","conflict":"field","field":"等级",)"
                R"("base":5,"ours":12,"theirs":15,"take":"12级"}]})"));
       return std::vector<std::string>{"--resolve", conflicts};
     },
     "不是有效的数字"},
};

class MergeBadInput : public ::testing::TestWithParam<BadInput> {};

// Every case starts from a real conflict on id 2 and adds --ours, which would settle it. The
// failure must come from the bad input alone: status 2, one stderr line, no out file and OURS
// unchanged.
TEST_P(MergeBadInput, OneLineAndNothingWritten) {
  BoxRows o = BaseRows(), t = BaseRows();
  Set(o, 1, "等级", "12");
  Set(t, 1, "等级", "15");
  Versions v(BaseRows(), o, t);
  std::vector<std::string> options = GetParam().make(v, v.dir.File("conflicts.json"));
  const std::string out = v.dir.File("out.tbl");
  options.insert(options.end(), {"-o", out, "--ours"});

  ToolResult r = v.Merge(options);

  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(GetParam().err), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(out)));
  EXPECT_EQ(ReadFileBytes(v.ours), v.oursBytes);
}

// Lets gtest print a parameter by its case name instead of its bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Merge, MergeBadInput, ::testing::ValuesIn(kBadInputs), test::ByName());

TEST(MergeTool, TextconvWritesOneLinePerRecord) {
  TempDir dir;
  // git's copy of a table for a text conversion: "XXXXXX_NpcBase.tbl".
  const std::string file = dir.File("a1B2c3_NpcBase.tbl");
  WriteFileBytes(file, EditorWrittenFile(Npc(), BaseRows()));
  ToolResult r = RunTool({"textconv", file});
  ASSERT_EQ(r.status, 0) << r.err;
  // Compares the first two lines, the header and id 1's record. Every field appears as
  // label=value, and an empty text field has nothing after "=".
  EXPECT_EQ(
      r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1) + 1),
      "# NpcBase\n1 村长 | 编号=1 | 名称=村长 | 类型=0 | 等级=30 | 生命值=500 | 经验值=0 | "
      "力=0 | 智=0 | 敏捷=0 | 精神=0 | 体质1=0 | 体质2=0 | 颜色=0 | AI=0 | 移动间隔=0 | "
      "攻击间隔=0 | 最小物理防御=0 | 最大物理防御=0 | 最小法术防御=0 | 最大法术防御=0 | "
      "五行属性=0 | 五行点数=0 | 攻击类型= | 最小法术攻击=0 | 最大法术攻击=0 | 最小攻击力=0 | "
      "最大攻击力=0 | 技能=0 | 携带物品= | 魂魄之石几率=0 | 使用技能=0 | 状态=0 | 躲避率=0 | "
      "命中率=0 | 图片=0 | 品质=0 | 怪物类别=0 | 纸娃娃图片=0 | 回血= | 二进制标志1=0 | "
      "二进制标志2=0\n");
  // Four lines: the header and one line for each of the three records.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4);
}

}  // namespace
}  // namespace tbl::test
