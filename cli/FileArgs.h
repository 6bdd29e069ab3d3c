// The FILE argument and the --table option that every file command takes,
// and tbltool's own --layout option that they all follow.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "exchange/LayoutFile.h"
#include "schemas/TableSchema.h"
#include "tablefile/Env.h"

namespace tbl::cli {

struct FileArgs {
  std::string file;
  std::string table;
};

// Adds the FILE positional and the --table option to `sub`.
void AddFileArgs(CLI::App* sub, FileArgs* args);

// Adds --layout FILE to tbltool itself, the layout file that every file
// command of this run then reads its table with, and forgets any given to
// an earlier run in the same process.
void AddLayoutOption(CLI::App& app);

// The --layout FILE given, or empty.
const std::string& LayoutOption();

// The table of args.file (see ResolveTable); with `mustExist`, the file must
// be there too (asked through `env`). Fails with kWrongUsage. The pointer
// keeps a layout read from a file alive.
Status LookUpTable(Env* env, const FileArgs& args, bool mustExist, SchemaPtr* schema);

// As LookUpTable; on a usage problem prints it and returns null.
SchemaPtr TableOf(Env* env, const FileArgs& args, bool mustExist);

// Adds the positional INDEX (a row of the list, from 0).
void AddIndexArg(CLI::App* sub, std::string* index);

}  // namespace tbl::cli
