// References of a table in a made folder: the names a reference box stands
// for (and those it does not), the choices for a box, the records of other
// tables that refer to a record, the rules file found beside the table, and
// what was read of another table kept until that file changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "editor/RecordBoxes.h"
#include "exchange/FolderReferences.h"
#include "schemas/Catalogue.h"
#include "support/CaseName.h"
#include "support/FaultyEnv.h"
#include "support/TestFiles.h"
#include "tablefile/FileSteps.h"
#include "words/Reasons.h"

namespace tbl::test {
namespace {

using Named = std::vector<std::pair<std::string, std::string>>;

// The pointer from FindTable is used without a check, so each name passed must be one the
// catalogue knows.
const TableSchema& Table(const char* name) { return *FindTable(name); }

// On a missing label the test is marked failed and index 0 is returned, so the caller goes on with
// the first field rather than crashing.
size_t FieldOf(const TableSchema& schema, const std::string& label) {
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    if (schema.fields[f].label == label) return f;
  }
  ADD_FAILURE() << "no field " << label;
  return 0;
}

// Builds a record as the editor's boxes would: every box starts empty and the named ones get their
// text. BoxesToRecord then converts them into a zeroed buffer of the table's record size.
Bytes Record(const TableSchema& schema, const Named& named) {
  std::vector<std::string> boxes(schema.fields.size());
  for (const auto& [label, text] : named) boxes[FieldOf(schema, label)] = text;
  Bytes record(schema.recordSize, 0);
  Status built = BoxesToRecord(schema, boxes, record.data());
  EXPECT_TRUE(built.ok()) << Describe(built);
  return record;
}

// "技能" and "使用技能" refer to SkillBase by ID, and "携带物品" is a comma-separated list referring to
// ObjectBase by 名称. "类型" is an enum. SkillLevelBase's "技能ID" refers to SkillBase with unique set
// to false; its records below share IDs.
constexpr char kRules[] = R"({"tables": {
  "NpcBase": {"fields": {
    "技能": {"ref": "SkillBase"},
    "使用技能": {"ref": "SkillBase"},
    "携带物品": {"ref": "ObjectBase.名称", "separator": ","},
    "类型": {"enum": {"0": "普通", "1": "精英"}}}},
  "SkillLevelBase": {"fields": {"技能ID": {"ref": "SkillBase"}}, "unique": false}}})";

class FolderReferencesTest : public ::testing::Test {
 protected:
  // SkillBase's 2003 is referred to by no record. SkillLevelBase holds two records with 2001. The
  // second NPC has a dangling skill 9999 and 2001 in "使用技能", and the third lists only 铁盾.
  void SetUp() override {
    Write("SkillBase", {{{"技能ID", "2001"}, {"技能名称", "火焰术"}},
                        {{"技能ID", "2002"}, {"技能名称", "冰封术"}},
                        {{"技能ID", "2003"}, {"技能名称", "无人用"}}});
    Write("ObjectBase", {{{"编号", "1"}, {"名称", "木剑"}}, {{"编号", "2"}, {"名称", "铁盾"}}});
    Write("SkillLevelBase", {{{"技能ID", "2001"}, {"技能名称", "火焰术1"}, {"技能等级", "1"}},
                             {{"技能ID", "2002"}, {"技能名称", "冰封术1"}, {"技能等级", "1"}},
                             {{"技能ID", "2001"}, {"技能名称", "火焰术2"}, {"技能等级", "2"}}});
    Write("NpcBase",
          {{{"编号", "1"}, {"名称", "村长"}, {"技能", "2001"}, {"携带物品", "木剑, 铁盾"}},
           {{"编号", "2"}, {"名称", "野狼"}, {"技能", "9999"}, {"使用技能", "2001"}},
           {{"编号", "3"}, {"名称", "山贼"}, {"携带物品", "铁盾"}}});
    WriteText(kRulesFileName, kRules);
  }

  // Each table becomes <name>.tbl in the folder, built from the record count and the records'
  // bytes.
  void Write(const char* table, const std::vector<Named>& records) {
    std::vector<Bytes> bytes;
    for (const Named& named : records) bytes.push_back(Record(Table(table), named));
    WriteFileBytes(dir_.File(std::string(table) + ".tbl"),
                   TableFileBytes(static_cast<int32_t>(bytes.size()), bytes));
  }

