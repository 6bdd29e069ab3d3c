// References found in the data itself, for a person to keep or strike: for
// every number field of a folder's tables that is not the table's ID, the
// share of its non-zero values that are IDs of each table of the folder;
// for every text field, the share of its words (split at "," when its texts
// hold one) that are names of each table (the list's second column). A
// field whose best share is at least kGuessCoverage, over at least
// kGuessDistinct distinct values, is proposed as a reference to that table
// (the one with fewer records when two share the best share).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tablefile/Env.h"
#include "tablefile/Status.h"

namespace tbl {

inline constexpr double kGuessCoverage = 0.95;
inline constexpr int64_t kGuessDistinct = 3;

struct GuessedRule {
  std::string table;      // the table holding the field
  std::string field;      // its name (label, or control)
  std::string ref;        // "SkillBase", or "ObjectBase.名称" for names
  std::string separator;  // "," for a text listing several
  double coverage = 0;    // the share of values found there
  int64_t distinct = 0;   // distinct non-zero values (or words)
};

// Reads every table the folder holds (as a reader, one at a time) and
// proposes references, in table and field order. Fails only when the folder
// cannot be listed or a table cannot be read.
Status GuessRules(Env* env, const std::string& folder, std::vector<GuessedRule>* rules);

}  // namespace tbl
