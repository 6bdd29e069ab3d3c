/*
 * Collects the 26 built-in table schemas into one ordered list and looks a table up by name or
 * file name. Each entry points at the schema its own function returns, and the static vector is
 * built on the first call and reused afterwards. FindTable walks that list in order and returns
 * the first table that matches either name, comparing with only ASCII letters case-folded.
 */
#include "schemas/Catalogue.h"

#include <algorithm>

#include "schemas/UnitBlue.h"
#include "schemas/UnitCharacter.h"
#include "schemas/UnitCivilian.h"
#include "schemas/UnitCountry.h"
#include "schemas/UnitDropGold.h"
#include "schemas/UnitExperience.h"
#include "schemas/UnitFiveSet.h"
#include "schemas/UnitGoldObject.h"
#include "schemas/UnitHairColour.h"
#include "schemas/UnitHairStyle.h"
#include "schemas/UnitHeadList.h"
#include "schemas/UnitHolyObject.h"
#include "schemas/UnitHonor.h"
#include "schemas/UnitKnight.h"
#include "schemas/UnitNpcBase.h"
#include "schemas/UnitObject.h"
#include "schemas/UnitObjectUp.h"
#include "schemas/UnitPetBase.h"
#include "schemas/UnitSetObject.h"
#include "schemas/UnitSkillBase.h"
#include "schemas/UnitSkillLevel.h"
#include "schemas/UnitSoulStone.h"
#include "schemas/UnitUpgrade.h"
#include "schemas/UnitWorkSkill.h"
#include "schemas/UnitZhuanExper.h"
#include "schemas/UnitZhuanGold.h"

namespace tbl {

namespace {

// Folds only A to Z; bytes of multibyte characters pass through unchanged, so non-ASCII letters
// must match exactly.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // ranges::equal also compares lengths, so "NpcBase" does not match "NpcBase.tbl", while
  // "npcbase.TBL" does match "NpcBase.tbl".
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace

// The position in this list is the button position: index 0 is Button1, so inserting an entry
// moves every later table to the next button.
const std::vector<const TableSchema*>& Catalogue() {
  // Button1 ... Button26: down the columns of the main window, alphabetical
  // by file name.
  static const std::vector<const TableSchema*> tables = {
      &BlueObjectBaseSchema(),       // Button1
      &CharacterStateBaseSchema(),   // Button2
      &CivilianSchema(),             // Button3
      &CountryMaterialSchema(),      // Button4
      &DropGoldObjectBaseSchema(),   // Button5
      &ExperienceBaseSchema(),       // Button6
      &FiveSetBaseSchema(),          // Button7
      &GoldObjectBaseSchema(),       // Button8
      &HairColourSchema(),           // Button9
      &HairStyleSchema(),            // Button10
      &HeadListBaseSchema(),         // Button11
      &HolyObjectBaseSchema(),       // Button12
      &HonorBaseSchema(),            // Button13
      &KnightSchema(),               // Button14
      &NpcBaseSchema(),              // Button15
      &ObjectBaseSchema(),           // Button16
      &ObjectUpSchema(),             // Button17
      &PetBaseSchema(),              // Button18
      &SetObjectBaseSchema(),        // Button19
      &SkillBaseSchema(),            // Button20
      &SkillLevelBaseSchema(),       // Button21
      &SoulStoneBaseSchema(),        // Button22
      &UpgradeObjectBaseSchema(),    // Button23
      &WorkSkillBaseSchema(),        // Button24
      &ZhuanExperienceBaseSchema(),  // Button25
      &ZhuanGoldObjectBaseSchema(),  // Button26
  };
  return tables;
}

const TableSchema* FindTable(std::string_view nameOrFileName) {
  for (const TableSchema* table : Catalogue()) {
    // A match on either name counts; if two tables share a name, the one earlier in catalogue
    // order is returned.
    if (EqualsIgnoringAsciiCase(table->name, nameOrFileName) ||
        EqualsIgnoringAsciiCase(table->fileName, nameOrFileName)) {
      return table;
    }
  }
  // Callers must handle nullptr for a name that no table has.
  return nullptr;
}

}  // namespace tbl