  void WriteText(const std::string& name, const std::string& text) {
    WriteFileBytes(dir_.File(name), Bytes(text.begin(), text.end()));
  }

  // Load returns two statuses: the first for failing to read, the second for faults in the rules
  // file. Both must be ok for this folder.
  std::unique_ptr<FolderReferences> Load(Env* env = Env::Default()) {
    std::unique_ptr<FolderReferences> refs;
    Status fault;
    Status loaded = FolderReferences::Load(env, dir_.File("NpcBase.tbl"), Table("NpcBase"),
                                           dir_.File(kRulesFileName), &refs, &fault);
    EXPECT_TRUE(loaded.ok()) << Describe(loaded);
    EXPECT_TRUE(fault.ok()) << Describe(fault);
    return refs;
  }

  // gtest makes a new fixture for each test, so each test gets a fresh folder and rewrites in one
  // do not reach another.
  TempDir dir_;
};

struct ResolveCase {
  const char* name;
  const char* field;
  const char* text;
  // word, found, row, id, name for each value the text names
  std::vector<std::tuple<std::string, bool, int64_t, std::string, std::string>> expected;
};

std::ostream& operator<<(std::ostream& os, const ResolveCase& c) { return os << c.name; }

class ResolveTest : public FolderReferencesTest,
                    public ::testing::WithParamInterface<ResolveCase> {};

// Resolve returns one entry per word the text names; an unfound word has row -1 and an empty id
// and name, as the dangling case shows.
TEST_P(ResolveTest, NamesWhatTheBoxRefersTo) {
  const ResolveCase& c = GetParam();
  std::unique_ptr<FolderReferences> refs = Load();
  ASSERT_NE(refs, nullptr);
  std::vector<ReferredRecord> found;
  Status s = refs->Resolve(FieldOf(Table("NpcBase"), c.field), c.text, &found);
  ASSERT_TRUE(s.ok()) << Describe(s);
  ASSERT_EQ(found.size(), c.expected.size());
  for (size_t i = 0; i < found.size(); ++i) {
    const auto& [word, isFound, row, id, name] = c.expected[i];
    EXPECT_EQ(found[i].word, word);
    EXPECT_EQ(found[i].found, isFound);
    EXPECT_EQ(found[i].row, row);
    EXPECT_EQ(found[i].id, id);
    EXPECT_EQ(found[i].name, name);
  }
}

// "$7D1" is 0x7D1 = 2001, read as save would read it. "0" and a non-number name nothing at all
// rather than an unfound word. List words are trimmed, kept in typed order and found by name. " ,
// " names nothing, and neither does a field with no reference rule.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ResolveTest,
    ::testing::Values(ResolveCase{"id", "技能", "2002", {{"2002", true, 1, "2002", "冰封术"}}},
                      ResolveCase{"id_in_hex_as_save_reads_it",
                                  "技能",
                                  "$7D1",
                                  {{"2001", true, 0, "2001", "火焰术"}}},
                      ResolveCase{"dangling_id", "技能", "9999", {{"9999", false, -1, "", ""}}},
                      ResolveCase{"zero_refers_to_nothing", "技能", "0", {}},
                      ResolveCase{"not_a_number_refers_to_nothing", "技能", "火", {}},
                      ResolveCase{"names_in_a_list",
                                  "携带物品",
                                  "铁盾, 金冠,木剑",
                                  {{"铁盾", true, 1, "2", "铁盾"},
                                   {"金冠", false, -1, "", ""},
                                   {"木剑", true, 0, "1", "木剑"}}},
                      ResolveCase{"empty_list", "携带物品", " , ", {}},
                      ResolveCase{"field_without_a_reference", "类型", "1", {}}),
    ByName());

