#include "editor/window/EditorLayout.h"

#include <QString>
#include <algorithm>

#include "editor/window/Utf8.h"
#include "words/Messages.h"

namespace tbl::gui {

namespace {

constexpr int kMargin = 8;       // window edge to the controls
constexpr int kListWidth = 161;  // the record list's width
constexpr int kGap = 10;         // between list, columns of boxes, help memo and panel
constexpr int kLabelGap = 6;     // between a label and its box
constexpr int kPanelPadding = 6;
constexpr int kMinRowGap = 1;  // vertical space between two boxes
constexpr int kMaxRowGap = 10;
constexpr int kMemoFieldHeight = 65;  // least height of an editable memo
constexpr int kMinButtonWidth = 75;
constexpr int kMinButtonHeight = 25;
constexpr int kNumberBoxWidth = 100;  // number boxes where text boxes have a width of their own

constexpr int kMemoChrome = 16;  // a memo's frame and document margins, both sides together

// A window laid out automatically: the boxes' width, the least pitch
// between rows it aims for, and how much of the screen it may take.
constexpr int kAutoBoxWidth = 160;
constexpr int kAutoRowGap = 6;
constexpr int kScreenFrame = 40;  // room left for the window's frame and title
constexpr int kAutoMinHeight = 300;

// Wide enough for the longest help line, and for a scroll bar beside it
// when the lines are taller than the memo.
int HelpMemoWidth(const TableSchema& schema, const QFontMetrics& metrics, int memoHeight,
                  int scrollBarWidth) {
  const std::vector<std::string> lines = HelpMemoLines(schema);
  int widest = 0;
  for (const std::string& line : lines) {
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(line)));
  }
  const int linesHeight = static_cast<int>(lines.size()) * metrics.lineSpacing();
  const bool scrolls = linesHeight + kMemoChrome > memoHeight;
  return widest + kMemoChrome + (scrolls ? scrollBarWidth : 0);
}

int FieldHeight(const FieldSpec& field, const QFontMetrics& metrics, int editHeight) {
  if (field.controlKind == ControlKind::Memo) {
    return std::max(kMemoFieldHeight, 3 * metrics.lineSpacing() + 10);
  }
  return editHeight;
}

// The fields of each column of boxes: [begin, end) into schema.fields.
struct Column {
  size_t begin = 0;
  size_t end = 0;
  int fieldsHeight = 0;  // sum of the boxes' heights
  size_t rows() const { return end - begin; }
};

// The columns of boxes: `perColumn` fields in each (a window laid out
// automatically), or the table's left column and the rest.
std::vector<Column> SplitColumns(const TableSchema& schema, const QFontMetrics& metrics,
                                 int editHeight, size_t perColumn) {
  const size_t count = schema.fields.size();
  std::vector<Column> columns;
  if (perColumn > 0) {
    for (size_t begin = 0; begin < count; begin += perColumn) {
      columns.push_back({begin, std::min(count, begin + perColumn), 0});
    }
  } else {
    size_t left = count;
    if (schema.window.leftColumnFields > 0) {
      left = std::min(count, static_cast<size_t>(schema.window.leftColumnFields));
    }
    columns.push_back({0, left, 0});
    if (left < count) columns.push_back({left, count, 0});
  }
  for (Column& column : columns) {
    for (size_t i = column.begin; i < column.end; ++i) {
      column.fieldsHeight += FieldHeight(schema.fields[i], metrics, editHeight);
    }
  }
  return columns;
}

// The even gap between rows that lets every column fit `height`, within the
// readable bounds.
int RowGap(const std::vector<Column>& columns, int height) {
  int gap = kMaxRowGap;
  for (const Column& column : columns) {
    if (column.rows() < 2) continue;
    const int spare = height - column.fieldsHeight;
    gap = std::min(gap, spare / static_cast<int>(column.rows() - 1));
  }
  return std::clamp(gap, kMinRowGap, kMaxRowGap);
}

int ContentHeight(const std::vector<Column>& columns, int gap) {
  int height = 0;
  for (const Column& column : columns) {
    if (column.rows() == 0) continue;
    height = std::max(height, column.fieldsHeight + gap * static_cast<int>(column.rows() - 1));
  }
  return height;
}

int PanelHeight(const QFontMetrics& metrics) {
  return 2 * std::max(kMinButtonHeight, metrics.height() + 10) + 3 * kPanelPadding;
}

