// What the editor knows of one table: its file name, names of its window,
// record size, the two list columns, the fields bound to boxes in record
// order, fixed fields that no box shows, and the window's size and
// arrangement. Schemas are plain data: one unit per built-in table under
// schemas/, or read from a layout file (exchange/LayoutFile.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tbl {

// Numbers are little-endian. The 26 built-in tables use only the first
// three; layout files may use every kind (schemas/FieldKinds.h names them).
enum class FieldKind {
  Int32,    // signed 32-bit, 4 bytes
  Int64,    // signed 64-bit, 8 bytes
  Text,     // zero-terminated code page 936 bytes in a fixed width
  Int8,     // signed 8-bit, 1 byte
  UInt8,    // unsigned 8-bit, 1 byte
  Int16,    // signed 16-bit, 2 bytes
  UInt16,   // unsigned 16-bit, 2 bytes
  UInt32,   // unsigned 32-bit, 4 bytes
  UInt64,   // unsigned 64-bit, 8 bytes
  Float32,  // IEEE 754 binary32, 4 bytes
  Float64,  // IEEE 754 binary64, 8 bytes
  Bytes,    // raw bytes in a fixed width, shown as hexadecimal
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
  // Stored for a text the kind does not accept: for the integer kinds this
  // number (an unsigned 64-bit value as its bit pattern), for the floating
  // kinds parseDefaultReal, for bytes all zero.
  int64_t parseDefault = 0;
  ControlKind controlKind = ControlKind::Edit;
  double parseDefaultReal = 0;

  // How messages name the field: its label, or its control when it has none.
  const std::string& name() const { return label.empty() ? control : label; }
};

// A field no box shows; add and save write its constant.
struct FixedField {
  uint32_t offset = 0;
  uint32_t width = 0;
  FieldKind kind = FieldKind::Int32;
  int64_t number = 0;  // the constant of an integer field (unsigned 64-bit: its bit pattern)
  std::string text;    // the constant of a text field (UTF-8), or of bytes (hexadecimal)
  double real = 0;     // the constant of a floating field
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
  // The client size; 0 by 0 for a layout that gives none, whose window is
  // then laid out automatically to fit its fields and the screen.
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
  // The help memo's lines; empty for the common help text every editor shows.
  std::vector<std::string> helpLines = {};
};

}  // namespace tbl