// RuleOf gives a field's rule or null. IsReferred is true when some rule in the file points at the
// object's table, as the SkillBase object built from the same folder and rules shows.
TEST_F(FolderReferencesTest, RulesOfFieldsAndWhetherOthersReferToTheTable) {
  std::unique_ptr<FolderReferences> refs = Load();
  ASSERT_NE(refs, nullptr);
  const TableSchema& npc = Table("NpcBase");
  ASSERT_NE(refs->RuleOf(FieldOf(npc, "类型")), nullptr);
  EXPECT_EQ(refs->RuleOf(FieldOf(npc, "类型"))->enumNames.size(), 2u);
  EXPECT_EQ(refs->RuleOf(FieldOf(npc, "技能"))->refTable, "SkillBase");
  EXPECT_EQ(refs->RuleOf(FieldOf(npc, "名称")), nullptr);
  EXPECT_FALSE(refs->IsReferred());  // nothing refers to NpcBase
  FolderReferences skills(Env::Default(), refs->folder(), Table("SkillBase"), refs->rules());
  EXPECT_TRUE(skills.IsReferred());
}

TEST_F(FolderReferencesTest, MatchesByIdOrName) {
  std::unique_ptr<FolderReferences> refs = Load();
  ASSERT_NE(refs, nullptr);
  const size_t skill = FieldOf(Table("NpcBase"), "技能");
  const size_t items = FieldOf(Table("NpcBase"), "携带物品");
  struct Case {
    size_t field;
    const char* typed;
    size_t most;
    std::vector<std::string> keys;  // what each match puts in the box
  };
  // An ID is matched from its start and a name anywhere in it; "盾" finds 铁盾. most caps the count,
  // so "200" with 2 keeps 2001 and 2002. An empty text matches nothing. The list field puts names
  // in the box, but "1" still finds 木剑 by its ID.
  for (const Case& c : std::vector<Case>{
           {skill, "冰", 10, {"2002"}},
           {skill, "200", 10, {"2001", "2002", "2003"}},
           {skill, "200", 2, {"2001", "2002"}},
           {skill, "002", 10, {}},  // an ID matches from its start
           {skill, "", 10, {}},
           {items, "盾", 10, {"铁盾"}},  // a list takes names
           {items, "1", 10, {"木剑"}},   // found by its ID
       }) {
    std::vector<ReferenceChoice> found;
    ASSERT_TRUE(refs->Matches(c.field, c.typed, c.most, &found).ok()) << c.typed;
    std::vector<std::string> keys;
    for (const ReferenceChoice& f : found) keys.push_back(f.key);
    EXPECT_EQ(keys, c.keys) << c.typed;
  }
  std::vector<ReferenceChoice> found;
  ASSERT_TRUE(refs->Matches(skill, "冰", 10, &found).ok());
  // Each choice carries the ID and the name as well as the key it puts in the box.
  EXPECT_EQ(found.at(0).id, "2002");
  EXPECT_EQ(found.at(0).name, "冰封术");
}

TEST_F(FolderReferencesTest, ReadsAnotherTableAgainOnlyWhenItsFileChanged) {
  std::unique_ptr<FolderReferences> refs = Load();
  ASSERT_NE(refs, nullptr);
  const size_t skill = FieldOf(Table("NpcBase"), "技能");
  // reads() counts whole-table reads: the miss for 2004 and the hit for 2001 share the one read.
  std::vector<ReferredRecord> found;
  ASSERT_TRUE(refs->Resolve(skill, "2004", &found).ok());
  EXPECT_FALSE(found.at(0).found);
  ASSERT_TRUE(refs->Resolve(skill, "2001", &found).ok());
  EXPECT_EQ(refs->reads(), 1);
  // Another program adds the record: its length changes, so it is read again.
  Write("SkillBase", {{{"技能ID", "2001"}, {"技能名称", "火焰术"}},
                      {{"技能ID", "2004"}, {"技能名称", "新技能"}}});
  ASSERT_TRUE(refs->Resolve(skill, "2004", &found).ok());
  EXPECT_EQ(refs->reads(), 2);
  ASSERT_TRUE(found.at(0).found);
  EXPECT_EQ(found[0].name, "新技能");
}

