// What the editor knows of one table: its file name, names of its window,
// record size, the two list columns, the fields bound to boxes in record
// order, fixed fields that no box shows, and the window's size and
// arrangement. Schemas are plain data; one unit per table under schemas/.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tbl {

enum class FieldKind {
  Int32,  // signed 32-bit little-endian, 4 bytes
  Int64,  // signed 64-bit little-endian, 8 bytes
  Text,   // zero-terminated code page 936 bytes in a fixed width
};

enum class ControlKind {
  Edit,  // single-line box ("Edit3")
  Memo,  // multi-line box ("Memo1"); lines are stored separated by CR LF
};

// One field shown in a box.
struct FieldSpec {
  std::string control;       // "Edit1", "Memo1", ...: the box's object name
  std::string label;         // caption of the label beside it (may be empty)
  std::string labelControl;  // "Label1", ...: the label's object name (empty if none)
  uint32_t offset = 0;
  uint32_t width = 0;
  FieldKind kind = FieldKind::Int32;
  int64_t parseDefault = 0;  // stored for numeric text the number syntax does not accept
  ControlKind controlKind = ControlKind::Edit;

  // How messages name the field: its label, or its control when it has none.
  const std::string& name() const { return label.empty() ? control : label; }
};

// A field no box shows; add and save write its constant.
struct FixedField {
  uint32_t offset = 0;
  uint32_t width = 0;
  FieldKind kind = FieldKind::Int32;
  int64_t number = 0;  // the constant of an int32 / int64 field
  std::string text;    // the constant of a text field (UTF-8)
};

// One of the two columns of the record list.
struct ListColumn {
  std::string caption;
  uint32_t offset = 0;
  FieldKind kind = FieldKind::Int32;
  int width = 60;  // pixels
};

// Window size and arrangement.
struct WindowSpec {
  int clientWidth = 0;
  int clientHeight = 0;
  bool centred = true;  // otherwise at (left, top) on the screen
  int left = 0;
  int top = 0;
  // Fields in the left column of boxes; the rest form a second column.
  // Equal to the number of fields for one column.
  int leftColumnFields = 0;
  // The button panel stands under the help memo at the right edge instead of under the boxes.
  bool panelUnderHelpMemo = false;
  // Width in pixels of the boxes of text fields, where a table sets it apart
  // from its number boxes (SetObjectBase); 0 keeps every box the same width.
  int textBoxWidth = 0;
};

struct TableSchema {
  std::string name;         // "NpcBase"
  std::string fileName;     // "NpcBase.tbl": button caption, dialog filter, window caption
  std::string editorClass;  // "TNpcBase"
  std::string unit;         // "UnitNpcBase"
  std::string formName;     // "NpcBase": the editor window's object name
  uint32_t recordSize = 0;
  std::array<ListColumn, 2> columns;
  std::vector<FieldSpec> fields;  // record order
  std::vector<FixedField> fixed;  // record order
  std::string helpMemo;           // "Memo1" or "Memo2": the read-only help memo
  WindowSpec window;
};

}  // namespace tbl
