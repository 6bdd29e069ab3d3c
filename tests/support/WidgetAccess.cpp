/*
 * Lets widget tests work an editor window the way input would, by finding its children by object
 * name. Row clicks go through QTest as real mouse clicks, box texts are set directly on the line
 * or memo widget, and buttons get click(). The list readers ask the view's model rather than the
 * painted cells. CloseEditorWhenOpen polls for a modal editor, so a test can start something that
 * blocks in a modal loop and still inspect and dismiss the editor.
 */
#include "support/WidgetAccess.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "editor/window/RecordEditorWindow.h"
#include "editor/window/RecordListView.h"

namespace tbl::gui::test {

tbl::gui::RecordListView* RecordList(QWidget* window) {
  return window->findChild<tbl::gui::RecordListView*>(QStringLiteral("ListView1"));
}

void ClickRow(QAbstractItemView* list, int row, Qt::KeyboardModifiers modifiers) {
  const QModelIndex index = list->model()->index(row, 0);
  // visualRect of a row outside the scrolled area lies outside the viewport, so without scrolling
  // it into view first the click would land on nothing.
  list->scrollTo(index);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRect(index).center());
}

QList<int> ListIds(QAbstractItemView* list) {
  QList<int> ids;
  // Each first-column cell goes through QString::toInt, so a cell that is not a number counts as
  // 0.
  for (int row = 0; row < list->model()->rowCount(); ++row) ids << Cell(list, row, 0).toInt();
  return ids;
}

int SelectedRow(QAbstractItemView* list) {
  const QModelIndexList rows = list->selectionModel()->selectedRows();
  // With several rows selected, this is whichever row the selection model lists first, not
  // necessarily the topmost.
  return rows.isEmpty() ? -1 : rows.first().row();
}

QString Cell(QAbstractItemView* list, int row, int column) {
  return list->model()->index(row, column).data().toString();
}

QString BoxText(QWidget* window, const QString& name) {
  // A line edit is looked for before a memo, so a name used by both gives the line edit's text.
  if (auto* edit = window->findChild<QLineEdit*>(name)) return edit->text();
  if (auto* memo = window->findChild<QPlainTextEdit*>(name)) return memo->toPlainText();
  return QString();
}

bool SetBoxText(QWidget* window, const QString& name, const QString& text) {
  if (auto* edit = window->findChild<QLineEdit*>(name)) {
    edit->setText(text);
    return true;
  }
  if (auto* memo = window->findChild<QPlainTextEdit*>(name)) {
    memo->setPlainText(text);
    return true;
  }
  return false;
}

bool ClickButton(QWidget* window, const QString& name) {
  auto* button = window->findChild<QPushButton*>(name);
  if (button == nullptr) return false;
  button->click();
  return true;
}

void CloseEditorWhenOpen(QObject* context, std::function<void(QWidget*)> inspect) {
  auto* poll = new QTimer(context);
  QObject::connect(poll, &QTimer::timeout, context, [poll, inspect] {
    QWidget* editor = QApplication::activeModalWidget();
    // activeModalWidget is null, or a different dialog, until the editor itself runs modally, so
    // the timer keeps firing until then.
    if (qobject_cast<RecordEditorWindow*>(editor) == nullptr) return;
    poll->stop();
    // This runs inside the timer's own timeout slot, so the timer is only scheduled for deletion
    // rather than deleted here.
    poll->deleteLater();
    // inspect runs before the button click, so it sees the editor with its boxes as they were when
    // it opened.
    inspect(editor);
    ClickButton(editor, "spSkinXFormButton4");
  });
  // The timer is a child of context, so if no editor ever appears the polling ends when context is
  // destroyed.
  poll->start(5);
}

}  // namespace tbl::gui::test
