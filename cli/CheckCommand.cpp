// tbltool check: what is wrong with a table file, without changing it.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FileArgs.h"
#include "cli/FolderCommands.h"
#include "cli/Output.h"
#include "exchange/JsonStream.h"
#include "exchange/TableCheck.h"
#include "words/ProblemWords.h"
#include "words/Reasons.h"

namespace tbl::cli {
namespace {

using Json = nlohmann::ordered_json;

struct CheckOptions {
  FileArgs file;
  bool json = false;
  std::string rules;
};

// Puts "kind" first, then only the members that kind carries, then the message; ordered_json keeps
// that insertion order in the output. Journal problems add no members.
Json ProblemJson(const TableProblem& p) {
  Json j{{"kind", ProblemKindName(p.kind)}};
  switch (p.kind) {
    case ProblemKind::ShortFile:
    case ProblemKind::PartialTail:
      j["bytes"] = p.bytes;
      break;
    case ProblemKind::CountMismatch:
      j["countField"] = p.countField;
      j["listed"] = p.listed;
      break;
    case ProblemKind::DuplicateId:
      j["id"] = p.id;
      j["rows"] = p.rows;
      break;
    case ProblemKind::UnterminatedText:
      j["row"] = p.row;
      j["field"] = p.field;
      break;
    case ProblemKind::UndecodableText:
      j["row"] = p.row;
      j["field"] = p.field;
      j["byte"] = p.badByte;
      break;
    case ProblemKind::LeftJournal:
    case ProblemKind::TornJournal:
    case ProblemKind::RefusedJournal:
      break;
  }
  j["message"] = DescribeProblem(p);
  return j;
}

int RunCheck(Env* env, const CheckOptions& o) {
  // A folder is what lists.
  if (PathKind kind = PathKind::kMissing;
      env->KindOf(o.file.file, &kind).ok() && kind == PathKind::kOther) {
    // A path is checked as a folder only if it is of kind kOther and can be listed; if KindOf or
    // ListFolder fails, it falls through to the single-file check.
    std::vector<std::string> names;
    if (env->ListFolder(o.file.file, &names).ok()) {
      return RunCheckFolder(env, o.file.file, o.rules, o.json);
    }
  }
  SchemaPtr schema = TableOf(env, o.file, true);
  // A table that cannot be identified gives the usage exit status.
  if (!schema) return kExitUsage;
  Output out(env);
  if (Status s = out.Open(""); !s.ok()) return FailedLine(Describe(s));
  // JSON is streamed: the head is written before checking, each problem as it is reported, and the
  // totals after the check.
  if (o.json) out.Write(JsonListHead(schema->name, "problems"));
  TableCheckSummary summary;
  Status checked = CheckTableFile(
      env, *schema, o.file.file,
      [&](const TableProblem& p) {
        if (o.json) {
          // If summary.problems already counts the problem being reported, problems - 1 is its
          // zero-based position, so the first problem gets 0.
          out.Write(JsonItemStart(summary.problems - 1));
          out.Write(ProblemJson(p).dump(-1, ' ', false));
        } else {
          out.Write(DescribeProblem(p) + "\n");
        }
      },
      &summary);
  // Only a check that could not run is an error here; problems it found are reported, not treated
  // as failure.
  if (!checked.ok()) {
    return FailedLine("无法检查文件“" + o.file.file + "”：" + Describe(checked));
  }
  if (o.json) {
    // Closes the problems list, then adds size and record count, so these keys always follow the
    // problems.
    out.Write(std::string(JsonListEnd(summary.problems)) +
              ",\n  \"size\": " + std::to_string(summary.size) +
              ",\n  \"records\": " + std::to_string(summary.listed) + kJsonDocumentEnd);
  } else if (summary.problems == 0) {
    // Text output says nothing extra when problems were found; their lines are the whole report.
    out.Write("没有发现问题：" + std::to_string(summary.listed) + " 条记录\n");
  }
  if (Status s = out.Finish(); !s.ok()) return FailedLine(Describe(s));
  // The result is done only when no problem was found; one or more gives the failed status
  // described in the footer.
  return summary.problems == 0 ? kExitDone : kExitFailed;
}

}  // namespace

void AddCheckCommand(CLI::App& app, Runner* run) {
  CLI::App* sub =
      NewSubcommand(app, "check",
                    "检查表文件（不改动它）：残缺的末尾、与记录条数不符的记录数、重复的编号、"
                    "没有结尾零字节或无法解码的文本；没有问题时退出状态为 0，有问题时为 1");
  sub->footer(
      "\nFILE 是文件夹时检查其中每个认得的表（内置的表，或旁边有 NAME.layout.json 的表），"
      "再按规则文件检查引用、范围、枚举、标志和必填字段。\n"
      "退出状态：0 没有发现问题；1 发现了问题，或文件无法读取（原因见标准错误）；2 用法错误。");
  // Shared so the bound options outlive this function and the callback sees the parsed values.
  auto o = std::make_shared<CheckOptions>();
  AddFileArgs(sub, &o->file);
  sub->add_flag("--json", o->json,
                "以 JSON 输出：{\"table\", \"problems\": [{\"kind\", …, \"message\"}, …], "
                "\"size\", \"records\"}");
  sub->add_option("--rules", o->rules,
                  "规则文件（默认是文件夹中的 tbledit.rules.json）：检查文件夹时用")
      ->type_name("FILE");
  OnChosen(sub, run, [o](Env* env) { return RunCheck(env, *o); });
}

}  // namespace tbl::cli
