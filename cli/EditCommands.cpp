// tbltool add, set, delete: the editor's three buttons, through the same
// editing session. The file is held against other writers meanwhile.
// tbltool recover: only rolls back a change a writer left unfinished.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FileArgs.h"
#include "cli/Output.h"
#include "cli/ProcessEdge.h"
#include "editor/EditSession.h"
#include "editor/FieldConversion.h"
#include "tablefile/FileSteps.h"
#include "tablefile/Journal.h"
#include "tablefile/TableFile.h"
#include "words/Messages.h"
#include "words/OutcomeWords.h"
#include "words/Reasons.h"

namespace tbl::cli {
namespace {

using Assignments = std::vector<std::pair<size_t, std::string>>;

struct EditOptions {
  FileArgs file;
  std::string index;                 // set, delete
  std::vector<std::string> assigns;  // add, set: FIELD=TEXT
};

// The parts of an edit that come before touching the file: table, file,
// index and FIELD=TEXT words, all checked.
struct Prepared {
  SchemaPtr schema;
  std::optional<int64_t> index;  // absent for add
  std::string indexText;         // the index as written
  Assignments assigns;
};

// Fills *p from the options; fails with kWrongUsage.
Status Prepare(Env* env, const EditOptions& o, bool wantIndex, Prepared* p) {
  if (Status found = LookUpTable(env, o.file, true, &p->schema); !found.ok()) return found;
  if (wantIndex) {
    int64_t index = 0;
    if (Status parsed = ParseIndex(o.index, &index); !parsed.ok()) {
      return WrongUsage(Describe(parsed));
    }
    p->index = index;
    p->indexText = o.index;
  }
  if (Status parsed = ParseAssignments(*p->schema, o.assigns, &p->assigns); !parsed.ok()) {
    return WrongUsage(Describe(parsed));
  }
  return Status::Ok();
}

// Opens the session for writing, with the record of the index selected.
// An index past the last record is a wrong usage.
Status OpenForEdit(Env* env, const Prepared& p, const std::string& path,
                   std::unique_ptr<EditSession>* session) {
  std::unique_ptr<EditSession> opened;
  if (Status s = EditSession::Open(env, *p.schema, path, Access::ReadWrite, &opened); !s.ok()) {
    return s;
  }
  if (p.index && *p.index >= opened->rowCount()) {
    return WrongUsage(RowRangeError(p.indexText, opened->rowCount()));
  }
  if (p.index) {
    if (Status selected = opened->Select(*p.index); !selected.ok()) return selected;
  }
  *session = std::move(opened);
  return Status::Ok();
}

// Prepares the edit and opens its session.
Status StartEdit(Env* env, const EditOptions& o, bool wantIndex, Prepared* p,
                 std::unique_ptr<EditSession>* session) {
  Status ready = Prepare(env, o, wantIndex, p);
  if (ready.ok()) ready = OpenForEdit(env, *p, o.file.file, session);
  return ready;
}

// A warning for every field named on the command line whose text was not a
// number and was stored as the parse default, as the editor does.
void WarnDefaulted(const TableSchema& schema, const Assignments& assigns,
                   const std::vector<size_t>& defaulted) {
  for (size_t field : defaulted) {
    for (const auto& [named, text] : assigns) {
      if (named != field) continue;
      const FieldSpec& box = schema.fields[field];
      ErrorLine("警告：字段“" + box.name() + "”的文本“" + text + "”不是有效" +
                (box.kind == FieldKind::Bytes ? "的十六进制数据" : "数字") + "，已存为 " +
                ParseDefaultText(box));
    }
  }
}

int Finish(EditSession& session, const Outcome& outcome, const Prepared& p,
           const std::string& path) {
  const std::string sentence = OutcomeSentence(outcome);
  if (outcome.status.code() == StatusCode::kNeedsRecovery) {
    return NeedsRecovery(sentence, OutcomeReason(outcome), path);
  }
  if (IsRefusedJournal(outcome.status)) return FailedStatus(sentence, outcome.status, path);
  if (!outcome.status.ok()) return Failed(sentence, OutcomeReason(outcome));
  WarnDefaulted(*p.schema, p.assigns, outcome.defaulted);
  if (!outcome.warning.ok()) ErrorLine("警告：" + OutcomeWarning(outcome));
  Status closed = session.Close();
  if (!closed.ok()) ErrorLine("警告：关闭文件时出错：" + Describe(closed));
  return PrintDone(sentence);
}

int RunAdd(Env* env, const EditOptions& o) {
  Prepared p;
  std::unique_ptr<EditSession> session;
  if (Status ready = StartEdit(env, o, false, &p, &session); !ready.ok()) {
    return ExitStatusOf(ready, kAddFailed, o.file.file);
  }
  session->ClearBoxes();
  for (auto& [field, text] : p.assigns) session->SetBox(field, text);
  return Finish(*session, session->Add(), p, o.file.file);
}

int RunSet(Env* env, const EditOptions& o) {
  Prepared p;
  std::unique_ptr<EditSession> session;
  if (Status ready = StartEdit(env, o, true, &p, &session); !ready.ok()) {
    return ExitStatusOf(ready, kSaveFailed, o.file.file);
  }
  for (auto& [field, text] : p.assigns) session->SetBox(field, text);
  return Finish(*session, session->Save(), p, o.file.file);
}

// Deletes that move less than this stay moves in place.
constexpr uint64_t kReplaceDeletesFrom = uint64_t{8} << 20;

int RunDelete(Env* env, const EditOptions& o) {
  Prepared p;
  std::unique_ptr<EditSession> session;
  if (Status ready = StartEdit(env, o, true, &p, &session); !ready.ok()) {
    return ExitStatusOf(ready, kDeleteFailed, o.file.file);
  }
  // The command closes the table right after: a delete near the front of a
  // large table writes the rest once, into a new file renamed over the old.
  session->ReplaceOnLargeDeletes(kReplaceDeletesFrom);
  return Finish(*session, session->Delete(), p, o.file.file);
}

struct RecoverOptions {
  FileArgs file;
  bool discard = false;
  bool yes = false;
};

// Asks on the terminal whether to remove the journal; true for "y".
bool ConfirmDiscard(const std::string& journal) {
  std::fputs(("删除日志“" + journal + "”？删除后表保持现在的样子，无法再用它撤销。(y/N) ").c_str(),
             stderr);
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes";
}

int RunDiscard(Env* env, const RecoverOptions& o) {
  const std::string journal = TableFile::JournalOf(env, o.file.file);
  if (!o.yes) {
    if (!StandardInputIsTerminal()) {
      return UsageError("删除日志前需要确认：在终端上运行，或加上 --yes");
    }
    if (!ConfirmDiscard(journal)) return FailedLine("没有删除日志“" + journal + "”");
  }
  bool found = false;
  Status discarded = TableFile::DiscardJournal(env, o.file.file, &found);
  if (!discarded.ok()) return FailedLine("删除日志失败：" + Describe(discarded));
  return PrintDone(found ? "已删除日志“" + journal + "”，表没有改动" : "表旁没有日志");
}

int RunRecover(Env* env, const RecoverOptions& o) {
  if (Status exists = CheckExistingFile(env, o.file.file); !exists.ok()) {
    return UsageError(Describe(exists));
  }
  if (o.discard) return RunDiscard(env, o);
  // The record size, where the table is known, is one more thing the
  // journal must agree with.
  SchemaPtr schema;
  const uint32_t recordSize =
      ResolveTable(env, o.file.file, o.file.table, LayoutOption(), &schema).ok() && schema
          ? schema->recordSize
          : 0;
  bool found = false;
  Status recovered = TableFile::Recover(env, o.file.file, &found, recordSize);
  if (!recovered.ok()) return FailedStatus("恢复失败", recovered, o.file.file);
  // And what a whole-file writer that died left beside it.
  std::string target;
  if (env->ResolveLink(o.file.file, &target).ok()) RemoveStaleTemporaries(env, target);
  return PrintDone(found ? "恢复完成：没有完成的写入已撤销，文件回到写入之前"
                         : "没有需要恢复的写入");
}

constexpr char kAssignHelp[] =
    "字段=文本：字段用控件名（Edit3）或标签（名称）指明；文本按编辑框的规则存入";

}  // namespace

void AddEditCommands(CLI::App& app, Runner* run) {
  auto add = std::make_shared<EditOptions>();
  CLI::App* sub =
      NewSubcommand(app, "add", "增加记录：给出的字段填入文本，其余编辑框为空，追加到文件末尾");
  AddFileArgs(sub, &add->file);
  sub->add_option("FIELD=TEXT", add->assigns, kAssignHelp)->type_name("");
  OnChosen(sub, run, [add](Env* env) { return RunAdd(env, *add); });

  auto set = std::make_shared<EditOptions>();
  sub = NewSubcommand(app, "set",
                      "保存记录：选中第 INDEX 行，改动给出的字段，其余保持选中时的内容，写回原处");
  AddFileArgs(sub, &set->file);
  AddIndexArg(sub, &set->index);
  sub->add_option("FIELD=TEXT", set->assigns, kAssignHelp)->required()->type_name("");
  OnChosen(sub, run, [set](Env* env) { return RunSet(env, *set); });

  auto del = std::make_shared<EditOptions>();
  sub = NewSubcommand(app, "delete", "删除记录：删除第 INDEX 行，其后的记录前移");
  AddFileArgs(sub, &del->file);
  AddIndexArg(sub, &del->index);
  OnChosen(sub, run, [del](Env* env) { return RunDelete(env, *del); });

  auto recover = std::make_shared<RecoverOptions>();
  sub = NewSubcommand(app, "recover",
                      "恢复：撤销写入方中断后留下的没有完成的写入（表旁的 -journal 日志），"
                      "文件回到写入之前；不做别的改动。日志属于这个表才会应用");
  AddFileArgs(sub, &recover->file);
  sub->add_flag("--discard", recover->discard,
                "删除不能应用的日志（已损坏、旧版本的或不属于这个表的），不改动表；"
                "先在终端上询问");
  sub->add_flag("--yes", recover->yes, "与 --discard 一起：不询问");
  OnChosen(sub, run, [recover](Env* env) { return RunRecover(env, *recover); });
}

}  // namespace tbl::cli
