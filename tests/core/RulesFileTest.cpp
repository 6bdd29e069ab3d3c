// Rules files: a table of files that are read and of files that are
// refused, each refusal with its code and facts, the JSON pointer first.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "exchange/RulesFile.h"
#include "schemas/Catalogue.h"
#include "support/CaseName.h"

namespace tbl::test {
namespace {

// Resolves a table name to a borrowed built-in schema, or null when no built-in table has that
// name; ParseRules uses it for table names and ref targets.
SchemaPtr BuiltIn(std::string_view table) {
  const TableSchema* schema = FindTable(table);
  return schema ? BorrowSchema(*schema) : nullptr;
}

// Covers each rule key once for NpcBase, and unique alone for SkillLevelBase.
TEST(RulesFileTest, ReadsEveryKindOfRule) {
  Rules rules;
  Status f = ParseRules(R"({"tables": {
      "NpcBase": {"fields": {
        "技能": {"ref": "SkillBase"},
        "携带物品": {"ref": "ObjectBase.名称", "separator": ",", "guessed": {"coverage": 1}},
        "类型": {"enum": {"1": "精英", "0": "普通"}},
        "二进制标志1": {"flags": {"3": "绑定", "0": "可交易"}},
        "等级": {"min": 1, "max": 200, "required": true}}},
      "SkillLevelBase": {"unique": false}}})",
                        BuiltIn, &rules);
  // On failure the first fact, the JSON pointer, is printed.
  ASSERT_TRUE(f.ok()) << f.fact(0);
  const TableRules* npc = rules.For("NpcBase");
  ASSERT_NE(npc, nullptr);
  // unique is not given for NpcBase, yet it reads true.
  EXPECT_TRUE(npc->unique);
  ASSERT_EQ(npc->fields.size(), 5u);
  // A ref without a dot names only a table; "ObjectBase.名称" splits into a table and a field.
  EXPECT_EQ(npc->fields[0].refTable, "SkillBase");
  EXPECT_FALSE(npc->fields[0].refField);
  EXPECT_EQ(npc->fields[1].refTable, "ObjectBase");
  ASSERT_TRUE(npc->fields[1].refField);
  EXPECT_EQ(npc->schema->name, "NpcBase");
  EXPECT_EQ(npc->fields[1].separator, ",");
  // Enum and flag entries come back sorted by value, whatever their order in the file.
  EXPECT_EQ(npc->fields[2].enumNames,
            (std::vector<std::pair<int64_t, std::string>>{{0, "普通"}, {1, "精英"}}));
  EXPECT_EQ(npc->fields[3].flagNames,
            (std::vector<std::pair<int, std::string>>{{0, "可交易"}, {3, "绑定"}}));
  EXPECT_EQ(npc->fields[4].min, 1);
  EXPECT_EQ(npc->fields[4].max, 200);
  EXPECT_TRUE(npc->fields[4].required);
  ASSERT_NE(rules.For("SkillLevelBase"), nullptr);
  EXPECT_FALSE(rules.For("SkillLevelBase")->unique);
  // A table with no entry in the file has no rules at all.
  EXPECT_EQ(rules.For("PetBase"), nullptr);
}

