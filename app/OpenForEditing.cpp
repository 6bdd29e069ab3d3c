#include "app/OpenForEditing.h"

#include "exchange/TableCheck.h"
#include "tablefile/FileSteps.h"
#include "words/ProblemWords.h"

namespace tbl::gui {

std::optional<QString> ReadOnlyOffer(const Status& failure) {
  switch (failure.code()) {
    case StatusCode::kLocked:
      return QStringLiteral("文件正被其他程序写入，以只读方式打开吗？");
    case StatusCode::kNoAccess:
      return QStringLiteral("没有写入这个文件的权限（或文件在只读介质上），以只读方式打开吗？");
    default:
      return std::nullopt;
  }
}

QString FaultWhenOpening(const TableSchema& schema, const std::string& path,
                         const TableProblem& fault) {
  const QString name = QString::fromStdString(FileNameOf(path));
  const QString what = QString::fromStdString(DescribeProblem(fault));
  // A file chosen under another name may well be another table's.
  if (!NamedForTable(schema, path)) {
    return QStringLiteral("“%1”看来不是 %2 的文件：%3。")
        .arg(name, QString::fromStdString(schema.fileName), what);
  }
  return QStringLiteral("“%1”已损坏：%2。").arg(name, what);
}

std::unique_ptr<EditSession> OpenForEditing(Env* env, const TableSchema& schema,
                                            const std::string& path, bool readOnly,
                                            MessageSink* messages, QWidget* parent,
                                            const QString& whatToDo) {
  const QString name = QString::fromStdString(FileNameOf(path));
  // A damaged file, or one of another table, is never opened for writing
  // without a word: one save would make it worse. A check that cannot run
  // leaves the word to the opening below, which fails the same way.
  std::optional<TableProblem> fault;
  if (CheckForOpening(env, schema, path, &fault).ok() && fault) {
    if (!messages->AskYesNo(parent, AppTitle(), FaultWhenOpening(schema, path, *fault),
                            QStringLiteral("以只读方式打开吗？选“否”则不打开。"))) {
      return nullptr;
    }
    readOnly = true;
  }
  std::unique_ptr<EditSession> session;
  Status opened = EditSession::Open(env, schema, path,
                                    readOnly ? Access::ReadOnly : Access::ReadWrite, &session);
  if (!opened.ok() && !readOnly) {
    if (const std::optional<QString> offer = ReadOnlyOffer(opened)) {
      if (!messages->AskYesNo(parent, AppTitle(), *offer, FailureText(opened))) {
        return nullptr;
      }
      opened = EditSession::Open(env, schema, path, Access::ReadOnly, &session);
    }
  }
  if (!opened.ok()) {
    ShowFailure(messages, parent, QStringLiteral("无法打开“%1”").arg(name), opened, whatToDo);
    return nullptr;
  }
  return session;
}

}  // namespace tbl::gui
