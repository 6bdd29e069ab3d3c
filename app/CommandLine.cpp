/*
 * Turns the words after the program name into a CommandLine in two passes. The first pass runs
 * only up to "--" and returns at once for --help or --version, so those two never fail on other
 * words. The second pass fills the fields. Each valued option takes its value either from the next
 * word or from after "=", and a repeated one keeps its last value. Any fault goes through the fail
 * lambda, which replaces everything gathered so far with an Error line holding one message.
 * Cross-checks after the loop reject options that do not go together.
 */
#include "app/CommandLine.h"

namespace tbl::app {

namespace {

// A lone "-" has size 1, so it is not an option and falls through to FILE.
bool IsOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// Starts from a default CommandLine, so Help, Version and Error results drop any fields parsed
// before them.
CommandLine Only(CommandLine::Action action) {
  CommandLine line;
  line.action = action;
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  for (const std::string& word : args) {
    // Stops the scan so that a word such as "--help" after "--" is taken as FILE, not as a request
    // for help.
    if (word == "--") break;
    if (word == "--help" || word == "-h") return Only(CommandLine::Action::Help);
    if (word == "--version") return Only(CommandLine::Action::Version);
  }

  CommandLine line;
  // Overwrites `line`, not just its error, so a caller never sees half-parsed fields beside
  // Action::Error.
  auto fail = [&line](std::string error) {
    line = Only(CommandLine::Action::Error);
    line.error = std::move(error);
    return line;
  };
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (word == "--table" || word.starts_with("--table="))) {
      std::string name;
      if (word == "--table") {
        // `i + 1 == args.size()` means the option is the last word; this is checked before
        // `args[++i]` so the read stays in range.
        if (i + 1 == args.size()) return fail("--table 后面缺少表名");
        name = args[++i];
      } else {
        // "--table=NpcBase" gives substr(8) = "NpcBase", and "--table=" gives an empty name, which
        // the next line rejects.
        name = word.substr(std::string("--table=").size());
      }
      if (name.empty()) return fail("--table 后面缺少表名");
      line.table = name;
    } else if (!optionsEnded && (word == "--layout" || word.starts_with("--layout="))) {
      std::string path;
      if (word == "--layout") {
        if (i + 1 == args.size()) return fail("--layout 后面缺少布局文件");
        path = args[++i];
      } else {
        path = word.substr(std::string("--layout=").size());
      }
      if (path.empty()) return fail("--layout 后面缺少布局文件");
      line.layout = path;
    } else if (!optionsEnded && (word == "--rules" || word.starts_with("--rules="))) {
      std::string path;
      if (word == "--rules") {
        if (i + 1 == args.size()) return fail("--rules 后面缺少规则文件");
        path = args[++i];
      } else {
        path = word.substr(std::string("--rules=").size());
      }
      if (path.empty()) return fail("--rules 后面缺少规则文件");
      line.rules = path;
    } else if (!optionsEnded && word == "--diff") {
      // The two following words are taken as OLD and NEW even if they start with a dash. With args
      // {"--diff", "a"} and i = 0, i + 2 = 2 >= 2, so the line fails.
      if (i + 2 >= args.size() || args[i + 1].empty() || args[i + 2].empty()) {
        return fail("--diff 后面要有两个文件：OLD NEW");
      }
      line.diffOld = args[++i];
      line.diffNew = args[++i];
    } else if (!optionsEnded && word == "--merge") {
      if (i + 3 >= args.size() || args[i + 1].empty() || args[i + 2].empty() ||
          args[i + 3].empty()) {
        return fail("--merge 后面要有三个文件：BASE OURS THEIRS");
      }
      line.merge = {args[i + 1], args[i + 2], args[i + 3]};
      // Together with the loop's ++i, this moves past BASE, OURS and THEIRS.
      i += 3;
    } else if (!optionsEnded && (word == "-o" || word == "--output")) {
      if (i + 1 == args.size() || args[i + 1].empty()) return fail(word + " 后面缺少文件");
      line.mergeOut = args[++i];
    } else if (!optionsEnded && word == "--read-only") {
      line.readOnly = true;
    } else if (!optionsEnded && IsOption(word)) {
      return fail("未知的选项：" + word);
    } else if (line.file.empty()) {
      // Stored before the empty check, but fail then discards it together with the rest.
      line.file = word;
      if (word.empty()) return fail("文件名不能为空");
    } else {
      return fail("只能给出一个文件，多出的是：" + word);
    }
  }
  // These checks run after the loop, so the order of words does not matter. For example, "--layout
  // L" without a FILE fails here wherever it stood.
  if (!line.layout.empty() && line.file.empty()) return fail("--layout 需要同时给出表文件 FILE");
  if (!line.rules.empty() && line.file.empty()) return fail("--rules 需要同时给出表文件 FILE");
  if (!line.diffOld.empty() && !line.file.empty()) {
    return fail("--diff 不能与 FILE 同用，多出的是：" + line.file);
  }
  if (!line.merge.empty() && (!line.file.empty() || !line.diffOld.empty())) {
    return fail("--merge 不能与 FILE 或 --diff 同用");
  }
  // "-o" without --merge is refused even when its value was well formed.
  if (!line.mergeOut.empty() && line.merge.empty()) return fail("-o 只用于 --merge");
  return line;
}

