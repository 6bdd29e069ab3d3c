#include "editor/window/EditActions.h"

#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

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

bool IsUndoKey(const QKeyEvent* key) {
  const QKeyCombination combination = key->keyCombination();
  return combination == QKeyCombination(Qt::CTRL, Qt::Key_Z);
}

bool IsRedoKey(const QKeyEvent* key) {
  const QKeyCombination combination = key->keyCombination();
  return combination == QKeyCombination(Qt::CTRL, Qt::Key_Y) ||
         combination == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z);
}

// A box takes the undo and redo keys for itself only while it has typing to
// undo or redo; otherwise they go on to the window's actions.
class BoxUndoFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool undo = IsUndoKey(key);
    if (!undo && !IsRedoKey(key)) return false;
    bool available = false;
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
      available = undo ? edit->isUndoAvailable() : edit->isRedoAvailable();
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(watched)) {
      available = undo ? memo->document()->isUndoAvailable() : memo->document()->isRedoAvailable();
    }
    if (available) return false;
    event->ignore();  // not the box's: the shortcut runs
    return true;
  }
};

}  // namespace

void AddEditActions(QWidget* window, QAbstractItemView* list, const std::vector<QWidget*>& boxes,
                    const EditActionHandlers& handlers) {
  auto* filter = new BoxUndoFilter(window);
  for (QWidget* box : boxes) box->installEventFilter(filter);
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
