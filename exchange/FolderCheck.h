// A check of a whole folder of tables: every table the folder holds that a
// layout is known for (built-in, or NAME.layout.json beside it), each as
// `tbltool check` checks one table, then every rule of the folder's rules
// file (exchange/RulesFile.h): references that name no record, values
// outside their range or enum, flags without a name, empty required
// fields. One table's fault does not stop the others. Tables are read as a
// reader, one at a time, each once where it can be: its rules are checked
// in the same read as its own problems, and the values other tables refer
// to in it are gathered then too (a table referred to before its own turn
// is read for them on its own). A referred-to field's values are held as
// runs of consecutive numbers, or one by one, so memory grows with the
// values referred to, not with the records read. A table's problems come
// in file order, its repeated IDs after them; a reference to a record
// further down its own table that names none is reported after those.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exchange/RulesFile.h"
#include "exchange/TableCheck.h"
#include "tablefile/Env.h"
#include "tablefile/Status.h"

namespace tbl {

struct FolderProblem {
  enum class Kind {
    kTable,         // what `check` finds in one table: see `table`
    kBrokenRef,     // `value` in `field` names no record of `target`
    kOutOfRange,    // `value` is below the rule's min or above its max
    kNotInEnum,     // `value` is none of the enum's values
    kUnknownFlags,  // `value` sets bits the flags do not name
    kRequired,      // `field` is 0 or empty though required
    kUnreadable,    // the table could not be read: `status`
    kUnknownTable,  // no layout is known for the file; it was passed over
  };
  Kind kind = Kind::kTable;
  std::string file;    // the table file's name within the folder
  TableProblem table;  // kTable
  int64_t row = -1;
  std::string id;                  // the record's ID as its box shows it
  std::string field;               // the field's name
  std::string value;               // the value as its box shows it (one word of a list)
  std::string target;              // kBrokenRef: "SkillBase" or "ObjectBase.名称"
  std::optional<long double> min;  // kOutOfRange: the rule's bounds, absent where open
  std::optional<long double> max;
  std::vector<std::pair<int64_t, std::string>> names;  // kNotInEnum: the enum, by value
  Status status;                                       // kUnreadable
};

struct FolderSummary {
  int64_t tables = 0;    // tables checked
  int64_t records = 0;   // their records
  int64_t problems = 0;  // problems reported (passed-over files not counted)
};

// Checks the tables in `folder` against `rules` (may be empty). Fails only
// when the folder cannot be listed.
Status CheckFolder(Env* env, const std::string& folder, const Rules& rules,
                   const std::function<void(const FolderProblem&)>& report, FolderSummary* summary);

}  // namespace tbl
