// Checks over all 26 schemas for what transcribing the layouts can get
// wrong: gaps, overlaps, widths, names, order and the list columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "schemas/Catalogue.h"

namespace tbl {
namespace {

// The main window's buttons in order, with the record size of each table:
// an independent source for what the schema units spell out field by field.
struct CatalogueRow {
  // Compared with the schema's own fileName and with its name plus ".tbl", so each entry must be
  // exactly the table's name followed by ".tbl"; the rows are in ascending byte order of this
  // field, which the sort check in the first test also demands of the catalogue.
  const char* fileName;
  // Compared only with the schema's unit string; it does not always follow from the file name
  // (ZhuanExperienceBase.tbl has UnitZhuanExper), so each one is spelled out rather than derived.
  const char* unit;
  // The first test matches this against the schema's recordSize, and the tiling test separately
  // requires the fields to end at that size, so a field-by-field slip shows up as a mismatch
  // against this number.
  uint32_t recordSize;
};

// Row i must be the catalogue's entry i, and a failure names it "Button" plus i + 1; the 26 rows
// also fix how many tables the catalogue must hold.
constexpr CatalogueRow kButtons[] = {
    {"BlueObjectBase.tbl", "UnitBlue", 2568},
    {"CharacterStateBase.tbl", "UnitCharacter", 572},
    {"Civilian.tbl", "UnitCivilian", 40},
    {"CountryMaterial.tbl", "UnitCountry", 16},
    {"DropGoldObjectBase.tbl", "UnitDropGold", 2568},
    {"ExperienceBase.tbl", "UnitExperience", 16},
    {"FiveSetBase.tbl", "UnitFiveSet", 84},
    {"GoldObjectBase.tbl", "UnitGoldObject", 2568},
    {"HairColour.tbl", "UnitHairColour", 44},
    {"HairStyle.tbl", "UnitHairStyle", 52},
    {"HeadListBase.tbl", "UnitHeadList", 32},
    {"HolyObjectBase.tbl", "UnitHolyObject", 292},
    {"HonorBase.tbl", "UnitHonor", 8},
    {"Knight.tbl", "UnitKnight", 40},
    {"NpcBase.tbl", "UnitNpcBase", 7404},
    {"ObjectBase.tbl", "UnitObject", 2352},
    {"ObjectUp.tbl", "UnitObjectUp", 8},
    {"PetBase.tbl", "UnitPetBase", 68},
    {"SetObjectBase.tbl", "UnitSetObject", 232},
    {"SkillBase.tbl", "UnitSkillBase", 1268},
    {"SkillLevelBase.tbl", "UnitSkillLevel", 688},
    {"SoulStoneBase.tbl", "UnitSoulStone", 604},
    {"UpgradeObjectBase.tbl", "UnitUpgrade", 116},
    {"WorkSkillBase.tbl", "UnitWorkSkill", 396},
    {"ZhuanExperienceBase.tbl", "UnitZhuanExper", 12},
    {"ZhuanGoldObjectBase.tbl", "UnitZhuanGold", 2568},
};

// Only the kinds a table record can hold pass here; any other kind fails whatever its width, so a
// schema using one fails the tiling test.
bool WidthFitsKind(uint32_t width, FieldKind kind) {
  switch (kind) {
    case FieldKind::Int32:
      return width == 4;
    case FieldKind::Int64:
      return width == 8;
    case FieldKind::Text:
      return width >= 2;  // at least one byte of text and its terminating zero
    default:
      return false;  // the other kinds are for layout files only
  }
}

TEST(CatalogueTest, FollowsTheButtonsWithTheirNamesAndRecordSizes) {
  const auto& tables = Catalogue();
  ASSERT_EQ(tables.size(), std::size(kButtons));
  std::set<std::string> names, fileNames;
  for (size_t i = 0; i < tables.size(); ++i) {
    const TableSchema& t = *tables[i];
    SCOPED_TRACE("Button" + std::to_string(i + 1) + " " + t.name);
    EXPECT_EQ(t.fileName, kButtons[i].fileName);
    EXPECT_EQ(t.unit, kButtons[i].unit);
    EXPECT_EQ(t.recordSize, kButtons[i].recordSize);
    // Three names derive from the table name: for HonorBase they are "HonorBase.tbl", "THonorBase"
    // and "HonorBase".
    EXPECT_EQ(t.fileName, t.name + ".tbl");
    EXPECT_EQ(t.editorClass, "T" + t.name);
    EXPECT_EQ(t.formName, t.name);
    names.insert(t.name);
    fileNames.insert(t.fileName);
  }
  // A repeated name collapses in the set, leaving it smaller than the table count.
  EXPECT_EQ(names.size(), tables.size());
  EXPECT_EQ(fileNames.size(), tables.size());
  EXPECT_TRUE(std::ranges::is_sorted(tables, [](const TableSchema* a, const TableSchema* b) {
    return a->fileName < b->fileName;
  }));
}

TEST(CatalogueTest, FieldsAndFixedFieldsTileEachRecordInOrder) {
  struct Span {
    uint32_t offset, width;
    FieldKind kind;
    std::string what;
  };
  for (const TableSchema* t : Catalogue()) {
    SCOPED_TRACE(t->name);
    std::vector<Span> spans;
    // A field is reported by its control name; a fixed field has none, so it is reported as
    // "fixed".
    for (const FieldSpec& f : t->fields) spans.push_back({f.offset, f.width, f.kind, f.control});
    for (const FixedField& f : t->fixed) spans.push_back({f.offset, f.width, f.kind, "fixed"});

    // Select, add and save go through fields and fixed fields in record order.
    auto byOffset = [](const auto& a, const auto& b) { return a.offset < b.offset; };
    // Each list is checked in its own declared order before the two are merged, because the sort
    // below would hide a field declared out of order.
    EXPECT_TRUE(std::ranges::is_sorted(t->fields, byOffset));
    EXPECT_TRUE(std::ranges::is_sorted(t->fixed, byOffset));

    std::ranges::sort(spans, byOffset);
    // end is where the previous span stopped; spans 0+4 and 4+8 leave it at 12, so a next span at
    // 16 reports a gap and one at 10 an overlap.
    uint32_t end = 0;
    for (const Span& s : spans) {
      EXPECT_EQ(s.offset, end) << s.what << ": gap or overlap before it";
      EXPECT_TRUE(WidthFitsKind(s.width, s.kind)) << s.what << ": width " << s.width;
      end = s.offset + s.width;
    }
    // Bytes left uncovered after the last span fail here, since end must reach the record size.
    EXPECT_EQ(end, t->recordSize);
  }
}

TEST(CatalogueTest, ControlNamesAreUniqueAndMatchTheirKind) {
  for (const TableSchema* t : Catalogue()) {
    SCOPED_TRACE(t->name);
    // Seeded with the help memo so that no field or label control can reuse its name.
    std::set<std::string> controls = {t->helpMemo};
    EXPECT_TRUE(t->helpMemo == "Memo1" || t->helpMemo == "Memo2") << t->helpMemo;
    for (const FieldSpec& f : t->fields) {
      const std::string prefix = f.controlKind == ControlKind::Memo ? "Memo" : "Edit";
      EXPECT_TRUE(f.control.starts_with(prefix)) << f.control;
      // A label and its label control are either both set or both empty.
      EXPECT_EQ(f.label.empty(), f.labelControl.empty()) << f.control;
      EXPECT_TRUE(controls.insert(f.control).second) << f.control << " twice";
      if (!f.labelControl.empty()) {
        EXPECT_TRUE(f.labelControl.starts_with("Label")) << f.labelControl;
        EXPECT_TRUE(controls.insert(f.labelControl).second) << f.labelControl << " twice";
      }
    }
    EXPECT_GE(t->window.leftColumnFields, 1);
    EXPECT_LE(t->window.leftColumnFields, static_cast<int>(t->fields.size()));
  }
}

TEST(CatalogueTest, ListColumnsShowAFieldOfTheirOffsetAndKind) {
  for (const TableSchema* t : Catalogue()) {
    SCOPED_TRACE(t->name);
    EXPECT_EQ(t->columns[0].offset, 0u);
    EXPECT_EQ(t->columns[0].kind, FieldKind::Int32);
    EXPECT_EQ(t->columns[0].width, 60);
    EXPECT_EQ(t->columns[1].width, 100);
    for (const ListColumn& c : t->columns) {
      // Each list column must show an existing field with the same offset and kind.
      EXPECT_TRUE(std::ranges::any_of(t->fields, [&](const FieldSpec& f) {
        return f.offset == c.offset && f.kind == c.kind;
      })) << c.caption;
    }
  }
}

// Whole-string matching: a trailing space or a cut-short extension finds nothing, while a bare
// name without ".tbl" still matches.
TEST(CatalogueTest, FindTableMatchesNameOrFileNameIgnoringAsciiCase) {
  const struct {
    const char* query;
    const char* found;  // nullptr: no table
  } cases[] = {
      {"npcbase.tbl", "NpcBase"}, {"NpcBase", "NpcBase"},
      {"NPCBASE.TBL", "NpcBase"}, {"zhuangoldobjectbase", "ZhuanGoldObjectBase"},
      {"Unknown.tbl", nullptr},   {"", nullptr},
      {"NpcBase.tb", nullptr},    {"NpcBase.tbl ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const TableSchema* t = FindTable(c.query);
    if (c.found == nullptr) {
      EXPECT_EQ(t, nullptr);
    } else {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->name, c.found);
    }
  }
}

}  // namespace
}  // namespace tbl
