#include "editor/window/EditActions.h"

#include <QAbstractItemView>
#include <QAction>
#include <QKeySequence>

namespace tbl::gui {

namespace {

QAction* MakeAction(QWidget* owner, const char* name, const QString& text,
                    const QList<QKeySequence>& keys, Qt::ShortcutContext context,
                    const std::function<void()>& handler) {
  auto* action = new QAction(text, owner);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcuts(keys);
  action->setShortcutContext(context);
  QObject::connect(action, &QAction::triggered, owner, [handler] { handler(); });
  owner->addAction(action);
  return action;
}

}  // namespace

void AddEditActions(QWidget* window, QAbstractItemView* list, const EditActionHandlers& handlers) {
  MakeAction(window, "UndoAction", QStringLiteral("撤销"), {QKeySequence(Qt::CTRL | Qt::Key_Z)},
             Qt::WindowShortcut, handlers.undo);
  MakeAction(window, "RedoAction", QStringLiteral("重做"),
             {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
             Qt::WindowShortcut, handlers.redo);
  // On the list, so that they are in its context menu too; Ctrl+D works
  // anywhere in the window, Delete only in the list (in a box it deletes text).
  MakeAction(list, "DuplicateAction", QStringLiteral("复制为新记录"),
             {QKeySequence(Qt::CTRL | Qt::Key_D)}, Qt::WindowShortcut, handlers.duplicate);
  MakeAction(list, "DeleteAction", QStringLiteral("删除记录"), {QKeySequence(Qt::Key_Delete)},
             Qt::WidgetShortcut, handlers.deleteRecord);
}

}  // namespace tbl::gui
