// Rules files: what the values of a folder of tables must be, beyond what
// each table's layout says. `tbledit.rules.json` beside the tables (or a
// file given with --rules) holds, per table and per field (by label or
// control):
//   {"tables": {
//     "NpcBase": {"fields": {
//       "技能": {"ref": "SkillBase"},                       the ID of a SkillBase record
//       "物品": {"ref": "ObjectBase.名称", "separator": ","},  names of ObjectBase records
//       "类型": {"enum": {"0": "普通", "1": "精英"}},
//       "标志": {"flags": {"0": "可交易", "3": "绑定"}},      bit number → name
//       "等级": {"min": 1, "max": 200, "required": true}}},
//     "SkillLevelBase": {"unique": false}}}
// A reference names another table, matched on its ID field (the list's
// first column), or "Table.字段" for another field; 0 (or an empty text)
// refers to nothing and is allowed. IDs are unique unless a table says
// "unique": false. "required" refuses 0 and the empty text. A rule carrying
// "guessed" (as `tbltool rules --guess` writes them) is read like any other.
//
// A rules file is refused when it is not JSON, has a key this shape does
// not know or a value of the wrong type, names a table or field that does
// not exist, gives an enum two names for one value, a flag a bit past the
// field's width, a range or enum to a field that holds no number, or makes
// references that lead round in a loop. The fault's code says what is
// wrong and its first fact is the JSON pointer of the fault, as
// tablefile/Status.h lists them; the edges word it in step kRulesFile with
// the file's name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/LayoutFile.h"
#include "schemas/TableSchema.h"
#include "tablefile/Env.h"
#include "tablefile/Status.h"

namespace tbl {

inline constexpr char kRulesFileName[] = "tbledit.rules.json";

struct FieldRule {
  size_t field = 0;                // into the table's fields
  std::string refTable;            // the table referred to; empty when none
  std::optional<size_t> refField;  // its field; none: its ID field
  std::string separator;           // a text field listing several references
  std::vector<std::pair<int64_t, std::string>> enumNames;  // by value, ascending
  std::vector<std::pair<int, std::string>> flagNames;      // by bit, ascending
  std::optional<long double> min;
  std::optional<long double> max;
  bool required = false;
};

struct TableRules {
  std::string table;
  SchemaPtr schema;
  bool unique = true;
  std::vector<FieldRule> fields;
};

struct Rules {
  std::vector<TableRules> tables;
  // The rules of `table`, or null.
  const TableRules* For(std::string_view table) const;
};

// The schema of a table by its name, or null (built-in tables, and what
// else the caller knows).
using SchemaLookup = std::function<SchemaPtr(std::string_view table)>;

// Reads rules from `json`. On a fault leaves *rules as it was.
Status ParseRules(std::string_view json, const SchemaLookup& lookup, Rules* rules);

// The built-in tables by name, then layouts "NAME.layout.json" in `folder`.
SchemaLookup FolderSchemaLookup(Env* env, const std::string& folder);

}  // namespace tbl
