/*
 * Shared subcommand setup: NewSubcommand gives each subcommand its group, help label and
 * exit-status footer. OnChosen stores the action in the Runner, which runs after parsing.
 */
#include <string>
#include <utility>

#include "cli/Commands.h"

namespace tbl::cli {

CLI::App* NewSubcommand(CLI::App& app, const std::string& name, const std::string& description) {
  CLI::App* sub = app.add_subcommand(name, description);
  sub->group("子命令");
  if (CLI::Option* help = sub->get_help_ptr()) help->group("选项");
  sub->footer(
      "\n退出状态：0 完成；1 操作失败，文件不变（原因见标准错误）；2 用法错误；"
      "3 操作失败且没能复原，文件需要恢复（运行 tbltool recover FILE）。");
  return sub;
}

void OnChosen(CLI::App* sub, Runner* run, Runner action) {
  sub->callback([run, action = std::move(action)] { *run = action; });
}

}  // namespace tbl::cli
