/*
 * Registers the FILE, --table, INDEX and --layout arguments and turns them into a table layout.
 * The --layout value is kept in a function-local static that AddLayoutOption clears and the parser
 * fills. LookUpTable reads it later, so the option must be registered and parsed before any
 * lookup. LookUpTable resolves the table first and only then, when asked, checks the file, giving
 * either fault as kWrongUsage; TableOf prints that fault.
 */
#include "cli/FileArgs.h"

#include "cli/Arguments.h"
#include "cli/ExitStatus.h"
#include "words/Reasons.h"

namespace tbl::cli {

void AddFileArgs(CLI::App* sub, FileArgs* args) {
  sub->add_option("FILE", args->file, "表文件（.tbl）")->required()->type_name("");
  sub->add_option("--table", args->table, "表名或文件名（如 NpcBase），文件名认不出表时必须给出")
      ->type_name("NAME");
}

namespace {

std::string& LayoutPath() {
  static std::string path;
  return path;
}

}  // namespace

void AddLayoutOption(CLI::App& app) {
  LayoutPath().clear();
  app.add_option("--layout", LayoutPath(),
                 "布局文件（JSON，形如 schema --json 的输出）：文件命令按它读写表，"
                 "内置的表也以它为准")
      ->type_name("FILE");
}

const std::string& LayoutOption() { return LayoutPath(); }

Status LookUpTable(Env* env, const FileArgs& args, bool mustExist, SchemaPtr* schema) {
  SchemaPtr found;
  if (Status resolved = ResolveTable(env, args.file, args.table, LayoutPath(), &found);
      !resolved.ok()) {
    return WrongUsage(Describe(resolved));
  }
  if (mustExist) {
    if (Status exists = CheckExistingFile(env, args.file); !exists.ok()) {
      return WrongUsage(Describe(exists));
    }
  }
  *schema = std::move(found);
  return Status::Ok();
}

SchemaPtr TableOf(Env* env, const FileArgs& args, bool mustExist) {
  SchemaPtr schema;
  if (Status found = LookUpTable(env, args, mustExist, &schema); !found.ok()) {
    // This prints the detail line alone, as ExitStatusOf does for a wrong usage.
    UsageError(found.detail());
    return nullptr;
  }
  return schema;
}

void AddIndexArg(CLI::App* sub, std::string* index) {
  sub->add_option("INDEX", *index, "记录的序号：list 输出的第一列，从 0 开始")
      ->required()
      ->type_name("");
}

}  // namespace tbl::cli
