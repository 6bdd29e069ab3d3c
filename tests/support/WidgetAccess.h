// Reaching the controls of a window by their object names, as a user would
// use them: click a list row, type into a box, press a button.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>

#include "editor/window/RecordListView.h"

namespace tbl::gui::test {

// The record list (ListView1) of an editor window, or nullptr.
RecordListView* RecordList(QWidget* window);

// Clicks row `row` of `list` with the mouse (with `modifiers` held).
void ClickRow(QAbstractItemView* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The selected row of `list`, or -1 when none is selected.
int SelectedRow(QAbstractItemView* list);

// The text of one cell of `list`.
QString Cell(QAbstractItemView* list, int row, int column);

// The IDs in the first column of `list`, top to bottom.
QList<int> ListIds(QAbstractItemView* list);

// The text of the box (single-line or memo) named `name`; a null string when
// there is no such box.
QString BoxText(QWidget* window, const QString& name);

// Replaces the text of the box named `name`; false when there is no such box.
bool SetBoxText(QWidget* window, const QString& name, const QString& text);

// Clicks the push button named `name`; false when there is none.
bool ClickButton(QWidget* window, const QString& name);

// Once an editor window runs modally, hands it to `inspect` and closes it;
// checks every few milliseconds for as long as `context` lives.
void CloseEditorWhenOpen(QObject* context, std::function<void(QWidget*)> inspect);

}  // namespace tbl::gui::test