// The size of a window that the layout gives none: labelled boxes in as
// few columns as show every field within the screen's height, as many as
// fit its width at most, and a scrolled area beyond that.
struct AutoWindow {
  QSize client;
  size_t perColumn = 0;
};

AutoWindow LayOutAutomatically(const TableSchema& schema, const QFontMetrics& metrics,
                               int editHeight, int scrollBarWidth, QSize screen) {
  int labelWidth = 0;
  for (const FieldSpec& field : schema.fields) {
    if (field.label.empty()) continue;
    labelWidth =
        std::max(labelWidth, metrics.horizontalAdvance(QString::fromStdString(field.label)) + 2);
  }
  const int columnWidth = (labelWidth > 0 ? labelWidth + kLabelGap : 0) + kAutoBoxWidth;
  // The help memo as wide as it is with a scroll bar, which it has in a low window.
  const int around = 2 * kMargin + kListWidth + 2 * kGap +
                     HelpMemoWidth(schema, metrics, 0, scrollBarWidth) + scrollBarWidth;
  const int maxWidth = std::max(screen.width() - kScreenFrame, around + columnWidth);
  const int maxHeight = std::max(screen.height() - kScreenFrame, kAutoMinHeight);
  const size_t fit =
      static_cast<size_t>(std::max(1, (maxWidth - around + kGap) / (columnWidth + kGap)));
  const int boxesHeight = maxHeight - 2 * kMargin - PanelHeight(metrics) - kGap;

  const size_t count = schema.fields.size();
  AutoWindow window;
  size_t columns = 1;
  int contentHeight = 0;
  for (;; ++columns) {
    window.perColumn = (count + columns - 1) / columns;
    contentHeight =
        ContentHeight(SplitColumns(schema, metrics, editHeight, window.perColumn), kAutoRowGap);
    if (contentHeight <= boxesHeight || columns >= fit || columns >= count) break;
  }
  columns = (count + window.perColumn - 1) / window.perColumn;
  const bool scrolls = contentHeight > boxesHeight;
  const int width = around - (scrolls ? 0 : scrollBarWidth) +
                    static_cast<int>(columns) * (columnWidth + kGap) - kGap;
  const int height =
      scrolls ? maxHeight
              : std::max(kAutoMinHeight, 2 * kMargin + contentHeight + kGap + PanelHeight(metrics));
  window.client = QSize(width, height);
  return window;
}

}  // namespace

std::vector<std::string> HelpMemoLines(const TableSchema& schema) {
  if (!schema.helpLines.empty()) return schema.helpLines;
  return std::vector<std::string>(kHelpLines.begin(), kHelpLines.end());
}

