// Commands on a folder of tables and its rules file (exchange/RulesFile.h).
#pragma once

#include <string>

#include "exchange/RulesFile.h"
#include "tablefile/Env.h"

namespace tbl::cli {

// Reads the rules for `folder`: the file `given`, else tbledit.rules.json
// in the folder when there is one (else no rules). Returns kExitDone, or
// prints the fault as a usage error and returns its exit status.
int LoadRules(Env* env, const std::string& folder, const std::string& given, Rules* rules);

// tbltool check DIR: prints every problem of every table in `folder`.
int RunCheckFolder(Env* env, const std::string& folder, const std::string& rulesFile, bool json);

}  // namespace tbl::cli
