// tbltool check DIR on a made folder: every kind of problem a rules file
// finds across tables, planted once each; repeated IDs where a table allows
// them; the samples with their rules file; a faulty rules file refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"

namespace tbl::test {
namespace {

const TableSchema& Table(const char* name) { return *FindTable(name); }

class FolderCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("SkillBase", {{{"技能ID", "2001"}, {"技能名称", "火焰术"}},
                        {{"技能ID", "2002"}, {"技能名称", "冰封术"}}});
    Write("ObjectBase", {{{"编号", "1"}, {"名称", "木剑"}}, {{"编号", "2"}, {"名称", "铁盾"}}});
    Write("SkillLevelBase",
          {{{"技能ID", "2001"}, {"技能等级", "1"}}, {{"技能ID", "2001"}, {"技能等级", "2"}}});
    Write(
        "NpcBase",
        {{{"编号", "1"},
          {"名称", "村长"},
          {"类型", "0"},
          {"等级", "30"},
          {"技能", "2001"},
          {"携带物品", "木剑, 铁盾"}},
         {{"编号", "2"},
          {"名称", "野狼"},
          {"类型", "1"},
          {"等级", "5"},
          {"技能", "9999"},
          {"携带物品", "木剑,金冠"}},
         {{"编号", "3"}, {"名称", "山贼"}, {"类型", "5"}, {"等级", "300"}, {"技能", "0"}},
         {{"编号", "3"}, {"名称", "山贼二"}, {"类型", "1"}, {"等级", "0"}, {"二进制标志1", "5"}}});
  }

  void Write(const char* table,
             const std::vector<std::vector<std::pair<std::string, std::string>>>& records) {
    BoxRows rows;
    for (const auto& named : records) rows.push_back(Boxes(Table(table), named));
    WriteFileBytes(dir_.File(std::string(table) + ".tbl"), EditorWrittenFile(Table(table), rows));
  }

  void WriteRules(const std::string& json) {
    WriteFileBytes(dir_.File("tbledit.rules.json"), Bytes(json.begin(), json.end()));
  }

  TempDir dir_;
};

constexpr char kRules[] = R"({"tables": {
  "NpcBase": {"fields": {
    "技能": {"ref": "SkillBase"},
    "携带物品": {"ref": "ObjectBase.名称", "separator": ","},
    "类型": {"enum": {"0": "普通", "1": "精英"}},
    "等级": {"min": 1, "max": 200, "required": true},
    "二进制标志1": {"flags": {"0": "可交易", "1": "绑定"}}}},
  "SkillLevelBase": {"unique": false}}})";

TEST_F(FolderCheckTest, FindsEveryPlantedProblemOnce) {
  WriteRules(kRules);
  ToolResult r = RunTool({"check", dir_.path().string()});
  EXPECT_EQ(r.status, 1) << r.err;
  // Each record's problems in file order, then the table's repeated IDs.
  EXPECT_EQ(r.out,
            "NpcBase.tbl 第 1 行（编号 2）：技能 “9999”：SkillBase 中没有这条记录\n"
            "NpcBase.tbl 第 1 行（编号 2）：携带物品 “金冠”：ObjectBase.名称 中没有这条记录\n"
            "NpcBase.tbl 第 2 行（编号 3）：类型 5：不是规则列出的值（0 普通、1 精英）\n"
            "NpcBase.tbl 第 2 行（编号 3）：等级 300：不在规则的范围 1..200 内\n"
            "NpcBase.tbl 第 3 行（编号 3）：等级 0：必须填写\n"
            "NpcBase.tbl 第 3 行（编号 3）：二进制标志1 5：有规则没有命名的位\n"
            "NpcBase.tbl：编号 3 重复出现在记录 2、3 中\n"
            "共 7 个问题：4 个表，10 条记录\n");
}

// A table read once while it is checked: references to records further
// down are found once the whole table is known, by number and by name,
// and only the ones that name no record are reported, after the others.
TEST_F(FolderCheckTest, ReferencesWithinOneTableForwardAndBack) {
  Write("NpcBase", {{{"编号", "1"}, {"名称", "村长"}, {"技能", "3"}, {"携带物品", "山贼"}},
                    {{"编号", "2"}, {"名称", "野狼"}, {"技能", "7"}, {"携带物品", "村长,无名"}},
                    {{"编号", "3"}, {"名称", "山贼"}, {"技能", "1"}, {"等级", "999"}}});
  WriteRules(R"({"tables": {"NpcBase": {"fields": {
    "技能": {"ref": "NpcBase"},
    "携带物品": {"ref": "NpcBase.名称", "separator": ","},
    "等级": {"max": 200}}}}})");
  ToolResult r = RunTool({"check", dir_.path().string()});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "NpcBase.tbl 第 2 行（编号 3）：等级 999：不在规则的范围 ..200 内\n"
            "NpcBase.tbl 第 1 行（编号 2）：技能 “7”：NpcBase 中没有这条记录\n"
            "NpcBase.tbl 第 1 行（编号 2）：携带物品 “无名”：NpcBase.名称 中没有这条记录\n"
            "SkillLevelBase.tbl：编号 2001 重复出现在记录 0、1 中\n"
            "共 4 个问题：4 个表，9 条记录\n");
}

