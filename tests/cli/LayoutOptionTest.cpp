// tbltool --layout: a built-in layout written out by schema --json and given
// back as a file behaves exactly as the built-in one in every command; a
// faulty layout is a usage error; the user's layout folder serves tables
// that are not built in, and replaces a built-in layout only when named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/CaseName.h"
#include "support/TestFiles.h"
#include "support/ToolRun.h"

namespace tbl::test {
namespace {

// Joins the build-time TBL_SAMPLES_DIR with the schema's fileName. The sample is only read here;
// the edit tests copy its bytes before changing anything.
std::string Sample(const TableSchema& schema) {
  return std::string(TBL_SAMPLES_DIR) + "/" + schema.fileName;
}

// The same command with and without --layout gives the same output,
// messages and exit status.
void ExpectSameRun(const std::string& layout, const std::vector<std::string>& args) {
  // Labels every failure below with the command name. A mismatch then shows which command line
  // diverged. args must not be empty.
  SCOPED_TRACE(args[0]);
  ToolResult builtIn = RunTool(args);
  // The global option --layout and its path go before the command. The built-in run gets the same
  // args without them, so only the layout's source differs. For example, {"list", s} becomes
  // {"--layout", L, "list", s}.
  std::vector<std::string> withLayout = {"--layout", layout};
  withLayout.insert(withLayout.end(), args.begin(), args.end());
  ToolResult fromFile = RunTool(withLayout);
  // Status, stdout and stderr are checked separately. A layout that reproduces the output but
  // prints a different message or exit code still fails.
  EXPECT_EQ(fromFile.status, builtIn.status);
  EXPECT_EQ(fromFile.out, builtIn.out);
  EXPECT_EQ(fromFile.err, builtIn.err);
}

// The int parameter indexes Catalogue(), and schema() dereferences the pointer stored there. The
// parameter must therefore stay below the catalogue's size.
class ExportedLayout : public ::testing::TestWithParam<int> {
 protected:
  const TableSchema& schema() const { return *Catalogue()[static_cast<size_t>(GetParam())]; }
};

TEST_P(ExportedLayout, EveryCommandBehavesAsWithTheBuiltInLayout) {
  const TableSchema& table = schema();
  TempDir dir;
  const std::string layout = dir.File(table.name + ".layout.json");
  // The layout file is exactly what schema --json prints. Writing those bytes unchanged checks
  // that this output can be read back as a layout.
  ToolResult written = RunTool({"schema", table.name, "--json"});
  ASSERT_EQ(written.status, 0) << written.err;
  WriteFileBytes(layout, Bytes(written.out.begin(), written.out.end()));

  const std::string sample = Sample(table);
  ExpectSameRun(layout, {"list", sample});
  ExpectSameRun(layout, {"list", sample, "--json"});
  ExpectSameRun(layout, {"show", sample, "1"});
  ExpectSameRun(layout, {"show", sample, "0", "--json"});
  ExpectSameRun(layout, {"export", sample});
  ExpectSameRun(layout, {"export", sample, "--encoding", "utf-8"});
  ExpectSameRun(layout, {"export", sample, "--encoding", "gbk"});
  ExpectSameRun(layout, {"export", sample, "--format", "json"});
  ExpectSameRun(layout, {"check", sample});
  ExpectSameRun(layout, {"check", sample, "--json"});

  // Each edit made on two copies of the sample, one through the layout file.
  const std::string csv = dir.File("rows.csv");
  ASSERT_EQ(RunTool({"export", sample, "-o", csv}).status, 0);
  // The first two fields' control names become the keys of the field=value arguments, so the
  // schema needs at least two fields. The third edit puts text that is not a number into the first
  // field. Its status, accepted or refused, must match on both routes.
  const std::string first = table.fields[0].control;
  const std::string second = table.fields[1].control;
  const std::vector<std::vector<std::string>> edits = {
      {"add", first + "=4242", second + "=12"},
      {"set", "0", second + "=7"},
      {"set", "1", first + "=not a number"},
      {"delete", "1"},
      {"import", "--from", csv},
  };
  // Read once. Both copies are rewritten from it before every edit, so each edit starts from the
  // unmodified sample and not from the previous edit's result.
  const Bytes original = ReadFileBytes(sample);
  for (const std::vector<std::string>& edit : edits) {
    SCOPED_TRACE(edit[0]);
    const std::string a = dir.File("a.tbl");
    const std::string b = dir.File("b.tbl");
    WriteFileBytes(a, original);
    WriteFileBytes(b, original);
    // The names a.tbl and b.tbl say nothing of the table. The built-in run is therefore told the
    // table with --table, while the other run relies on --layout alone.
    std::vector<std::string> builtIn = {edit[0], a, "--table", table.name};
    builtIn.insert(builtIn.end(), edit.begin() + 1, edit.end());
    std::vector<std::string> fromFile = {"--layout", layout, edit[0], b};
    fromFile.insert(fromFile.end(), edit.begin() + 1, edit.end());
    ToolResult r1 = RunTool(builtIn);
    ToolResult r2 = RunTool(fromFile);
    EXPECT_EQ(r2.status, r1.status) << r1.err << r2.err;
    EXPECT_EQ(r2.out, r1.out);
    EXPECT_EQ(r2.err, r1.err);
    // Comparing the two files byte for byte covers what the output cannot: that both routes wrote
    // the same records.
    EXPECT_EQ(ReadFileBytes(b), ReadFileBytes(a));
  }
}

// Range(0, 26) gives the parameters 0 to 25, one instance per Catalogue() index. ByTableName
// supplies the instance names.
INSTANTIATE_TEST_SUITE_P(EveryTable, ExportedLayout, ::testing::Range(0, 26),
                         test::ByTableName());

TEST(LayoutOption, TheExampleSampleShowsEveryKindThroughItsLayout) {
  const std::string layout = std::string(TBL_SAMPLES_DIR) + "/Example.layout.json";
  const std::string table = std::string(TBL_SAMPLES_DIR) + "/Example.tbl";
  ToolResult shown = RunTool({"--layout", layout, "show", table, "1"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  // One tab-separated label and value line per field. Values such as -0, inf and FFFFFFFF must
  // come through the file layout in exactly these spellings.
  EXPECT_EQ(shown.out,
            "编号\t2\n名称\t蓝宝石\n等级\t1\n品质\t3\n价格\t1500\n重量\t-0\n暴击率\tinf\n"
            "标志\tFFFFFFFF\n说明\t第一行\n");
  EXPECT_EQ(RunTool({"--layout", layout, "check", table}).status, 0);
}

TEST(LayoutOption, AFaultyLayoutIsAUsageErrorNamingItsFault) {
  TempDir dir;
  const std::string layout = dir.File("bad.layout.json");
  // Field b starts at 4 with width 8 and so ends at 12, past recordSize 8; field a ends at 4 and
  // fits. The message names /fields/1/width, the pointer to the second field's width.
  const std::string text = R"({"recordSize": 8, "fields": [
    {"label": "a", "offset": 0, "width": 4, "kind": "int32"},
    {"label": "b", "offset": 4, "width": 8, "kind": "int64"}]})";
  WriteFileBytes(layout, Bytes(text.begin(), text.end()));
  ToolResult r = RunTool({"--layout", layout, "list", Sample(*FindTable("NpcBase"))});
  // Status 2 and an empty stdout: the faulty layout stops list before it prints anything.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "布局文件“" + layout + "”：/fields/1/width：偏移 4 加宽度 8 超出记录大小 8\n");
}

TEST(LayoutOption, SchemaAllWritesEveryBuiltInLayoutAsSchemaJsonPrintsIt) {
  TempDir dir;
  const std::string out = dir.File("layouts");
  ToolResult r = RunTool({"schema", "--all", "--out", out});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const TableSchema* table : Catalogue()) {
    const Bytes file = ReadFileBytes(out + "/" + table->name + ".layout.json");
    EXPECT_EQ(std::string(file.begin(), file.end()),
              RunTool({"schema", table->name, "--json"}).out);
  }
}

