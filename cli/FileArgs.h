// The FILE argument and the --table option that every file command takes.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "schemas/TableSchema.h"
#include "tablefile/Env.h"

namespace tbl::cli {

struct FileArgs {
  std::string file;
  std::string table;
};

// Adds the FILE positional and the --table option to `sub`.
void AddFileArgs(CLI::App* sub, FileArgs* args);

// The table of args.file (see ResolveTable); with `mustExist`, the file must
// be there too (asked through `env`). On a usage problem prints it and returns nullptr.
const TableSchema* TableOf(Env* env, const FileArgs& args, bool mustExist);

// Adds the positional INDEX (a row of the list, from 0).
void AddIndexArg(CLI::App* sub, std::string* index);

}  // namespace tbl::cli