// Same shape as the layout fault cases: the facts list is checked in order and must be complete.
struct FaultCase {
  const char* name;
  const char* json;
  StatusCode code;
  std::vector<std::string> facts;  // the JSON pointer first, or the line and column
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class RulesFileFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RulesFileFault, IsRefusedWithItsPlace) {
  const FaultCase& c = GetParam();
  Rules rules;
  rules.tables.push_back({});  // left as it was on a fault
  // BuiltIn resolves the names, so only built-in table and field names pass.
  Status f = ParseRules(c.json, BuiltIn, &rules);
  EXPECT_EQ(f.code(), c.code);
  // As with layouts, the index one past the list must give an empty fact.
  for (size_t i = 0; i <= c.facts.size(); ++i) {
    EXPECT_EQ(f.fact(i), i < c.facts.size() ? c.facts[i] : "") << "fact " << i;
  }
  EXPECT_EQ(rules.tables.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RulesFileFault,
    ::testing::Values(
        FaultCase{"NotJson", "{\"tables\":\n {]}", StatusCode::kNotJson, {"2", "3"}},
        FaultCase{"UnknownTopKey", R"({"table": {}})", StatusCode::kRulesUnknownKey, {"/table"}},
        FaultCase{"UnknownTable",
                  R"({"tables": {"Npc": {}}})",
                  StatusCode::kRulesUnknownTable,
                  {"/tables/Npc", "Npc"}},
        FaultCase{"UnknownField",
                  R"({"tables": {"NpcBase": {"fields": {"高度": {}}}}})",
                  StatusCode::kRulesUnknownField,
                  {"/tables/NpcBase/fields/高度", "高度", "NpcBase"}},
        FaultCase{"UnknownRuleKey",
                  R"({"tables": {"NpcBase": {"fields": {"等级": {"maximum": 3}}}}})",
                  StatusCode::kRulesUnknownKey,
                  {"/tables/NpcBase/fields/等级/maximum"}},
        FaultCase{"UniqueNotBoolean",
                  R"({"tables": {"NpcBase": {"unique": "no"}}})",
                  StatusCode::kRulesWrongType,
                  {"/tables/NpcBase/unique", "boolean"}},
        FaultCase{"RefToUnknownTable",
                  R"({"tables": {"NpcBase": {"fields": {"技能": {"ref": "Skills"}}}}})",
                  StatusCode::kRulesUnknownTable,
                  {"/tables/NpcBase/fields/技能/ref", "Skills"}},
        FaultCase{"RefToUnknownField",
                  R"({"tables": {"NpcBase": {"fields": {"技能": {"ref": "SkillBase.名字"}}}}})",
                  StatusCode::kRulesUnknownField,
                  {"/tables/NpcBase/fields/技能/ref", "名字", "SkillBase"}},
        FaultCase{"EnumOnText",
                  R"({"tables": {"NpcBase": {"fields": {"名称": {"enum": {"0": "a"}}}}}})",
                  StatusCode::kRulesNotNumeric,
                  {"/tables/NpcBase/fields/名称/enum", "名称"}},
        FaultCase{
            "EnumValueTwice",
            R"({"tables": {"NpcBase": {"fields": {"类型": {"enum": {"1": "a", "01": "b"}}}}}})",
            StatusCode::kRulesRepeatedValue,
            {"/tables/NpcBase/fields/类型/enum/01", "01"}},
        FaultCase{"EnumValueNotANumber",
                  R"({"tables": {"NpcBase": {"fields": {"类型": {"enum": {"x": "a"}}}}}})",
                  StatusCode::kRulesBadValue,
                  {"/tables/NpcBase/fields/类型/enum/x", "x"}},
        FaultCase{"FlagPastTheWidth",
                  R"({"tables": {"NpcBase": {"fields": {"二进制标志1": {"flags": {"32": "a"}}}}}})",
                  StatusCode::kRulesBadValue,
                  {"/tables/NpcBase/fields/二进制标志1/flags/32", "32"}},
        FaultCase{
            "SeparatorOnNumber",
            R"({"tables": {"NpcBase": {"fields": {"技能": {"ref": "SkillBase", "separator": ","}}}}})",
            StatusCode::kRulesSeparatorNotText,
            {"/tables/NpcBase/fields/技能/separator", "技能"}},
        FaultCase{"SeparatorWithoutRef",
                  R"({"tables": {"NpcBase": {"fields": {"携带物品": {"separator": ","}}}}})",
                  StatusCode::kRulesUnknownKey,
                  {"/tables/NpcBase/fields/携带物品/separator"}},
        FaultCase{"PointerEscapesSlash",
                  R"({"tables": {"a/b~": {}}})",
                  StatusCode::kRulesUnknownTable,
                  {"/tables/a~1b~0", "a/b~"}},
        FaultCase{"ReferencesInALoop",
                  R"({"tables": {
                     "SkillBase": {"fields": {"前提技能一": {"ref": "SkillLevelBase.前提技能一"}}},
                     "SkillLevelBase": {"fields": {"前提技能一": {"ref": "SkillBase.前提技能一"}}}}})",
                  StatusCode::kRulesLoop,
                  {"/tables/SkillBase/fields/前提技能一/ref", "SkillBase.前提技能一",
                   "SkillLevelBase.前提技能一", "SkillBase.前提技能一"}}),
    test::ByName());

}  // namespace
}  // namespace tbl::test