// The grid asks for the names of every cell on screen: once the referred
// tables are current, each answer is a lookup in what was read, the same
// answer Resolve gives, with nothing asked of the system.
TEST_F(FolderReferencesTest, ResolveReadAnswersFromWhatWasReadAlone) {
  // Nothing is armed yet, so Load and the Refresh calls below succeed through this env.
  FaultyEnv env;
  std::unique_ptr<FolderReferences> refs = Load(&env);
  ASSERT_NE(refs, nullptr);
  const TableSchema& npc = Table("NpcBase");
  const size_t skill = FieldOf(npc, "技能");
  const size_t items = FieldOf(npc, "携带物品");
  std::vector<ReferredRecord> found;
  // ResolveRead answers only from what was read; it returns false when the table has not been
  // read, rather than reading it.
  EXPECT_FALSE(refs->ResolveRead(skill, "2001", &found));  // nothing read yet
  ASSERT_TRUE(refs->Refresh(skill).ok());
  ASSERT_TRUE(refs->Refresh(items).ok());
  ASSERT_TRUE(refs->Refresh(FieldOf(npc, "类型")).ok());  // no reference: nothing to read
  // Two tables are referred to, so there are two reads; the enum field needs none.
  EXPECT_EQ(refs->reads(), 2);
  const std::vector<std::pair<size_t, const char*>> asked = {
      {skill, "2002"}, {skill, "$7D1"}, {skill, "9999"},
      {skill, "0"},    {skill, "火"},   {items, "铁盾, 金冠,木剑"},
      {items, " , "}};
  // The answers that Resolve gives are kept as the expected answers for the lookups below.
  std::vector<std::vector<ReferredRecord>> expected;
  for (const auto& [field, text] : asked) {
    ASSERT_TRUE(refs->Resolve(field, text, &found).ok());
    expected.push_back(found);
  }
  // With opening files and listing the folder set to fail, any system call a lookup made would
  // show in struck() or in the KindOf count checked after.
  env.Arm(Fault{FileCall::Open, 1, false, Status::Failure(StatusCode::kIoError), true});
  env.Also(Fault{FileCall::ListFolder, 1, false, Status::Failure(StatusCode::kIoError), true});
  for (size_t i = 0; i < asked.size(); ++i) {
    ASSERT_TRUE(refs->ResolveRead(asked[i].first, asked[i].second, &found)) << asked[i].second;
    ASSERT_EQ(found.size(), expected[i].size()) << asked[i].second;
    for (size_t w = 0; w < found.size(); ++w) {
      EXPECT_EQ(found[w].word, expected[i][w].word);
      EXPECT_EQ(found[w].found, expected[i][w].found) << found[w].word;
      EXPECT_EQ(found[w].row, expected[i][w].row) << found[w].word;
      EXPECT_EQ(found[w].name, expected[i][w].name) << found[w].word;
    }
  }
  EXPECT_FALSE(env.struck());
  EXPECT_EQ(env.calls(FileCall::KindOf), 0);
  env.Disarm();
  // A changed file is read again by the next Refresh, not by a lookup.
  Write("SkillBase", {{{"技能ID", "9999"}, {"技能名称", "新技能"}}});
  // The rewritten file is not seen yet: 9999 stays unfound until Refresh reads the table again.
  ASSERT_TRUE(refs->ResolveRead(skill, "9999", &found));
  EXPECT_FALSE(found.at(0).found);
  ASSERT_TRUE(refs->Refresh(skill).ok());
  EXPECT_EQ(refs->reads(), 3);
  ASSERT_TRUE(refs->ResolveRead(skill, "9999", &found));
  EXPECT_EQ(found.at(0).name, "新技能");
}

