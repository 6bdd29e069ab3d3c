/*
 * Entry points for command-line work done without the launcher. RunEditorForFile resolves the
 * layout, opens the file through OpenForEditing, attaches the rules file and the compare request,
 * and runs the editor modally. MayCompare checks the two --diff files with ComparedTable and
 * reports a refusal.
 */
#include "app/OpenFromCommandLine.h"

#include <QString>
#include <memory>

#include "app/OpenForEditing.h"
#include "app/UnitMain.h"
#include "editor/EditSession.h"
#include "editor/window/RecordEditorWindow.h"
#include "editor/window/RuleBoxes.h"
#include "exchange/LayoutFile.h"
#include "exchange/TableDiff.h"
#include "tablefile/FileSteps.h"

namespace tbl::gui {

int RunEditorForFile(Env* env, const app::CommandLine& line, MessageSink* messages,
                     FileChooser* chooser) {
  const QString file = QString::fromStdString(FileNameOf(line.file));
  // Why, and what to do about it right after in the same sentence.
  auto refuse = [&](const Status& why, const QString& hint = {}) {
    messages->Show(nullptr, MessageKind::Warning, AppTitle(),
                   QStringLiteral("无法打开“%1”").arg(file), FailureText(why) + hint);
    return 1;
  };

  // Kept until the window is gone: a layout read from a file lives here.
  SchemaPtr schema;
  // `schema` must outlive the editor, because the compare lambda below dereferences it each time
  // it runs.
  Status found = ResolveLayout(env, {line.file, line.table, line.layout}, &schema);
  switch (found.code()) {
    case StatusCode::kOk:
      break;
    // Each known failure gets its own hint. Any other code is shown with the failure text alone.
    case StatusCode::kUnknownTable:
      return refuse(
          found,
          QStringLiteral(
              "。请用 --table 给出表名或表文件名（如 NpcBase），或在主窗口中按表的按钮选择文件"));
    case StatusCode::kUnknownFileName:
      return refuse(found, QStringLiteral("，请用 --table 指定表，或用 --layout 给出布局文件，"
                                          "或在主窗口中按表的按钮选择文件"));
    default:
      return refuse(found);
  }

  // The parent is null because no launcher window exists on this path.
  std::unique_ptr<EditSession> session =
      OpenForEditing(env, *schema, line.file, line.readOnly, messages, nullptr,
                     QStringLiteral("请检查文件的路径和权限，或在主窗口中按表的按钮选择文件。"));
  if (session == nullptr) return 1;
  RecordEditorWindow editor(std::move(session), messages);
  UseRulesFile(&editor, line.rules, messages);
  // A local fallback chooser, used only when the caller gave none. It is captured by reference and
  // stays alive because exec() below blocks until the editor closes.
  DialogFileChooser dialog;
  if (chooser == nullptr) chooser = &dialog;
  const QString path = QString::fromStdString(line.file);
  QObject::connect(&editor, &RecordEditorWindow::CompareRequested, &editor,
                   [&] { CompareWithOtherFile(chooser, messages, *schema, path, &editor); });
  // Blocks until the editor closes. The result is 0 however the user ended the editing.
  editor.exec();
  return 0;
}

bool MayCompare(Env* env, const app::CommandLine& line, MessageSink* messages,
                const TableSchema** schema) {
  // On success ComparedTable has already set *schema, and nothing is shown.
  Status fits = ComparedTable(env, line.diffOld, line.diffNew, line.table, schema);
  if (fits.ok()) return true;
  ShowFailure(messages, nullptr,
              QStringLiteral("无法比较“%1”和“%2”")
                  .arg(QString::fromStdString(FileNameOf(line.diffOld)),
                       QString::fromStdString(FileNameOf(line.diffNew))),
              fits);
  return false;
}

}  // namespace tbl::gui
