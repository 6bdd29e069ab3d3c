// Where the controls of a record editor window go, worked out from the
// table's window size and arrangement and the metrics of the window's font:
// the record list down the left edge, the labelled boxes in one or two
// columns in the middle, the help memo at the right edge, and the panel of
// four buttons under the boxes or under the help memo. When the boxes need
// more height than the window gives them, they are laid out at their
// smallest readable pitch and marked for a scrolled area.
//
// A table whose layout gives no window size (a layout file without one)
// gets one worked out here: its labelled boxes in columns in field order,
// as few columns as show every field within the screen's height and as many
// as fit its width at most, a scrolled area beyond that, and the list, the
// help memo and the buttons where every editor has them.
#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QSize>
#include <array>
#include <string>
#include <vector>

#include "schemas/TableSchema.h"

namespace tbl::gui {

struct EditorLayout {
  QSize client;
  QRect list;
  QRect helpMemo;
  QRect panel;
  std::array<QRect, 4> buttons;  // add, delete, save, close; relative to the panel
  QRect boxesArea;               // the part of the window the boxes occupy
  bool boxesScroll = false;      // the boxes are taller than boxesArea
  QSize boxesContent;            // size of everything the boxes need
  // Per schema field, relative to the boxes' content: its label (empty
  // rect when the field has none) and its box.
  std::vector<QRect> labels;
  std::vector<QRect> boxes;
};

// `editHeight` is the height a single-line box needs in the current style;
// `scrollBarWidth` the width of a vertical scroll bar; `screen` the size of
// the screen's area for windows (used only for a window without a size).
EditorLayout LayOutEditor(const TableSchema& schema, const QFontMetrics& metrics, int editHeight,
                          int scrollBarWidth, QSize screen = QSize(1024, 768));

// The lines of the help memo: the table's own, or the common help text.
std::vector<std::string> HelpMemoLines(const TableSchema& schema);

}  // namespace tbl::gui