// NeedsReading says whether a referred table must be read and how many bytes that is: here four
// bytes ahead of SkillBase's three records.
TEST_F(FolderReferencesTest, ATableReadAsideAnswersOnceKept) {
  std::unique_ptr<FolderReferences> refs = Load();
  ASSERT_NE(refs, nullptr);
  const size_t skill = FieldOf(Table("NpcBase"), "技能");
  bool needed = false;
  uint64_t bytes = 0;
  ASSERT_TRUE(refs->NeedsReading(skill, &needed, &bytes).ok());
  EXPECT_TRUE(needed);
  EXPECT_EQ(bytes, 4 + 3 * Table("SkillBase").recordSize);
  // A reading stopped part way is not kept.
  std::unique_ptr<FolderReferences::Reading> reading;
  // StartReading hands over a reading that Run carries out. Run calls the progress function with
  // records done and total, and stops when it returns false. Keep then takes the reading back.
  ASSERT_TRUE(refs->StartReading(skill, &reading).ok());
  ASSERT_NE(reading, nullptr);
  EXPECT_FALSE(reading->Run([](int64_t, int64_t) { return false; }).ok());
  refs->Keep(std::move(reading));
  ASSERT_TRUE(refs->NeedsReading(skill, &needed, &bytes).ok());
  EXPECT_TRUE(needed);
  // One run through is, and answers without reading again.
  ASSERT_TRUE(refs->StartReading(skill, &reading).ok());
  int64_t lastDone = 0;
  ASSERT_TRUE(reading
                  ->Run([&](int64_t done, int64_t total) {
                    EXPECT_EQ(total, 3);
                    lastDone = done;
                    return true;
                  })
                  .ok());
  EXPECT_EQ(lastDone, 3);
  refs->Keep(std::move(reading));
  ASSERT_TRUE(refs->NeedsReading(skill, &needed, &bytes).ok());
  EXPECT_FALSE(needed);
  // When nothing needs reading StartReading gives null, so a caller must check before running it.
  ASSERT_TRUE(refs->StartReading(skill, &reading).ok());
  EXPECT_EQ(reading, nullptr);
  std::vector<ReferredRecord> found;
  ASSERT_TRUE(refs->Resolve(skill, "2002", &found).ok());
  EXPECT_EQ(found.at(0).name, "冰封术");
  // The stopped run did not count: reads() is 1, for the one run that finished.
  EXPECT_EQ(refs->reads(), 1);
}

// The failure carries the referred table's path, not NpcBase's, and found stays empty.
TEST_F(FolderReferencesTest, AMissingReferredTableFailsNamingItsFile) {
  std::filesystem::remove(PathFromUtf8(dir_.File("SkillBase.tbl")));
  std::unique_ptr<FolderReferences> refs = Load();
  ASSERT_NE(refs, nullptr);
  std::vector<ReferredRecord> found;
  Status s = refs->Resolve(FieldOf(Table("NpcBase"), "技能"), "2001", &found);
  EXPECT_EQ(s.code(), StatusCode::kNotFound);
  EXPECT_EQ(FileNameOf(s.path()), "SkillBase.tbl");
  EXPECT_TRUE(found.empty());
}

TEST_F(FolderReferencesTest, AFailingReadIsReportedAndNothingKept) {
  FaultyEnv env;
  std::unique_ptr<FolderReferences> refs = Load(&env);
  ASSERT_NE(refs, nullptr);
  // The armed fault fails a ReadAt with kIoError and a reason text, and Resolve passes that code
  // on.
  env.Arm(Fault{FileCall::ReadAt, 1, false, Status::Failure(StatusCode::kIoError, "坏道")});
  const size_t skill = FieldOf(Table("NpcBase"), "技能");
  std::vector<ReferredRecord> found;
  Status s = refs->Resolve(skill, "2001", &found);
  EXPECT_EQ(s.code(), StatusCode::kIoError);
  // The next question reads it again rather than answering from a part.
  ASSERT_TRUE(refs->Resolve(skill, "2001", &found).ok());
  EXPECT_TRUE(found.at(0).found);
}

// FindReferrers visits the folder's tables whose rules refer to the record's table and reports
// each record and field that holds its ID. 野狼 (row 1) is reported for "使用技能" only, since its "技能"
// is 9999.
TEST_F(FolderReferencesTest, FindsEveryReferrerAcrossTheFolder) {
  const TableSchema& skills = Table("SkillBase");
  const Bytes fire = Record(skills, {{"技能ID", "2001"}, {"技能名称", "火焰术"}});
  Rules rules = Load()->rules();
  std::vector<std::string> seen;
  // Both start at -1, so the checks below show that the progress function was called.
  int64_t lastDone = -1;
  int64_t lastTotal = -1;
  Status s = FindReferrers(
      Env::Default(), Utf8FromPath(dir_.path()), rules, skills, fire.data(),
      [&](int64_t done, int64_t total) {
        lastDone = done;
        lastTotal = total;
        return true;
      },
      [&](const Referrer& r) {
        seen.push_back(r.file + " " + std::to_string(r.row) + " " + r.id + " " + r.name + " " +
                       r.field + " " + r.value);
      });
  ASSERT_TRUE(s.ok()) << Describe(s);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "NpcBase.tbl 0 1 村长 技能 2001",
                      "NpcBase.tbl 1 2 野狼 使用技能 2001",
                      "SkillLevelBase.tbl 0 2001 火焰术1 技能ID 2001",
                      "SkillLevelBase.tbl 2 2001 火焰术2 技能ID 2001",
                  }));
  EXPECT_EQ(lastTotal, 6);  // NpcBase's and SkillLevelBase's records
  EXPECT_EQ(lastDone, 6);
}

