// Where the controls of a record editor window go, worked out from the
// table's window size and arrangement and the metrics of the window's font:
// the record list down the left edge, the labelled boxes in one or two
// columns in the middle, the help memo at the right edge, and the panel of
// four buttons under the boxes or under the help memo. When the boxes need
// more height than the window gives them, they are laid out at their
// smallest readable pitch and marked for a scrolled area.
#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QSize>
#include <array>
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
// `scrollBarWidth` the width of a vertical scroll bar.
EditorLayout LayOutEditor(const TableSchema& schema, const QFontMetrics& metrics, int editHeight,
                          int scrollBarWidth);

}  // namespace tbl::gui
