/*
 * Builds the CLI11 app with Chinese labels and registers every subcommand. The chosen subcommand's
 * callback stores its action in one shared Runner. Parsing finishes first, so help, version and
 * usage errors return before any file is touched. Only then does the stored action run over `env`,
 * and an exception it throws becomes a failure line instead of ending the process.
 */
#include "cli/Tool.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FileArgs.h"
#include "cli/Output.h"
#include "cli/ParseErrors.h"
#include "cli/Utf8Text.h"

namespace tbl::cli {
namespace {

std::shared_ptr<CLI::Formatter> ChineseFormatter() {
  auto formatter = std::make_shared<CLI::Formatter>();
  formatter->label("Usage", "用法");
  formatter->label("OPTIONS", "选项");
  formatter->label("SUBCOMMAND", "子命令");
  formatter->label("SUBCOMMANDS", "子命令");
  formatter->label("Positionals", "参数");
  // The label is emptied so that no "REQUIRED" word is printed at all.
  formatter->label("REQUIRED", "");  // byte-counted padding would skew with CJK text
  formatter->label("Excludes", "不能与之同用");
  formatter->label("Needs", "需要");
  formatter->column_width(34);
  return formatter;
}

constexpr char kFooter[] =
    "\n"
    "表由文件名认出（不分大小写，如 npcbase.tbl 即 NpcBase），--table 可另行指定；\n"
    "不是内置的表时，用户布局目录（~/.config/tbledit/layouts）中的 NAME.layout.json\n"
    "自动用于 NAME.tbl；--layout FILE 则让所有文件命令按该布局文件读写表。\n"
    "字段用控件名（Edit3、Memo1）或标签（名称）指明。序号从 0 开始，即 list 的第一列。\n"
    "退出状态：0 完成；1 操作失败，文件不变（原因见标准错误），check 则是发现了问题，diff "
    "则是有差别；2 用法错误（diff：出了问题）；3 操作失败且没能复原，文件需要恢复"
    "（运行 tbltool recover FILE）。\n"
    "每个子命令都有 --help。\n"
    "\n"
    "示例：\n"
    "  tbltool list NpcBase.tbl\n"
    "  tbltool show NpcBase.tbl 3\n"
    "  tbltool set NpcBase.tbl 3 名称=新名字 Edit4=10\n"
    "  tbltool export NpcBase.tbl -o npc.csv\n"
    "  tbltool import NpcBase.tbl --from npc.csv\n"
    "  tbltool schema --all --out layouts\n"
    "  tbltool --layout My.layout.json list My.tbl\n"
    "  tbltool diff 旧/NpcBase.tbl 新/NpcBase.tbl --json > changes.json\n"
    "  tbltool patch NpcBase.tbl --from changes.json\n"
    "  tbltool recover NpcBase.tbl";

}  // namespace

int RunTool(int argc, char** argv, Env* env) {
  CLI::App app("tbltool：游戏数据表（.tbl）的命令行工具，与表编辑器共用同一套编辑规则。",
               "tbltool");
  // Options are written the same way on every system; a path such as
  // "/data/NpcBase.tbl" is never taken for a Windows-style "/option".
  app.allow_windows_style_options(false);
  app.formatter(ChineseFormatter());
  app.option_defaults()->group("选项");
  app.set_help_flag("-h,--help", "显示帮助并退出");
  app.set_version_flag("--version", std::string("tbltool ") + TBLTOOL_VERSION, "显示版本并退出");
  app.footer(kFooter);
  // Passed through ShowableText, so arguments that are not UTF-8, or that hold control bytes,
  // print as \xNN.
  app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
    return ShowableText("用法错误：" + ParseErrorLine(*failed, e) +
                        "（运行 “tbltool --help” 查看用法）\n");
  });

  AddLayoutOption(app);
  // Stays empty unless a subcommand's callback fires during parsing.
  Runner run;
  AddTablesCommand(app, &run);
  AddSchemaCommand(app, &run);
  AddListCommand(app, &run);
  AddShowCommand(app, &run);
  AddEditCommands(app, &run);
  AddExportCommand(app, &run);
  AddImportCommand(app, &run);
  AddCheckCommand(app, &run);
  AddDiffCommand(app, &run);
  AddPatchCommand(app, &run);
  AddBulkCommands(app, &run);
  AddRulesCommand(app, &run);
  AddMergeCommand(app, &run);
  AddVcsCommands(app, &run);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForVersion& e) {
    // The version text is printed through PrintResult, the same path commands use for standard
    // output.
    return PrintResult(std::string(e.what()) + "\n");
  } catch (const CLI::Success& e) {  // --help
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the failure message. Exit 2 is returned whatever app.exit returns.
    app.exit(e);
    return kExitUsage;
  }
  // Options alone, with no subcommand, leave `run` empty.
  if (!run) return UsageError("缺少子命令（运行 “tbltool --help” 查看全部子命令）");
  try {
    return run(env);
  } catch (const std::bad_alloc&) {
    return FailedLine("内存不足，操作没有完成");
  } catch (const std::exception& e) {
    return FailedLine(std::string("内部错误，操作没有完成：") + e.what());
  }
}

}  // namespace tbl::cli