// A single fixed UTF-8 string that ends in a line break. It documents exit status 2 for usage
// errors, which the caller has to produce for Action::Error.
std::string HelpText() {
  return "tbledit：游戏数据表（.tbl）编辑器。\n"
         "用法: tbledit [FILE] [--table NAME] [--layout LAYOUT] [--rules RULES] [--read-only]\n"
         "      tbledit --diff OLD NEW [--table NAME]\n"
         "      tbledit --merge BASE OURS THEIRS [-o OUT] [--table NAME]\n"
         "\n"
         "不给 FILE 时显示主窗口，每张表一个按钮；给出 FILE 时直接打开它的编辑窗口，\n"
         "窗口关闭即退出；打不开时说明原因，然后显示主窗口。\n"
         "--diff 打开比较窗口：列出 NEW 比 OLD 新增、删除和修改的记录，\n"
         "选中一条即逐个字段对照旧值与新值。只读，不改动两个文件。\n"
         "--merge 打开合并窗口：合并 OURS 和 THEIRS 对 BASE 的改动，先列出冲突，\n"
         "逐处对照三个值，取其一或输入新值；每处都选择后“保存合并结果”写入 OUT（默认 OURS）。\n"
         "\n"
         "参数:\n"
         "  FILE              要打开的表文件（.tbl）\n"
         "\n"
         "选项:\n"
         "  --table NAME      表名或文件名（如 NpcBase），文件名认不出表时给出\n"
         "  --layout LAYOUT   按布局文件（JSON，见 tbltool schema --json）打开 FILE；\n"
         "                    不给时，不是内置的表按用户布局目录\n"
         "                    （~/.config/tbledit/layouts）中的 NAME.layout.json 打开\n"
         "  --rules RULES     按这个规则文件显示引用的名称、检查取值；不给时用\n"
         "                    FILE 所在文件夹中的 tbledit.rules.json（如果有）\n"
         "  --read-only       以只读方式打开，不改动文件\n"
         "  --diff OLD NEW    比较同一个表的两个版本\n"
         "  --merge BASE OURS THEIRS\n"
         "                    合并同一个表的两份改动\n"
         "  -o,--output OUT   合并结果写入的文件（只用于 --merge）\n"
         "  -h,--help         显示帮助并退出\n"
         "  --version         显示版本并退出\n"
         "\n"
         "退出状态：0 正常结束；2 用法错误。\n"
         "\n"
         "示例：\n"
         "  tbledit --diff 测试服/NpcBase.tbl 正式服/NpcBase.tbl\n"
         "命令行工具见 tbltool --help。\n";
}

// TBLEDIT_VERSION is a string literal supplied by the build and joined here after the program
// name.
std::string VersionText() { return std::string("tbledit ") + TBLEDIT_VERSION + "\n"; }

}  // namespace tbl::app
