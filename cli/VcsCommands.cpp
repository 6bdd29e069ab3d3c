// Keeping tables under version control: tbltool textconv shows a table as
// text, one line per record, for a version-control system's diffs and
// logs; tbltool vcs-setup sets up a git working copy to use it, and
// tbltool merge as the merge driver of every .tbl file.
#include <memory>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FileArgs.h"
#include "cli/Output.h"
#include "editor/RecordBoxes.h"
#include "exchange/Formats.h"
#include "exchange/TableDiff.h"
#include "tablefile/FileSteps.h"
#include "tablefile/TableFile.h"
#include "words/Reasons.h"

namespace tbl::cli {
namespace {

struct TextconvOptions {
  FileArgs file;
};

struct SetupOptions {
  std::string dir = ".";
  std::string program = "tbltool";
};

// git hands a text conversion a copy named "XXXXXX_NpcBase.tbl": the name
// after the first "_" tells the table when the whole name does not.
SchemaPtr TextconvTable(Env* env, const FileArgs& args) {
  SchemaPtr schema;
  Status resolved = ResolveTable(env, args.file, args.table, LayoutOption(), &schema);
  const std::string name = FileNameOf(args.file);
  const size_t mark = name.find('_');
  if (!resolved.ok() && args.table.empty() && mark != std::string::npos) {
    if (ResolveTable(env, args.file, name.substr(mark + 1), LayoutOption(), &schema).ok()) {
      return schema;
    }
  }
  if (!resolved.ok()) {
    UsageError(Describe(resolved));
    return nullptr;
  }
  return schema;
}

std::string OnOneLine(std::string text) {
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.replace(at, 2, "↵");
  }
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// "ID name | label=value | … | @44=00 01": every box and every byte no box
// shows, so that two records with different bytes never read the same.
// The record's place is left out, so an added record changes one line.
std::string RecordLine(const TableSchema& schema, const std::vector<std::string>& names,
                       const uint8_t* record) {
  std::string line = std::to_string(RecordId(record, schema.recordSize));
  const std::string name = RecordName(schema, record);
  if (!name.empty()) line += " " + OnOneLine(name);
  const std::vector<std::string> boxes = RecordToBoxes(schema, record);
  for (size_t f = 0; f < boxes.size(); ++f) line += " | " + names[f] + "=" + OnOneLine(boxes[f]);
  for (const ByteRun& run : BytesBeyondBoxes(schema, record)) {
    line += " | @" + std::to_string(run.offset) + "=" + HexBytes(run.bytes);
  }
  return line + "\n";
}

int RunTextconv(Env* env, const TextconvOptions& o) {
  SchemaPtr schema = TextconvTable(env, o.file);
  if (!schema) return kExitUsage;
  if (Status exists = CheckExistingFile(env, o.file.file); !exists.ok()) {
    return UsageError(Describe(exists));
  }
  std::unique_ptr<TableFile> table;
  Status opened = TableFile::Open(env, o.file.file, schema->recordSize, Access::ReadOnly, &table);
  if (!opened.ok()) return FailedLine(Describe(opened.In(StatusStep::kOpenFile, o.file.file)));
  Output out(env);
  if (Status s = out.Open(""); !s.ok()) return FailedLine(Describe(s));
  const std::vector<std::string> names = ColumnNames(*schema);
  out.Write("# " + schema->name + "\n");
  int64_t count = 0;
  Status listed = table->ListRecords(
      [&](int64_t, const uint8_t* record) { out.Write(RecordLine(*schema, names, record)); },
      &count);
  if (!listed.ok()) return FailedLine(Describe(listed.In(StatusStep::kReadFile, o.file.file)));
  if (Status s = out.Finish(); !s.ok()) return FailedLine(Describe(s));
  return kExitDone;
}

// `program` as one word of a shell command line (git runs its drivers
// through the shell).
std::string ShellWord(const std::string& program) {
  if (program.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                "0123456789/._-+:") == std::string::npos) {
    return program;
  }
  std::string word = "'";
  for (char c : program) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// A value of git's configuration file, quoted.
std::string ConfigValue(const std::string& value) {
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// `text` without the sections `headers` (each up to the next section).
std::string WithoutSections(const std::string& text, const std::vector<std::string>& headers) {
  std::string kept;
  bool skipping = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '[') {
      skipping = false;
      for (const std::string& header : headers) {
        if (line.compare(first, header.size(), header) == 0) skipping = true;
      }
    }
    if (!skipping) kept += line;
    at = end;
  }
  return kept;
}

// Replaces the file at `path` with `text` (a new file renamed over it).
Status WriteText(Env* env, const std::string& path, const std::string& text) {
  Output out(env);
  if (Status s = out.Open(path); !s.ok()) return s;
  out.Write(text);
  return out.Finish();
}

// The configuration file of the repository whose working copy has `dotGit`
// (a folder, or a file "gitdir: …" for a linked working copy).
Status ConfigPath(Env* env, const std::string& dotGit, std::string* path) {
  PathKind kind = PathKind::kMissing;
  if (Status s = env->KindOf(dotGit, &kind); !s.ok()) return s.In(StatusStep::kOpenFile, dotGit);
  if (kind != PathKind::kRegular) {
    *path = dotGit + "/config";
    return Status::Ok();
  }
  std::string text;
  if (Status s = ReadWholeFile(env, dotGit, &text); !s.ok())
    return s.In(StatusStep::kReadFile, dotGit);
  const std::string mark = "gitdir:";
  if (text.compare(0, mark.size(), mark) != 0)
    return Status::Failure(StatusCode::kNotRegular, dotGit);
  std::string gitDir = text.substr(mark.size());
  gitDir.erase(0, gitDir.find_first_not_of(" \t"));
  while (!gitDir.empty() && (gitDir.back() == '\n' || gitDir.back() == '\r')) gitDir.pop_back();
  if (gitDir.empty() || (gitDir[0] != '/' && gitDir.find(':') == std::string::npos)) {
    gitDir = dotGit.substr(0, dotGit.size() - 4) + gitDir;  // relative to the working copy
  }
  std::string common;
  if (ReadWholeFile(env, gitDir + "/commondir", &common).ok()) {
    while (!common.empty() && (common.back() == '\n' || common.back() == '\r')) common.pop_back();
    gitDir = common[0] == '/' ? common : gitDir + "/" + common;
  }
  *path = gitDir + "/config";
  return Status::Ok();
}

int RunSetup(Env* env, const SetupOptions& o) {
  const std::string dotGit = o.dir + "/.git";
  PathKind kind = PathKind::kMissing;
  if (Status s = env->KindOf(dotGit, &kind); !s.ok() || kind == PathKind::kMissing) {
    return UsageError("“" + o.dir + "”不是 git 工作副本的顶层（其中没有 .git）");
  }
  std::string config;
  if (Status s = ConfigPath(env, dotGit, &config); !s.ok()) {
    return Failed("设置失败", Describe(s));
  }

  const std::string attributes = o.dir + "/.gitattributes";
  const std::string line = "*.tbl diff=tbl merge=tbl";
  std::string text;
  if (Status s = env->KindOf(attributes, &kind); s.ok() && kind != PathKind::kMissing) {
    if (Status r = ReadWholeFile(env, attributes, &text); !r.ok()) {
      return Failed("设置失败", Describe(r.In(StatusStep::kReadFile, attributes)));
    }
  }
  if (("\n" + text + "\n").find("\n" + line + "\n") == std::string::npos) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += line + "\n";
    if (Status s = WriteText(env, attributes, text); !s.ok())
      return Failed("设置失败", Describe(s));
  }