// For the list field a referrer is found by name: rows 0 and 2 list 铁盾, and row 1 lists nothing.
TEST_F(FolderReferencesTest, FindsReferrersByNameInLists) {
  const TableSchema& objects = Table("ObjectBase");
  const Bytes shield = Record(objects, {{"编号", "2"}, {"名称", "铁盾"}});
  std::vector<int64_t> rows;
  Status s = FindReferrers(
      Env::Default(), Utf8FromPath(dir_.path()), Load()->rules(), objects, shield.data(),
      [](int64_t, int64_t) { return true; }, [&](const Referrer& r) { rows.push_back(r.row); });
  ASSERT_TRUE(s.ok()) << Describe(s);
  EXPECT_EQ(rows, (std::vector<int64_t>{0, 2}));
}

TEST_F(FolderReferencesTest, StoppedSearchEndsAtOnce) {
  const TableSchema& skills = Table("SkillBase");
  const Bytes fire = Record(skills, {{"技能ID", "2001"}});
  int reported = 0;
  int asked = 0;
  // The progress function returns true only on its first call (asked becomes 1, then 2), so the
  // search stops at the second call.
  Status s = FindReferrers(
      Env::Default(), Utf8FromPath(dir_.path()), Load()->rules(), skills, fire.data(),
      [&](int64_t, int64_t) { return ++asked < 2; }, [&](const Referrer&) { ++reported; });
  // A stopped search still returns ok.
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(asked, 2);     // at the start, then after the first table's block
  EXPECT_EQ(reported, 2);  // NpcBase's two, SkillLevelBase not read
}

// With no path given, the rules file is looked for under its standard name beside the table. A
// given path comes back unchanged. With no file beside the table the result is empty and the
// status is still ok.
TEST_F(FolderReferencesTest, RulesFileBesideTheTableOrGiven) {
  std::string found;
  ASSERT_TRUE(FindRulesFile(Env::Default(), dir_.File("NpcBase.tbl"), "", &found).ok());
  EXPECT_TRUE(std::filesystem::equivalent(PathFromUtf8(found), dir_.path() / kRulesFileName));
  ASSERT_TRUE(FindRulesFile(Env::Default(), dir_.File("NpcBase.tbl"), "/x/r.json", &found).ok());
  EXPECT_EQ(found, "/x/r.json");
  std::filesystem::remove(PathFromUtf8(dir_.File(kRulesFileName)));
  ASSERT_TRUE(FindRulesFile(Env::Default(), dir_.File("NpcBase.tbl"), "", &found).ok());
  EXPECT_EQ(found, "");
}

// This ref names a table the catalogue lacks. Load still returns ok, and the fault carries the
// code, the JSON pointer of the bad ref, the rules-file step and the file's path. No
// FolderReferences is made. A rules file that does not exist fails Load itself instead.
TEST_F(FolderReferencesTest, AFaultyRulesFileIsAFaultNotAFailure) {
  WriteText(kRulesFileName, R"({"tables": {"NpcBase": {"fields": {"技能": {"ref": "Skills"}}}}})");
  std::unique_ptr<FolderReferences> refs;
  Status fault;
  Status s = FolderReferences::Load(Env::Default(), dir_.File("NpcBase.tbl"), Table("NpcBase"),
                                    dir_.File(kRulesFileName), &refs, &fault);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(fault.code(), StatusCode::kRulesUnknownTable);
  EXPECT_EQ(fault.fact(0), "/tables/NpcBase/fields/技能/ref");
  EXPECT_EQ(fault.step(), StatusStep::kRulesFile);
  EXPECT_EQ(fault.path(), dir_.File(kRulesFileName));
  EXPECT_EQ(refs, nullptr);
  s = FolderReferences::Load(Env::Default(), dir_.File("NpcBase.tbl"), Table("NpcBase"),
                             dir_.File("none.json"), &refs, &fault);
  EXPECT_EQ(s.code(), StatusCode::kNotFound);
}

