// The record editor's keys and list menu entries for undo, redo, delete and
// duplicate: Ctrl+Z undoes the last change to the file, Ctrl+Y and
// Ctrl+Shift+Z redo it, the Delete key in the list deletes the selected
// record, Ctrl+D (and the list's menu) duplicates it as a new record.
// While a box has typing to undo or redo, these keys undo and redo the
// typing, as in any edit box; otherwise they reach the file's undo and redo.
#pragma once

#include <functional>
#include <vector>

class QAbstractItemView;
class QWidget;

namespace tbl::gui {

struct EditActionHandlers {
  std::function<void()> undo;
  std::function<void()> redo;
  std::function<void()> deleteRecord;
  std::function<void()> duplicate;
};

// Adds the actions to `window` and its record list `list` (whose context
// menu lists the list's actions).
// `boxes` are the window's edit boxes and memos, whose own undo and redo
// come first while they have something to undo or redo.
void AddEditActions(QWidget* window, QAbstractItemView* list, const std::vector<QWidget*>& boxes,
                    const EditActionHandlers& handlers);

}  // namespace tbl::gui
