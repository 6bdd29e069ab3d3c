// Layout files: a table's layout as JSON, so that both programs open fixed-
// record tables beyond the built-in ones. The shape is what
// `tbltool schema NAME --json` prints, so a built-in layout written out and
// read back behaves exactly as the built-in one.
//
// Required: "recordSize" and "fields", each field with "label", "offset",
// "width" and "kind" (schemas/FieldKinds.h). Everything else is optional:
//   "table", "file"    the table's name and file name; default: the layout
//                      file's name without ".layout.json", and that plus ".tbl"
//   "editorClass", "unit", "formName"   default "T" + table, "Unit" + table, table
//   "helpMemo", "help" the help memo's name (default the first "MemoN" no
//                      field uses) and its lines (default the common help)
//   "window"           client "width" and "height", "centred", "left",
//                      "top", "leftColumnFields", "panelUnderHelpMemo",
//                      "textBoxWidth"; without a size the window is laid
//                      out automatically
//   "columns"          the list's two columns ("caption", "offset", "kind",
//                      "width"); default: the field at offset 0 and the
//                      first text field
//   "fixed"            fields no box shows ("offset", "width", "kind",
//                      "value": the constant add and save write)
// and per field "control" (default "EditN" by position, "MemoN" for a memo),
// "labelControl" (default "LabelN" when there is a label), "box" ("edit" or
// "memo", text only) and "parseDefault" (a number of the kind; for floating
// kinds also "inf", "-inf" or "nan" as text).
//
// A layout is refused when its JSON does not parse, a key is unknown or of
// the wrong type, a kind is unknown, a width does not fit its kind, a field
// lies past the record's end, fields overlap, or two fields share a label or
// a control. The failure is in step kLayoutFile on the layout file; its
// code says what is wrong and its first fact is the JSON pointer of the
// fault ("/fields/3/width"), as tablefile/Status.h lists them.
//
// Loaded layouts are owned by shared pointers: whoever opens a table with
// one keeps the pointer for as long as a session or window uses the schema.
// The built-in layouts are static and handed out through non-owning
// pointers of the same type.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "schemas/TableSchema.h"
#include "tablefile/Env.h"
#include "tablefile/Status.h"

namespace tbl {

using SchemaPtr = std::shared_ptr<const TableSchema>;

// A non-owning pointer to a schema that outlives every user (a built-in one).
SchemaPtr BorrowSchema(const TableSchema& schema);

// The layout JSON of `schema`: two-space indented, keys in a fixed order,
// ending with a line break.
std::string LayoutJson(const TableSchema& schema);

// Reads a layout from `json`. `fileName` is the layout file's path, for the
// default table name and the reason.
Status ParseLayout(std::string_view json, const std::string& fileName, SchemaPtr* schema);

// Reads the layout file at `path` (UTF-8) through `env`.
Status ReadLayoutFile(Env* env, const std::string& path, SchemaPtr* schema);

// The user's layout folder: $XDG_CONFIG_HOME/tbledit/layouts, else
// $HOME/.config/tbledit/layouts; on Windows %APPDATA%/tbledit/layouts.
// Empty when the environment names no such place.
std::string UserLayoutFolder();

// Which layout a table file is opened with.
struct LayoutRequest {
  std::string tableFile;   // the table file's path
  std::string tableName;   // a table name or file name given by the user; may be empty
  std::string layoutFile;  // a layout file given by the user; may be empty
};

// The layout for `request`: the layout file if one is given; else the
// built-in table named by tableName, or by the table file's name; else the
// layout "NAME.layout.json" in the user's layout folder for that name. A
// user's layout thus replaces a built-in one only when given as layoutFile.
// Fails with kUnknownTable (tableName names neither a built-in table nor a
// user's layout; detail = tableName), with kUnknownFileName (no tableName,
// and the table file's name matches neither; detail = the file's name), or
// as reading the layout file found fails.
Status ResolveLayout(Env* env, const LayoutRequest& request, SchemaPtr* schema);

}  // namespace tbl