#ifndef _WIN32  // the folder comes from XDG_CONFIG_HOME here, from APPDATA on Windows
// The user's layout folder, pointed at a scratch folder for one test.
class UserFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // had_ tells an unset variable apart from an empty one. Restoring from old_ alone would turn
    // an unset XDG_CONFIG_HOME into a set, empty one.
    had_ = old != nullptr;
    if (had_) old_ = old;
    // Points the config home at dir_, then creates tbledit/layouts under it. That is the folder
    // PutLayout writes to.
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    std::filesystem::create_directories(dir_.path() / "tbledit" / "layouts");
  }
  // Restores the exact earlier state, unsetting the variable if it was absent. Later tests then
  // see the environment they started with.
  void TearDown() override {
    if (had_) {
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  // Writes <name>.layout.json into the folder made in SetUp, so it only works after SetUp.
  void PutLayout(const std::string& name, const std::string& json) {
    WriteFileBytes((dir_.path() / "tbledit" / "layouts" / (name + ".layout.json")).string(),
                   Bytes(json.begin(), json.end()));
  }

  TempDir dir_;
  // Keeps the table files out of the layout folder, so only the layout files sit there.
  TempDir tables_;
  bool had_ = false;
  std::string old_;
};

TEST_F(UserFolder, ServesATableThatIsNotBuiltInButNeverReplacesABuiltInOne) {
  // The record size is 6: a 2-byte uint16 at offset 0 and a 4-byte text field at 2.
  PutLayout("Monster", R"({"recordSize": 6, "fields": [
      {"label": "编号", "offset": 0, "width": 2, "kind": "uint16"},
      {"label": "名字", "offset": 2, "width": 4, "kind": "text"}]})");
  const std::string monsters = tables_.File("Monster.tbl");
  // Four zero bytes are a header with a record count of 0, an empty Monster table. No --layout is
  // given, so the Monster layout must come from the user folder.
  WriteFileBytes(monsters, Bytes{0, 0, 0, 0});
  // 65535 is the largest uint16. list then prints the record index 0, the id and the name,
  // separated by tabs.
  ToolResult added = RunTool({"add", monsters, "编号=65535", "名字=狼"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(RunTool({"list", monsters}).out, "0\t65535\t狼\n");

  // A layout named like a built-in table is used only through --layout.
  ToolResult npcLayout = RunTool({"schema", "NpcBase", "--json"});
  std::string renamed = npcLayout.out;
  // Replaces the 8 bytes of "等级" with its quotes (two quotes plus two 3-byte UTF-8 characters).
  // The saved layout then differs from the built-in one only in that label.
  renamed.replace(renamed.find("\"等级\""), 8, "\"级别\"");
  PutLayout("NpcBase", renamed);
  const std::string npc = Sample(*FindTable("NpcBase"));
  // Without --layout, show uses the built-in NpcBase layout, so the renamed label must not appear.
  EXPECT_EQ(RunTool({"show", npc, "0"}).out.find("级别"), std::string::npos);
  const std::string named = (dir_.path() / "tbledit" / "layouts" / "NpcBase.layout.json").string();
  // The same file named through --layout does take effect: the new label starts a label/value
  // line.
  EXPECT_NE(RunTool({"--layout", named, "show", npc, "0"}).out.find("级别\t"), std::string::npos);
}

#endif

}  // namespace
}  // namespace tbl::test