EditorLayout LayOutEditor(const TableSchema& schema, const QFontMetrics& metrics, int editHeight,
                          int scrollBarWidth, QSize screen) {
  EditorLayout layout;
  int width = schema.window.clientWidth;
  int height = schema.window.clientHeight;
  size_t perColumn = 0;
  if (width <= 0 || height <= 0) {
    const AutoWindow automatic =
        LayOutAutomatically(schema, metrics, editHeight, scrollBarWidth, screen);
    width = automatic.client.width();
    height = automatic.client.height();
    perColumn = automatic.perColumn;
  }
  layout.client = QSize(width, height);
  layout.list = QRect(kMargin, kMargin, kListWidth, height - 2 * kMargin);

  // The panel of four buttons, two rows of two.
  const bool underHelp = schema.window.panelUnderHelpMemo;
  int buttonWidth = std::max(kMinButtonWidth, metrics.horizontalAdvance(Qs("增加记录")) + 20);
  const int buttonHeight = std::max(kMinButtonHeight, metrics.height() + 10);
  int panelWidth = 2 * buttonWidth + 3 * kPanelPadding;
  const int panelHeight = 2 * buttonHeight + 3 * kPanelPadding;

  // The help memo at the right edge, the panel under it if so arranged.
  const int helpHeight =
      underHelp ? height - 2 * kMargin - panelHeight - kGap : height - 2 * kMargin;
  int helpWidth = HelpMemoWidth(schema, metrics, helpHeight, scrollBarWidth);
  if (underHelp) {
    helpWidth = std::max(helpWidth, panelWidth);
    panelWidth = helpWidth;
    buttonWidth = (panelWidth - 3 * kPanelPadding) / 2;
  }
  const int helpLeft = width - kMargin - helpWidth;
  layout.helpMemo = QRect(helpLeft, kMargin, helpWidth, helpHeight);

  // The boxes between list and help memo.
  const int boxesLeft = kMargin + kListWidth + kGap;
  const int boxesWidth = helpLeft - kGap - boxesLeft;
  const int boxesBottom = underHelp ? height - kMargin : height - kMargin - panelHeight - kGap;
  const int available = boxesBottom - kMargin;

  // Boxes a little lower than the style's own height still show their text
  // whole; lower them before resorting to a scrolled area.
  const int lowestEdit = std::min(editHeight, metrics.height() + 4);
  for (int lower = editHeight; lower >= lowestEdit; --lower) {
    if (ContentHeight(SplitColumns(schema, metrics, lower, perColumn), kMinRowGap) <= available) {
      editHeight = lower;
      break;
    }
  }
  std::vector<Column> columns = SplitColumns(schema, metrics, editHeight, perColumn);
  const int gap = RowGap(columns, available);
  const int contentHeight = ContentHeight(columns, gap);
  layout.boxesScroll = contentHeight > available;
  const int contentWidth = layout.boxesScroll ? boxesWidth - scrollBarWidth : boxesWidth;
  layout.boxesContent = QSize(contentWidth, contentHeight);
  layout.boxesArea = layout.boxesScroll ? QRect(boxesLeft, kMargin, boxesWidth, available)
                                        : QRect(boxesLeft, kMargin, boxesWidth, contentHeight);

  layout.labels.resize(schema.fields.size());
  layout.boxes.resize(schema.fields.size());
  // Each column as wide as its longest label needs; the boxes of all columns
  // share the rest equally.
  const int columnCount = static_cast<int>(columns.size());
  std::vector<int> labelWidths(columns.size(), 0);
  int labelsTotal = 0;
  for (int c = 0; c < columnCount; ++c) {
    for (size_t i = columns[c].begin; i < columns[c].end; ++i) {
      const QString label = QString::fromStdString(schema.fields[i].label);
      if (label.isEmpty()) continue;
      labelWidths[c] = std::max(labelWidths[c], metrics.horizontalAdvance(label) + 2);
    }
    if (labelWidths[c] > 0) labelsTotal += labelWidths[c] + kLabelGap;
  }
  const int sharedBoxWidth = (contentWidth - kGap * (columnCount - 1) - labelsTotal) / columnCount;
  int left = 0;
  for (int c = 0; c < columnCount; ++c) {
    const Column& column = columns[c];
    const int boxLeft = labelWidths[c] > 0 ? left + labelWidths[c] + kLabelGap : left;
    int y = 0;
    for (size_t i = column.begin; i < column.end; ++i) {
      const FieldSpec& field = schema.fields[i];
      const int fieldHeight = FieldHeight(field, metrics, editHeight);
      if (!field.labelControl.empty())
        layout.labels[i] = QRect(left, y, labelWidths[c], editHeight);
      int boxWidth = sharedBoxWidth;
      if (schema.window.textBoxWidth > 0) {
        boxWidth = std::min(
            boxWidth, field.kind == FieldKind::Text ? schema.window.textBoxWidth : kNumberBoxWidth);
      }
      layout.boxes[i] = QRect(boxLeft, y, boxWidth, fieldHeight);
      y += fieldHeight + gap;
    }
    left = boxLeft + sharedBoxWidth + kGap;
  }

  // The panel under the help memo, or under the boxes.
  const int panelTop = underHelp || layout.boxesScroll ? height - kMargin - panelHeight
                                                       : layout.boxesArea.bottom() + 1 + kGap;
  const int panelLeft = underHelp ? helpLeft : boxesLeft;
  layout.panel = QRect(panelLeft, panelTop, panelWidth, panelHeight);
  const int secondX = 2 * kPanelPadding + buttonWidth;
  const int secondY = 2 * kPanelPadding + buttonHeight;
  layout.buttons = {QRect(kPanelPadding, kPanelPadding, buttonWidth, buttonHeight),
                    QRect(secondX, kPanelPadding, buttonWidth, buttonHeight),
                    QRect(kPanelPadding, secondY, buttonWidth, buttonHeight),
                    QRect(secondX, secondY, buttonWidth, buttonHeight)};
  return layout;
}

}  // namespace tbl::gui