  std::string settings;
  if (Status s = ReadWholeFile(env, config, &settings); !s.ok()) {
    return Failed("设置失败", Describe(s.In(StatusStep::kReadFile, config)));
  }
  settings = WithoutSections(settings, {"[diff \"tbl\"]", "[merge \"tbl\"]"});
  if (!settings.empty() && settings.back() != '\n') settings += '\n';
  const std::string program = ShellWord(o.program);
  settings += "[diff \"tbl\"]\n\ttextconv = " + ConfigValue(program + " textconv") +
              "\n[merge \"tbl\"]\n\tname = " + ConfigValue("tbltool merge") +
              "\n\tdriver = " + ConfigValue(program + " merge --table %P %O %A %B") + "\n";
  if (Status s = WriteText(env, config, settings); !s.ok()) return Failed("设置失败", Describe(s));
  return PrintDone("已设置：" + attributes + " 中的 “" + line + "”，" + config +
                   " 中的 diff.tbl.textconv 和 merge.tbl.driver");
}

}  // namespace

void AddVcsCommands(CLI::App& app, Runner* run) {
  CLI::App* conv = NewSubcommand(
      app, "textconv",
      "把表文件写成文本，每条记录一行（编号 名称 | 字段=值 | …），供 git diff 和 git log -p 显示");
  conv->footer(
      "\n行中有每个编辑框的值和编辑框不显示的字节（@偏移=十六进制），不含记录的序号，"
      "所以新增或删除一条记录只改动一行。文件名形如 XXXXXX_NpcBase.tbl（git 的临时副本）时，"
      "按 “_” 后的部分认表。");
  auto t = std::make_shared<TextconvOptions>();
  AddFileArgs(conv, &t->file);
  OnChosen(conv, run, [t](Env* env) { return RunTextconv(env, *t); });

  CLI::App* setup =
      NewSubcommand(app, "vcs-setup",
                    "让 git 工作副本认识表文件：写 .gitattributes（*.tbl diff=tbl merge=tbl），"
                    "并在仓库的配置中设 tbltool textconv 为文本转换、tbltool merge 为合并程序");
  setup->footer(
      "\n之后 git diff、git log -p 把表显示为每条记录一行的文本，git merge 用 tbltool merge "
      "合并表：两个分支改了同一记录的不同字段时自动合并，有冲突时列出冲突，表保持我方的版本。\n"
      "\n"
      "示例：\n"
      "  cd 游戏数据 && tbltool vcs-setup\n"
      "  tbltool vcs-setup 游戏数据 --program /usr/local/bin/tbltool");
  auto s = std::make_shared<SetupOptions>();
  setup->add_option("DIR", s->dir, "git 工作副本的顶层文件夹（默认当前文件夹）")->type_name("");
  setup->add_option("--program", s->program, "git 调用的 tbltool（默认在 PATH 中找 tbltool）")
      ->type_name("PATH");
  OnChosen(setup, run, [s](Env* env) { return RunSetup(env, *s); });
}

}  // namespace tbl::cli
