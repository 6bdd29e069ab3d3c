#include "app/OpenForEditing.h"

#include "tablefile/FileSteps.h"
#include "tablefile/Reasons.h"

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

std::unique_ptr<EditSession> OpenForEditing(Env* env, const TableSchema& schema,
                                            const std::string& path, bool readOnly,
                                            MessageSink* messages, QWidget* parent,
                                            const QString& whatToDo) {
  const QString name = QString::fromStdString(FileNameOf(path));
  std::unique_ptr<EditSession> session;
  Status opened = EditSession::Open(env, schema, path,
                                    readOnly ? Access::ReadOnly : Access::ReadWrite, &session);
  if (!opened.ok() && !readOnly) {
    if (const std::optional<QString> offer = ReadOnlyOffer(opened)) {
      if (!messages->AskYesNo(parent, AppTitle(), *offer,
                              QString::fromStdString(Describe(opened)))) {
        return nullptr;
      }
      opened = EditSession::Open(env, schema, path, Access::ReadOnly, &session);
    }
  }
  if (!opened.ok()) {
    QString detail = QString::fromStdString(Describe(opened));
    if (!whatToDo.isEmpty()) detail += QLatin1Char('\n') + whatToDo;
    messages->Show(parent, MessageKind::Warning, AppTitle(),
                   QStringLiteral("无法打开“%1”").arg(name), detail);
    return nullptr;
  }
  return session;
}

}  // namespace tbl::gui
