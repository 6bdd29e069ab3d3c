#include "cli/FileArgs.h"

#include "cli/Arguments.h"
#include "cli/ExitStatus.h"
#include "tablefile/Reasons.h"

namespace tbl::cli {

void AddFileArgs(CLI::App* sub, FileArgs* args) {
  sub->add_option("FILE", args->file, "表文件（.tbl）")->required()->type_name("");
  sub->add_option("--table", args->table, "表名或文件名（如 NpcBase），文件名认不出表时必须给出")
      ->type_name("NAME");
}

const TableSchema* TableOf(Env* env, const FileArgs& args, bool mustExist) {
  const TableSchema* schema = nullptr;
  if (Status resolved = ResolveTable(args.file, args.table, &schema); !resolved.ok()) {
    UsageError(Describe(resolved));
    return nullptr;
  }
  if (mustExist) {
    if (std::string missing = MissingFileError(env, args.file); !missing.empty()) {
      UsageError(missing);
      return nullptr;
    }
  }
  return schema;
}

void AddIndexArg(CLI::App* sub, std::string* index) {
  sub->add_option("INDEX", *index, "记录的序号：list 输出的第一列，从 0 开始")
      ->required()
      ->type_name("");
}

}  // namespace tbl::cli