// The four flags and the names that CheckBoxRules is expected to report for one box.
struct ValueRuleCase {
  const char* name;
  const char* field;
  const char* text;
  bool empty, outOfRange, notInEnum, unknownFlags;
  std::string enumName;
  std::vector<std::string> flagNames;
};

class ValueRuleTest : public ::testing::TestWithParam<ValueRuleCase> {};

// A box's value against its rules, as save would store it.
TEST_P(ValueRuleTest, ChecksTheStoredValue) {
  const ValueRuleCase& c = GetParam();
  Rules rules;
  // ParseRules resolves table names through the lambda, which gives null for a name the catalogue
  // lacks.
  Status fault = ParseRules(R"({"tables": {"NpcBase": {"fields": {
      "类型": {"enum": {"0": "普通", "1": "精英"}},
      "等级": {"min": 1, "max": 200, "required": true},
      "名称": {"required": true},
      "二进制标志1": {"flags": {"0": "可交易", "31": "绑定"}}}}}})",
                            [](std::string_view t) -> SchemaPtr {
                              const TableSchema* s = FindTable(t);
                              return s ? BorrowSchema(*s) : nullptr;
                            },
                            &rules);
  ASSERT_TRUE(fault.ok()) << fault.fact(0);
  const TableSchema& npc = Table("NpcBase");
  const size_t field = FieldOf(npc, c.field);
  const FieldRule* rule = nullptr;
  // The loop keeps the last rule whose field index matches.
  for (const FieldRule& r : rules.For("NpcBase")->fields) {
    if (r.field == field) rule = &r;
  }
  ASSERT_NE(rule, nullptr);
  // CheckBoxRules takes the field's spec, its rule and the box text.
  const BoxRules got = CheckBoxRules(npc.fields[field], *rule, c.text);
  EXPECT_EQ(got.empty, c.empty);
  EXPECT_EQ(got.outOfRange, c.outOfRange);
  EXPECT_EQ(got.notInEnum, c.notInEnum);
  EXPECT_EQ(got.unknownFlags, c.unknownFlags);
  EXPECT_EQ(got.enumName, c.enumName);
  EXPECT_EQ(got.flagNames, c.flagNames);
}

// "$0" is hex for 0. A 0 in a required number counts as empty. "八" raises no flag because it is
// not a number. -2147483647 is stored as 0x80000001, which sets bits 0 and 31, both named. "3"
// sets bits 0 and 1, and bit 1 has no name, so unknownFlags is set and only 可交易 is named.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ValueRuleTest,
    ::testing::Values(
        ValueRuleCase{"enum_named", "类型", "1", false, false, false, false, "精英", {}},
        ValueRuleCase{"enum_by_hex", "类型", "$0", false, false, false, false, "普通", {}},
        ValueRuleCase{"enum_unnamed", "类型", "5", false, false, true, false, "", {}},
        ValueRuleCase{"in_range", "等级", "200", false, false, false, false, "", {}},
        ValueRuleCase{"above_max", "等级", "201", false, true, false, false, "", {}},
        ValueRuleCase{"required_zero", "等级", "0", true, false, false, false, "", {}},
        ValueRuleCase{"required_text_empty", "名称", "", true, false, false, false, "", {}},
        ValueRuleCase{"no_number_is_the_box_checks_to_tell",
                      "等级",
                      "八",
                      false,
                      false,
                      false,
                      false,
                      "",
                      {}},
        ValueRuleCase{"flags_named",
                      "二进制标志1",
                      "-2147483647",
                      false,
                      false,
                      false,
                      false,
                      "",
                      {"可交易", "绑定"}},
        ValueRuleCase{
            "flags_unnamed_bit", "二进制标志1", "3", false, false, false, true, "", {"可交易"}}),
    ByName());

}  // namespace
}  // namespace tbl::test