TEST_F(FolderCheckTest, WithoutRulesOnlyEachTablesOwnProblems) {
  ToolResult r = RunTool({"check", dir_.path().string()});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "NpcBase.tbl：编号 3 重复出现在记录 2、3 中\n"
            "SkillLevelBase.tbl：编号 2001 重复出现在记录 0、1 中\n"
            "共 2 个问题：4 个表，10 条记录\n");
}

TEST_F(FolderCheckTest, JsonNamesEveryProblemsKindAndPlace) {
  WriteRules(kRules);
  ToolResult r = RunTool({"check", dir_.path().string(), "--json"});
  EXPECT_EQ(r.status, 1) << r.err;
  for (const char* part :
       {"\"kind\": \"brokenReference\"", "\"kind\": \"notInEnum\"", "\"kind\": \"outOfRange\"",
        "\"kind\": \"required\"", "\"kind\": \"unknownFlags\"", "\"problem\": \"duplicateId\"",
        "\"target\": \"ObjectBase.名称\"", "\"records\": 10"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  }
}

TEST_F(FolderCheckTest, AFaultyRulesFileIsRefusedWithItsPlaceAndNothingChecked) {
  WriteRules(R"({"tables": {"NpcBase": {"fields": {"技能": {"ref": "Skills"}}}}})");
  const Bytes before = ReadFileBytes(dir_.File("NpcBase.tbl"));
  ToolResult r = RunTool({"check", dir_.path().string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  // The folder as given, and the file's name in it.
  EXPECT_EQ(r.err, "规则文件“" + dir_.path().string() + "/tbledit.rules.json" +
                       "”：/tables/NpcBase/fields/技能/ref：没有表“Skills”\n");
  EXPECT_EQ(ReadFileBytes(dir_.File("NpcBase.tbl")), before);
}

TEST(FolderCheck, TheSamplesFitTheirRulesFile) {
  ToolResult r = RunTool({"check", TBL_SAMPLES_DIR});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("没有发现问题"), std::string::npos) << r.out;
}

// A folder whose true references are known: NpcBase's 技能 (skills) and
// 携带物品 (object names, listed with commas), SkillBase's 前提技能一 (a
// skill of its own table). Near misses that the thresholds leave out:
// 使用技能 with one ID in ten unknown, 类型 with two distinct IDs only,
// 等级 numbers that no table uses as IDs.
TEST(RulesGuess, FindsTheTrueReferencesAndNoOthers) {
  TempDir dir;
  auto write = [&](const char* table, const BoxRows& rows) {
    WriteFileBytes(dir.File(std::string(table) + ".tbl"), EditorWrittenFile(Table(table), rows));
  };
  BoxRows skills, objects, npcs;
  for (int i = 0; i < 10; ++i) {
    skills.push_back(
        Boxes(Table("SkillBase"), {{"技能ID", std::to_string(2001 + i)},
                                   {"技能名称", "技能" + std::to_string(i)},
                                   {"前提技能一", i >= 4 ? std::to_string(2001 + i % 3) : "0"}}));
  }
  for (int i = 0; i < 20; ++i) {
    objects.push_back(Boxes(Table("ObjectBase"), {{"编号", std::to_string(5001 + i)},
                                                  {"名称", "物品" + std::to_string(i)}}));
  }
  for (int i = 0; i < 20; ++i) {
    npcs.push_back(Boxes(
        Table("NpcBase"),
        {{"编号", std::to_string(1 + i)},
         {"名称", "怪" + std::to_string(i)},
         {"等级", std::to_string(30 + i)},
         {"类型", std::to_string(2001 + i % 2)},
         {"技能", i % 4 == 0 ? "0" : std::to_string(2001 + i % 10)},
         {"使用技能", i < 10 ? std::to_string(i == 0 ? 9999 : 2001 + i) : "0"},
         {"携带物品", "物品" + std::to_string(i % 7) + ",物品" + std::to_string(i % 5 + 10)}}));
  }
  write("SkillBase", skills);
  write("ObjectBase", objects);
  write("NpcBase", npcs);

  ToolResult r = RunTool({"rules", "--guess", dir.path().string()});

  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json doc = nlohmann::json::parse(r.out);
  std::set<std::tuple<std::string, std::string, std::string, std::string>> found;
  for (const auto& [table, rules] : doc["tables"].items()) {
    for (const auto& [field, rule] : rules["fields"].items()) {
      found.insert({table, field, rule["ref"], rule.value("separator", "")});
      EXPECT_GE(rule["guessed"]["coverage"].get<double>(), 0.95);
      EXPECT_GE(rule["guessed"]["distinct"].get<int>(), 3);
    }
  }
  EXPECT_EQ(found, (std::set<std::tuple<std::string, std::string, std::string, std::string>>{
                       {"NpcBase", "技能", "SkillBase", ""},
                       {"NpcBase", "携带物品", "ObjectBase.名称", ","},
                       {"SkillBase", "前提技能一", "SkillBase", ""}}));
  // What it proposes is a rules file the folder check reads.
  WriteFileBytes(dir.File("tbledit.rules.json"), Bytes(r.out.begin(), r.out.end()));
  ToolResult checked = RunTool({"check", dir.path().string()});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
}

}  // namespace
}  // namespace tbl::test
