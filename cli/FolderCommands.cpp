// tbltool check DIR: every table of a folder and its rules file. The
// sentences of folder problems live here.
#include "cli/FolderCommands.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "exchange/FolderCheck.h"
#include "exchange/JsonStream.h"
#include "exchange/RulesFile.h"
#include "exchange/RulesGuess.h"
#include "tablefile/FileSteps.h"
#include "words/ProblemWords.h"
#include "words/Reasons.h"

namespace tbl::cli {
namespace {

using Json = nlohmann::ordered_json;

// This builds the common head of a record's problem line, ending in a colon for the sentence that
// follows, e.g. "a.tbl 第 3 行（编号 17）：Level 120：".
std::string Where(const FolderProblem& p) {
  return p.file + " 第 " + std::to_string(p.row) + " 行（编号 " + p.id + "）：" + p.field + " " +
         p.value + "：";
}

// A rule's bound as the rules file may write it; empty where it is open.
std::string Bound(const std::optional<long double>& n) {
  // An open bound gives empty text, so a rule with only a maximum of 100 reads "..100".
  if (!n) return {};
  char buffer[64];
  // The bound is narrowed to double and printed with 17 significant digits, which round-trips a
  // double: 2.5 gives "2.5", and 0.1 gives "0.10000000000000001".
  std::snprintf(buffer, sizeof buffer, "%.17g", static_cast<double>(*n));
  return buffer;
}

std::string EnumText(const std::vector<std::pair<int64_t, std::string>>& names) {
  // The ideographic comma goes only between pairs: {1 "火"} and {2 "水"} give "1 火、2 水".
  std::string text;
  for (const auto& [n, label] : names) {
    text += (text.empty() ? "" : "、") + std::to_string(n) + " " + label;
  }
  return text;
}

// This builds one sentence per problem. Text mode writes it as is, and JSON mode keeps it under
// "message".
std::string ProblemLine(const FolderProblem& p) {
  using Kind = FolderProblem::Kind;
  switch (p.kind) {
    case Kind::kTable:
      return p.file + "：" + DescribeProblem(p.table);
    case Kind::kBrokenRef:
      return p.file + " 第 " + std::to_string(p.row) + " 行（编号 " + p.id + "）：" + p.field +
             " “" + p.value + "”：" + p.target + " 中没有这条记录";
    case Kind::kOutOfRange:
      return Where(p) + "不在规则的范围 " + Bound(p.min) + ".." + Bound(p.max) + " 内";
    case Kind::kNotInEnum:
      return Where(p) + "不是规则列出的值（" + EnumText(p.names) + "）";
    case Kind::kUnknownFlags:
      return Where(p) + "有规则没有命名的位";
    case Kind::kRequired:
      return Where(p) + "必须填写";
    case Kind::kUnreadable:
      // With a target, the table that could not be read is the one a field refers to, not the file
      // being checked.
      if (!p.target.empty()) {
        return p.file + "：字段“" + p.field + "”引用的 " + p.target + " 无法读取：" +
               Describe(p.status);
      }
      return p.file + "：无法读取：" + Describe(p.status);
    case Kind::kUnknownTable:
      return "跳过 " + p.file + "：不认识的表（没有内置的表，也没有布局文件）";
  }
  // This is reached only for a value outside the listed kinds.
  return {};
}

// These are fixed names for the JSON "kind" key, independent of the Chinese sentences.
const char* KindName(FolderProblem::Kind kind) {
  using Kind = FolderProblem::Kind;
  switch (kind) {
    case Kind::kTable:
      return "table";
    case Kind::kBrokenRef:
      return "brokenReference";
    case Kind::kOutOfRange:
      return "outOfRange";
    case Kind::kNotInEnum:
      return "notInEnum";
    case Kind::kUnknownFlags:
      return "unknownFlags";
    case Kind::kRequired:
      return "required";
    case Kind::kUnreadable:
      return "unreadable";
    case Kind::kUnknownTable:
      return "unknownTable";
  }
  return "";
}

}  // namespace

int LoadRules(Env* env, const std::string& folder, const std::string& given, Rules* rules) {
  std::string path = given;
  // With no rules file given, a failed lookup or a missing or non-regular file beside the tables
  // means no rules and success. A file given by name must read and parse.
  if (path.empty()) {
    const std::string beside = folder + "/" + kRulesFileName;
    PathKind kind = PathKind::kMissing;
    if (!env->KindOf(beside, &kind).ok() || kind != PathKind::kRegular) return kExitDone;
    path = beside;
  }
  std::string text;
  if (Status read = ReadWholeFile(env, path, &text); !read.ok()) {
    return UsageError(Describe(read.In(StatusStep::kReadFile, path)));
  }
  // Rules are checked against the tables found in the folder, and a fault is tagged with the
  // rules-file step and path.
  if (Status f = ParseRules(text, FolderSchemaLookup(env, folder), rules); !f.ok()) {
    return UsageError(Describe(std::move(f).In(StatusStep::kRulesFile, path)));
  }
  return kExitDone;
}

int RunCheckFolder(Env* env, const std::string& folder, const std::string& rulesFile, bool json) {
  Rules rules;
  // Rules are loaded before the output opens, so a bad rules file writes nothing to standard
  // output.
  if (int status = LoadRules(env, folder, rulesFile, &rules); status != kExitDone) return status;
  Output out(env);
  if (Status s = out.Open(""); !s.ok()) return FailedLine(Describe(s));
  Json problems = Json::array();
  FolderSummary summary;
  // Text mode writes each problem as soon as it is found. JSON mode collects the problems and
  // writes one document only after the whole folder is checked.
  Status checked = CheckFolder(
      env, folder, rules,
      [&](const FolderProblem& p) {
        if (!json) {
          out.Write(ProblemLine(p) + "\n");
          return;
        }
        Json j{{"file", p.file}, {"kind", KindName(p.kind)}};
        if (p.kind == FolderProblem::Kind::kTable) {
          j["problem"] = ProblemKindName(p.table.kind);
        } else if (p.row >= 0) {
          j["row"] = p.row;
          j["id"] = p.id;
          j["field"] = p.field;
          j["value"] = p.value;
        }
        if (!p.target.empty()) j["target"] = p.target;
        j["message"] = ProblemLine(p);
        problems.push_back(std::move(j));
      },
      &summary);
  // A failure of the check itself wins over the problems found, and in JSON mode nothing has been
  // written yet.
  if (!checked.ok()) return FailedLine("无法检查文件夹“" + folder + "”：" + Describe(checked));
  if (json) {
    Json doc{{"folder", folder},
             {"problems", std::move(problems)},
             {"tables", summary.tables},
             {"records", summary.records}};
    out.Write(doc.dump(2) + "\n");
  } else {
    const std::string counts =
        std::to_string(summary.tables) + " 个表，" + std::to_string(summary.records) + " 条记录";
    out.Write(summary.problems == 0
                  ? "没有发现问题：" + counts + "\n"
                  : "共 " + std::to_string(summary.problems) + " 个问题：" + counts + "\n");
  }
  if (Status s = out.Finish(); !s.ok()) return FailedLine(Describe(s));
  // Any problem makes the exit status 1, so a script can test the folder by the status alone.
  return summary.problems == 0 ? kExitDone : kExitFailed;
}

namespace {

struct RulesOptions {
  std::string folder;
  bool guess = false;
  std::string out;
};

int RunRules(Env* env, const RulesOptions& o) {
  // Only the guessing mode exists, so running without --guess is a usage error.
  if (!o.guess) return UsageError("rules 现在只能 --guess：从数据中猜测引用");
  std::vector<GuessedRule> guessed;
  if (Status s = GuessRules(env, o.folder, &guessed); !s.ok()) {
    return FailedLine("无法读取文件夹“" + o.folder + "”：" + Describe(s));
  }
  Json tables = Json::object();
  for (const GuessedRule& g : guessed) {
    Json rule{{"ref", g.ref}};
    if (!g.separator.empty()) rule["separator"] = g.separator;
    // Coverage is rounded to three decimals: 0.96666 becomes 0.967.
    rule["guessed"] = {{"coverage", std::round(g.coverage * 1000) / 1000},
                       {"distinct", g.distinct}};
    // Guesses nest under their table and field. ordered_json keeps first-seen order, and a second
    // guess for the same table and field replaces the first.
    tables[g.table]["fields"][g.field] = std::move(rule);
  }
  Output out(env);
  if (Status s = out.Open(o.out); !s.ok()) return FailedLine(Describe(s));
  out.Write(Json{{"tables", std::move(tables)}}.dump(2) + "\n");
  if (Status s = out.Finish(); !s.ok()) return FailedLine(Describe(s));
  return kExitDone;
}

}  // namespace

void AddRulesCommand(CLI::App& app, Runner* run) {
  CLI::App* sub = NewSubcommand(
      app, "rules", "规则文件：--guess 从文件夹中的数据猜测引用，输出规则文件（不会自己应用）");
  sub->footer(
      "\n每个不是编号的数字字段，看它的非零值有多少是各个表的编号；文本字段看它的词"
      "（含逗号时按逗号分开）有多少是各个表的名称。至少 95% 且至少 3 个不同的值时提出引用，"
      "带上 \"guessed\": {\"coverage\", \"distinct\"}，由人决定留下还是删掉。\n"
      "\n示例：\n"
      "  tbltool rules --guess 正式服 -o 正式服/tbledit.rules.json");
  // The options are shared, so the callback keeps the values the parser fills.
  auto o = std::make_shared<RulesOptions>();
  sub->add_option("DIR", o->folder, "表所在的文件夹")->required()->type_name("");
  sub->add_flag("--guess", o->guess, "从数据中猜测引用");
  sub->add_option("-o,--output", o->out, "写入这个文件（默认：标准输出）")->type_name("FILE");
  OnChosen(sub, run, [o](Env* env) { return RunRules(env, *o); });
}

}  // namespace tbl::cli
