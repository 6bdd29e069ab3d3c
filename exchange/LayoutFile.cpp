/*
 * Turns a layout file's JSON into a TableSchema, turns a schema back into that JSON, and finds the
 * schema a table needs. ParseLayout refuses oversized or too deeply nested text before the JSON
 * library parses it. Reader::Read then walks the tree. It reads recordSize first, since every
 * field, fixed value and column is checked against it, then names, fields and fixed values, then
 * the uniqueness and overlap checks, help, window and list columns. Each fault is a Status
 * carrying a path such as /fields/2/offset. ResolveLayout tries an explicit layout file, then a
 * built-in table, then NAME.layout.json in the user's layout folder.
 */
#include "exchange/LayoutFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "editor/FieldConversion.h"
#include "editor/Utf8.h"
#include "schemas/Catalogue.h"
#include "schemas/FieldKinds.h"
#include "tablefile/FileSteps.h"
#include "tablefile/LittleEndian.h"

namespace tbl {
namespace {

using Json = nlohmann::ordered_json;

// A layout file is a page of text; anything far larger is not one.
constexpr uint64_t kMaxLayoutBytes = 1 << 20;
// Records beyond this are no table's (the largest built-in is 7,404 bytes);
// it also keeps offset + width in range and what one record costs small.
constexpr uint64_t kMaxRecordSize = 1 << 20;
// A layout nests three levels deep; far deeper is no layout, and is refused
// before it is parsed.
constexpr int kMaxNesting = 64;

// Where `text` first nests arrays and objects deeper than kMaxNesting (the
// offset of the bracket), or npos.
size_t TooDeepAt(std::string_view text) {
  // Counts bracket depth outside strings. Sixty-five opening brackets in a row return the offset
  // of the 65th, which is 64.
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped byte, so \" does not end the string and a bracket after a backslash is
        // not counted.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string_view::npos;
}

// Pixel widths of the two list columns when a column gives none, and for the columns chosen from
// the fields.
constexpr int kDefaultFirstColumnWidth = 60;
constexpr int kDefaultSecondColumnWidth = 100;

// Changes only A..Z, which is enough to compare a ".TBL" suffix without regard to case.
std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// ---- writing ----

// A floating value as JSON: a number, or its box text when JSON has none.
Json RealJson(double value, FieldKind kind) {
  // JSON has no NaN or infinity. Such a value is stored in the kind's width, narrowed to float for
  // four bytes, and written as the text DisplayField shows for those bytes. Reader::Value reads
  // that text back.
  if (std::isfinite(value)) return Json(value);
  const uint32_t width = KindWidth(kind);
  std::vector<uint8_t> bytes(width, 0);
  const uint64_t pattern = width == 4 ? std::bit_cast<uint32_t>(static_cast<float>(value))
                                      : std::bit_cast<uint64_t>(value);
  StoreLittleEndian(pattern, static_cast<int>(width), bytes.data());
  return Json(DisplayField({0, width, kind}, bytes.data(), LineMode::SingleLine));
}

Json IntegerJson(int64_t number, FieldKind kind) {
  // A UInt64 value held in int64_t bits is cast back, so all ones is written as
  // 18446744073709551615 rather than -1.
  if (kind == FieldKind::UInt64) return Json(static_cast<uint64_t>(number));
  return Json(number);
}

// Text and Bytes kinds fall through and write the plain integer.
Json ParseDefaultJson(const FieldSpec& field) {
  if (IsFloatKind(field.kind)) return RealJson(field.parseDefaultReal, field.kind);
  if (IsIntegerKind(field.kind)) return IntegerJson(field.parseDefault, field.kind);
  return Json(field.parseDefault);
}

Json FixedValueJson(const FixedField& fixed) {
  if (fixed.kind == FieldKind::Text || fixed.kind == FieldKind::Bytes) return Json(fixed.text);
  if (IsFloatKind(fixed.kind)) return RealJson(fixed.real, fixed.kind);
  return IntegerJson(fixed.number, fixed.kind);
}

// ---- reading ----

class Reader {
 public:
  explicit Reader(std::string fileName) : fileName_(std::move(fileName)) {}

  Status Read(const Json& root, TableSchema* schema);

 private:
  Status Known(const Json& object, const std::string& where,
               std::initializer_list<const char*> keys);
  static Status Object(const Json* value, const std::string& where);
  static Status Unsigned(const Json& value, const std::string& where, uint64_t max, uint64_t* out);
  static Status Integer(const Json& value, const std::string& where, int64_t* out);
  static Status String(const Json& value, const std::string& where, std::string* out);
  static Status Bool(const Json& value, const std::string& where, bool* out);
  static Status Kind(const Json& value, const std::string& where, FieldKind* out);
  static Status Width(FieldKind kind, uint64_t width, const std::string& where);
  static Status Value(const Json& value, const std::string& where, FieldKind kind, uint32_t width,
                      int64_t* number, double* real, std::string* text);
  Status ReadField(const Json& value, const std::string& where, size_t index, uint32_t recordSize,
                   FieldSpec* field);
  Status ReadFixed(const Json& value, const std::string& where, uint32_t recordSize,
                   FixedField* fixed);
  Status ReadWindow(const Json& value, WindowSpec* window);
  Status ReadColumns(const Json& value, const TableSchema& schema,
                     std::array<ListColumn, 2>* columns);

  std::string fileName_;
};

// Builds fault paths: At("/fields", 2) is "/fields/2", and At("", "table") is "/table".
std::string At(const std::string& where, const std::string& key) { return where + "/" + key; }
std::string At(const std::string& where, size_t index) {
  return where + "/" + std::to_string(index);
}

// The first key not in `keys` fails with its path, so a misspelt key is reported instead of being
// ignored.
Status Reader::Known(const Json& object, const std::string& where,
                     std::initializer_list<const char*> keys) {
  for (const auto& item : object.items()) {
    const std::string& key = item.key();
    if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; })) {
      return Status::Of(StatusCode::kLayoutUnknownKey, {At(where, key), key});
    }
  }
  return Status::Ok();
}

// An empty path is the root and is reported as "/".
Status Reader::Object(const Json* value, const std::string& where) {
  if (!value->is_object())
    return Status::Of(StatusCode::kLayoutNotObject, {where.empty() ? "/" : where});
  return Status::Ok();
}

// Accepts JSON integers only: 4.0 and 2e3 are parsed as floats and refused, and so is any negative
// integer. The range check comes after, against `max`.
Status Reader::Unsigned(const Json& value, const std::string& where, uint64_t max, uint64_t* out) {
  if (!value.is_number_integer() ||
      (value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() < 0)) {
    return Status::Of(StatusCode::kLayoutNotUnsigned, {where});
  }
  *out = value.get<uint64_t>();
  if (*out > max) {
    return Status::Of(StatusCode::kLayoutNumberTooLarge,
                      {where, std::to_string(*out), std::to_string(max)});
  }
  return Status::Ok();
}

// Refuses floats and unsigned values above INT64_MAX, which get<int64_t> could not hold.
Status Reader::Integer(const Json& value, const std::string& where, int64_t* out) {
  if (!value.is_number_integer() ||
      (value.is_number_unsigned() &&
       value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))) {
    return Status::Of(StatusCode::kLayoutNotInteger, {where});
  }
  *out = value.get<int64_t>();
  return Status::Ok();
}

Status Reader::String(const Json& value, const std::string& where, std::string* out) {
  if (!value.is_string()) return Status::Of(StatusCode::kLayoutNotString, {where});
  *out = value.get<std::string>();
  return Status::Ok();
}

Status Reader::Bool(const Json& value, const std::string& where, bool* out) {
  if (!value.is_boolean()) return Status::Of(StatusCode::kLayoutNotBool, {where});
  *out = value.get<bool>();
  return Status::Ok();
}

Status Reader::Kind(const Json& value, const std::string& where, FieldKind* out) {
  if (!value.is_string()) return Status::Of(StatusCode::kLayoutNotKindName, {where});
  std::optional<FieldKind> kind = KindFromName(value.get<std::string>());
  if (!kind) {
    return Status::Of(StatusCode::kLayoutUnknownKind, {where, value.get<std::string>()});
  }
  *out = *kind;
  return Status::Ok();
}

// A kind with a set width must be given exactly that width. A kind whose KindWidth is 0 takes any
// width but zero. The kind's width is checked first, so a zero width on a kind with a set width
// reports the mismatch.
Status Reader::Width(FieldKind kind, uint64_t width, const std::string& where) {
  const uint32_t fixed = KindWidth(kind);
  if (fixed != 0 && width != fixed) {
    return Status::Of(StatusCode::kLayoutWidthOfKind,
                      {where, std::to_string(width), KindName(kind), std::to_string(fixed)});
  }
  if (width == 0) return Status::Of(StatusCode::kLayoutZeroWidth, {where});
  return Status::Ok();
}

// A constant or parse default of `kind`: an integer in the kind's range, a
// floating number (or its text), a text, or the hexadecimal bytes.
Status Reader::Value(const Json& value, const std::string& where, FieldKind kind, uint32_t width,
                     int64_t* number, double* real, std::string* text) {
  // A field placed at 0 over a scratch buffer of `width` bytes lets the kind's own text checks and
  // storage be reused on a value that belongs to no record.
  const FieldPlace place{0, width, kind};
  std::vector<uint8_t> scratch(width, 0);
  if (kind == FieldKind::Text) return String(value, where, text);
  // A Bytes value stays as the given text once AcceptsText has judged it for the width.
  if (kind == FieldKind::Bytes) {
    if (!value.is_string() || !AcceptsText(place, value.get<std::string>())) {
      return Status::Of(StatusCode::kLayoutNotHex, {where, std::to_string(width)});
    }
    *text = value.get<std::string>();
    return Status::Ok();
  }
  if (IsFloatKind(kind)) {
    if (value.is_number()) {
      *real = value.get<double>();
      // A finite number that a float cannot hold, such as 1e39, is refused for Float32. An
      // infinity given as text takes the string path below.
      if (kind == FieldKind::Float32 && std::isfinite(*real) &&
          !std::isfinite(static_cast<float>(*real))) {
        return Status::Of(StatusCode::kLayoutOutOfRange, {where, KindName(kind)});
      }
      return Status::Ok();
    }
    // Text such as the box shows for NaN is stored in the scratch bytes and read back as a bit
    // pattern, widened from float for four bytes.
    if (value.is_string() && AcceptsText(place, value.get<std::string>())) {
      StoreField(place, value.get<std::string>(), 0, "", scratch.data());
      const uint64_t pattern = LoadLittleEndian(scratch.data(), static_cast<int>(width));
      *real = width == 4 ? static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(pattern)))
                         : std::bit_cast<double>(pattern);
      return Status::Ok();
    }
    return Status::Of(StatusCode::kLayoutNotReal, {where});
  }
  // An integer kind: the number in decimal through the kind's own syntax,
  // which checks the range.
  std::string decimal;
  // JSON integers are turned into decimal text, so the kind's own AcceptsText decides the range.
  if (value.is_number_unsigned()) {
    decimal = std::to_string(value.get<uint64_t>());
  } else if (value.is_number_integer()) {
    decimal = std::to_string(value.get<int64_t>());
  } else {
    return Status::Of(StatusCode::kLayoutNotInteger, {where});
  }
  if (!AcceptsText(place, decimal)) {
    return Status::Of(StatusCode::kLayoutOutOfRange, {where, KindName(kind), decimal});
  }
  StoreField(place, decimal, 0, "", scratch.data());
  uint64_t pattern = LoadLittleEndian(scratch.data(), static_cast<int>(width));
  // For width 2 and "-1", the stored pattern is 0xFFFF and sign is 0x8000. (0xFFFF ^ 0x8000) -
  // 0x8000 wraps to all ones, which is -1 as int64_t.
  if (IsSignedKind(kind) && width < 8) {  // sign-extend
    const uint64_t sign = uint64_t{1} << (8 * width - 1);
    pattern = (pattern ^ sign) - sign;
  }
  *number = static_cast<int64_t>(pattern);
  return Status::Ok();
}

// Reads one element of /fields. Label, offset, width and kind are required. box is read before the
// default control name, because that name's prefix depends on it. parseDefault is read last,
// because its checks need the kind and width.
Status Reader::ReadField(const Json& value, const std::string& where, size_t index,
                         uint32_t recordSize, FieldSpec* field) {
  if (Status f = Object(&value, where); !f.ok()) return f;
  if (Status f = Known(
          value, where,
          {"control", "label", "offset", "width", "kind", "parseDefault", "labelControl", "box"});
      !f.ok()) {
    return f;
  }
  for (const char* key : {"label", "offset", "width", "kind"}) {
    if (!value.contains(key))
      return Status::Of(StatusCode::kLayoutMissingKey, {At(where, key), key});
  }
  if (Status f = String(value["label"], At(where, "label"), &field->label); !f.ok()) return f;
  uint64_t offset = 0;
  uint64_t width = 0;
  if (Status f = Unsigned(value["offset"], At(where, "offset"), kMaxRecordSize, &offset); !f.ok())
    return f;
  if (Status f = Unsigned(value["width"], At(where, "width"), kMaxRecordSize, &width); !f.ok())
    return f;
  if (Status f = Kind(value["kind"], At(where, "kind"), &field->kind); !f.ok()) return f;
  if (Status f = Width(field->kind, width, At(where, "width")); !f.ok()) return f;
  // Offset and width are each at most 2^20, so their sum cannot overflow. With recordSize 8,
  // offset 6 and width 4, the sum is 10 and the field is refused.
  if (offset + width > recordSize) {
    return Status::Of(StatusCode::kLayoutPastRecord,
                      {At(where, "width"), std::to_string(offset), std::to_string(width),
                       std::to_string(recordSize)});
  }
  field->offset = static_cast<uint32_t>(offset);
  field->width = static_cast<uint32_t>(width);

  if (value.contains("box")) {
    std::string box;
    if (Status f = String(value["box"], At(where, "box"), &box); !f.ok()) return f;
    if (box != "edit" && box != "memo") {
      return Status::Of(StatusCode::kLayoutNotBox, {At(where, "box")});
    }
    if (box == "memo" && field->kind != FieldKind::Text) {
      return Status::Of(StatusCode::kLayoutMemoNotText, {At(where, "box")});
    }
    field->controlKind = box == "memo" ? ControlKind::Memo : ControlKind::Edit;
  }
  // The default name comes from the field's position: the first field gets "Edit1", or "Memo1"
  // when its box is memo. A given control may not be empty.
  const std::string position = std::to_string(index + 1);
  field->control = (field->controlKind == ControlKind::Memo ? "Memo" : "Edit") + position;
  if (value.contains("control")) {
    if (Status f = String(value["control"], At(where, "control"), &field->control); !f.ok())
      return f;
    if (field->control.empty()) {
      return Status::Of(StatusCode::kLayoutEmptyControl, {At(where, "control")});
    }
  }
  // A field without a label gets no label control unless one is given.
  field->labelControl = field->label.empty() ? "" : "Label" + position;
  if (value.contains("labelControl")) {
    if (Status f = String(value["labelControl"], At(where, "labelControl"), &field->labelControl);
        !f.ok()) {
      return f;
    }
  }
  // parseDefault is ignored for Text fields. A Bytes field accepts only 0. Other kinds go through
  // Value, whose text output is not kept.
  if (value.contains("parseDefault") && field->kind != FieldKind::Text) {
    std::string unused;
    if (field->kind == FieldKind::Bytes) {
      int64_t zero = 0;
      if (Status f = Integer(value["parseDefault"], At(where, "parseDefault"), &zero); !f.ok())
        return f;
      if (zero != 0) {
        return Status::Of(StatusCode::kLayoutBytesDefault, {At(where, "parseDefault")});
      }
    } else if (Status f =
                   Value(value["parseDefault"], At(where, "parseDefault"), field->kind,
                         field->width, &field->parseDefault, &field->parseDefaultReal, &unused);
               !f.ok()) {
      return f;
    }
  }
  return Status::Ok();
}

// Reads one element of /fixed. All four keys are required, the bounds are the same as a field's,
// and the value is read through Value into whichever of number, real or text the kind uses.
Status Reader::ReadFixed(const Json& value, const std::string& where, uint32_t recordSize,
                         FixedField* fixed) {
  if (Status f = Object(&value, where); !f.ok()) return f;
  if (Status f = Known(value, where, {"offset", "width", "kind", "value"}); !f.ok()) return f;
  for (const char* key : {"offset", "width", "kind", "value"}) {
    if (!value.contains(key))
      return Status::Of(StatusCode::kLayoutMissingKey, {At(where, key), key});
  }
  uint64_t offset = 0;
  uint64_t width = 0;
  if (Status f = Unsigned(value["offset"], At(where, "offset"), kMaxRecordSize, &offset); !f.ok())
    return f;
  if (Status f = Unsigned(value["width"], At(where, "width"), kMaxRecordSize, &width); !f.ok())
    return f;
  if (Status f = Kind(value["kind"], At(where, "kind"), &fixed->kind); !f.ok()) return f;
  if (Status f = Width(fixed->kind, width, At(where, "width")); !f.ok()) return f;
  if (offset + width > recordSize) {
    return Status::Of(StatusCode::kLayoutPastRecord,
                      {At(where, "width"), std::to_string(offset), std::to_string(width),
                       std::to_string(recordSize)});
  }
  fixed->offset = static_cast<uint32_t>(offset);
  fixed->width = static_cast<uint32_t>(width);
  return Value(value["value"], At(where, "value"), fixed->kind, fixed->width, &fixed->number,
               &fixed->real, &fixed->text);
}

// Each key is optional, and one that is absent leaves the WindowSpec member as it was.
Status Reader::ReadWindow(const Json& value, WindowSpec* window) {
  const std::string where = "/window";
  if (Status f = Object(&value, where); !f.ok()) return f;
  if (Status f = Known(value, where,
                       {"width", "height", "centred", "left", "top", "leftColumnFields",
                        "panelUnderHelpMemo", "textBoxWidth"});
      !f.ok()) {
    return f;
  }
  // Bounds sizes so the cast to int below stays in range.
  const uint64_t kMaxPixels = 100000;
  struct Number {
    const char* key;
    int* to;
  };
  for (Number n : {Number{"width", &window->clientWidth}, Number{"height", &window->clientHeight},
                   Number{"leftColumnFields", &window->leftColumnFields},
                   Number{"textBoxWidth", &window->textBoxWidth}}) {
    if (!value.contains(n.key)) continue;
    uint64_t number = 0;
    if (Status f = Unsigned(value[n.key], At(where, n.key), kMaxPixels, &number); !f.ok()) return f;
    *n.to = static_cast<int>(number);
  }
  for (Number n : {Number{"left", &window->left}, Number{"top", &window->top}}) {
    if (!value.contains(n.key)) continue;
    int64_t number = 0;
    if (Status f = Integer(value[n.key], At(where, n.key), &number); !f.ok()) return f;
    // left and top may be negative, within ±100000.
    if (number < -100000 || number > 100000) {
      return Status::Of(StatusCode::kLayoutOffScreen, {At(where, n.key)});
    }
    *n.to = static_cast<int>(number);
  }
  if (value.contains("centred")) {
    if (Status f = Bool(value["centred"], At(where, "centred"), &window->centred); !f.ok())
      return f;
  }
  if (value.contains("panelUnderHelpMemo")) {
    if (Status f = Bool(value["panelUnderHelpMemo"], At(where, "panelUnderHelpMemo"),
                        &window->panelUnderHelpMemo);
        !f.ok()) {
      return f;
    }
  }
  // If one of width and height ends up 0 and the other does not, the fault names the zero one.
  // Width 800 with height 0 names "height".
  if ((window->clientWidth == 0) != (window->clientHeight == 0)) {
    return Status::Of(StatusCode::kLayoutHalfSize,
                      {At(where, window->clientWidth == 0 ? "width" : "height")});
  }
  return Status::Ok();
}

Status Reader::ReadColumns(const Json& value, const TableSchema& schema,
                           std::array<ListColumn, 2>* columns) {
  const std::string where = "/columns";
  // The list shows exactly two columns.
  if (!value.is_array() || value.size() != 2) {
    return Status::Of(StatusCode::kLayoutNotTwoColumns, {where});
  }
  for (size_t c = 0; c < 2; ++c) {
    const Json& column = value[c];
    const std::string at = At(where, c);
    ListColumn& out = (*columns)[c];
    if (Status f = Object(&column, at); !f.ok()) return f;
    if (Status f = Known(column, at, {"caption", "offset", "kind", "width"}); !f.ok()) return f;
    for (const char* key : {"caption", "offset", "kind"}) {
      if (!column.contains(key))
        return Status::Of(StatusCode::kLayoutMissingKey, {At(at, key), key});
    }
    if (Status f = String(column["caption"], At(at, "caption"), &out.caption); !f.ok()) return f;
    uint64_t offset = 0;
    if (Status f = Unsigned(column["offset"], At(at, "offset"), kMaxRecordSize, &offset); !f.ok())
      return f;
    if (Status f = Kind(column["kind"], At(at, "kind"), &out.kind); !f.ok()) return f;
    out.offset = static_cast<uint32_t>(offset);
    out.width = c == 0 ? kDefaultFirstColumnWidth : kDefaultSecondColumnWidth;
    if (column.contains("width")) {
      uint64_t width = 0;
      // A column's pixel width is capped at 10000.
      if (Status f = Unsigned(column["width"], At(at, "width"), 10000, &width); !f.ok()) return f;
      out.width = static_cast<int>(width);
    }
    const auto field = std::find_if(schema.fields.begin(), schema.fields.end(), [&](const auto& f) {
      return f.offset == out.offset && f.kind == out.kind;
    });
    const uint32_t width = KindWidth(out.kind);
    // A kind with a set width needs only to fit in the record. A kind with width 0 has no width of
    // its own here, so it must match a field's offset and kind.
    if (width == 0 ? field == schema.fields.end() : offset + width > schema.recordSize) {
      return Status::Of(StatusCode::kLayoutNoColumnField,
                        {At(at, "offset"), std::to_string(offset), KindName(out.kind)});
    }
  }
  return Status::Ok();
}

// The table name a layout file's name gives: "NpcBase.layout.json" -> "NpcBase".
std::string NameFromFileName(const std::string& fileName) {
  // ".layout.json" is tried before ".json", so "Npc.json" gives "Npc". A name that is only a
  // suffix is kept whole.
  std::string name = FileNameOf(fileName);
  for (const char* suffix : {".layout.json", ".json"}) {
    const std::string s = suffix;
    if (name.size() > s.size() && name.ends_with(s)) return name.substr(0, name.size() - s.size());
  }
  return name;
}

Status Reader::Read(const Json& root, TableSchema* schema) {
  if (Status f = Object(&root, ""); !f.ok()) return f;
  if (Status f = Known(root, "",
                       {"table", "file", "editorClass", "unit", "formName", "recordSize",
                        "helpMemo", "window", "columns", "fields", "fixed", "help"});
      !f.ok()) {
    return f;
  }
  for (const char* key : {"recordSize", "fields"}) {
    if (!root.contains(key)) {
      return Status::Of(StatusCode::kLayoutMissingKey, {At("", key), key});
    }
  }
  uint64_t recordSize = 0;
  // Read first, because every field, fixed value and column is bounded by it.
  if (Status f = Unsigned(root["recordSize"], "/recordSize", kMaxRecordSize, &recordSize); !f.ok())
    return f;
  if (recordSize == 0) return Status::Of(StatusCode::kLayoutZeroRecordSize, {"/recordSize"});
  schema->recordSize = static_cast<uint32_t>(recordSize);

  // The name comes from the file name unless /table gives one. The other names follow from it and
  // can each be overridden: "NpcBase" gives "NpcBase.tbl", "TNpcBase", "UnitNpcBase" and
  // "NpcBase".
  schema->name = NameFromFileName(fileName_);
  if (root.contains("table")) {
    if (Status f = String(root["table"], "/table", &schema->name); !f.ok()) return f;
  }
  if (schema->name.empty()) return Status::Of(StatusCode::kLayoutEmptyTable, {"/table"});
  schema->fileName = schema->name + ".tbl";
  schema->editorClass = "T" + schema->name;
  schema->unit = "Unit" + schema->name;
  schema->formName = schema->name;
  struct Text {
    const char* key;
    std::string* to;
  };
  for (Text t : {Text{"file", &schema->fileName}, Text{"editorClass", &schema->editorClass},
                 Text{"unit", &schema->unit}, Text{"formName", &schema->formName}}) {
    if (!root.contains(t.key)) continue;
    if (Status f = String(root[t.key], At("", t.key), t.to); !f.ok()) return f;
  }

  const Json& fields = root["fields"];
  // At least one field is required. The default columns below take fields[0].
  if (!fields.is_array() || fields.empty()) {
    return Status::Of(StatusCode::kLayoutNoFields, {"/fields"});
  }
  // Sized first and read in place. Each field's index gives its default control names.
  schema->fields.resize(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    if (Status f =
            ReadField(fields[i], At("/fields", i), i, schema->recordSize, &schema->fields[i]);
        !f.ok()) {
      return f;
    }
  }
  if (root.contains("fixed")) {
    const Json& fixed = root["fixed"];
    if (!fixed.is_array()) return Status::Of(StatusCode::kLayoutNotArray, {"/fixed"});
    schema->fixed.resize(fixed.size());
    for (size_t i = 0; i < fixed.size(); ++i) {
      if (Status f = ReadFixed(fixed[i], At("/fixed", i), schema->recordSize, &schema->fixed[i]);
          !f.ok()) {
        return f;
      }
    }
  }

  // Labels and controls name fields on the command line and in exports:
  // each must name one field.
  std::map<std::string, size_t> labels;
  // Every field has a control, whether default or given, so each is checked. Only non-empty labels
  // are checked. A fault names the earlier field's index.
  std::map<std::string, size_t> controls;
  for (size_t i = 0; i < schema->fields.size(); ++i) {
    const FieldSpec& field = schema->fields[i];
    const std::string at = At("/fields", i);
    if (!field.label.empty()) {
      auto [it, fresh] = labels.emplace(field.label, i);
      if (!fresh) {
        return Status::Of(StatusCode::kLayoutSameLabel,
                          {At(at, "label"), field.label, std::to_string(it->second)});
      }
    }
    auto [it, fresh] = controls.emplace(field.control, i);
    if (!fresh) {
      return Status::Of(StatusCode::kLayoutSameControl,
                        {At(at, "control"), field.control, std::to_string(it->second)});
    }
  }

  // No byte may belong to two fields.
  struct Span {
    uint32_t offset;
    uint32_t width;
    std::string where;
  };
  std::vector<Span> spans;
  for (size_t i = 0; i < schema->fields.size(); ++i) {
    spans.push_back({schema->fields[i].offset, schema->fields[i].width, At("/fields", i)});
  }
  for (size_t i = 0; i < schema->fixed.size(); ++i) {
    spans.push_back({schema->fixed[i].offset, schema->fixed[i].width, At("/fixed", i)});
  }
  // Sorted by offset, comparing neighbours is enough. If span j overlaps an earlier span i, then
  // span i+1 starts no later than j and so overlaps i too. A field at 0 with width 4 and a fixed
  // value at 2 fail with 2 < 0 + 4.
  std::stable_sort(spans.begin(), spans.end(),
                   [](const Span& a, const Span& b) { return a.offset < b.offset; });
  for (size_t i = 1; i < spans.size(); ++i) {
    const Span& before = spans[i - 1];
    const Span& after = spans[i];
    if (after.offset < before.offset + before.width) {
      return Status::Of(StatusCode::kLayoutOverlap,
                        {after.where + "/offset", before.where, std::to_string(before.offset),
                         std::to_string(before.width)});
    }
  }

  // The default is the first "MemoN" that is no field's control: with a field named Memo1 it is
  // Memo2. It is set before /helpMemo is read, so a given value wins.
  schema->helpMemo.clear();
  for (int n = 1; schema->helpMemo.empty(); ++n) {
    const std::string memo = "Memo" + std::to_string(n);
    if (!controls.contains(memo)) schema->helpMemo = memo;
  }
  if (root.contains("helpMemo")) {
    if (Status f = String(root["helpMemo"], "/helpMemo", &schema->helpMemo); !f.ok()) return f;
  }
  if (root.contains("help")) {
    const Json& help = root["help"];
    if (!help.is_array()) return Status::Of(StatusCode::kLayoutNotLines, {"/help"});
    for (size_t i = 0; i < help.size(); ++i) {
      std::string line;
      if (Status f = String(help[i], At("/help", i), &line); !f.ok()) return f;
      schema->helpLines.push_back(line);
    }
  }
  if (root.contains("window")) {
    if (Status f = ReadWindow(root["window"], &schema->window); !f.ok()) return f;
  }

  if (root.contains("columns")) {
    if (Status f = ReadColumns(root["columns"], *schema, &schema->columns); !f.ok()) return f;
  } else {
    // The number at offset 0 (or the first field) and the first text field.
    const FieldSpec* first = &schema->fields[0];
    // After the overlap check, at most one field starts at offset 0.
    for (const FieldSpec& field : schema->fields) {
      if (field.offset == 0) first = &field;
    }
    const FieldSpec* second = nullptr;
    for (const FieldSpec& field : schema->fields) {
      if (&field != first && field.kind == FieldKind::Text) {
        second = &field;
        break;
      }
    }
    // The fallback is the second field, or the first again when there is only one.
    if (second == nullptr) second = schema->fields.size() > 1 ? &schema->fields[1] : first;
    schema->columns = {{{first->name(), first->offset, first->kind, kDefaultFirstColumnWidth},
                        {second->name(), second->offset, second->kind, kDefaultSecondColumnWidth}}};
  }
  return Status::Ok();
}

// A fault at the place of byte `byte` of `text`, with one more fact.
Status AtByte(StatusCode code, std::string_view text, size_t byte, std::string more = {}) {
  // Reports the byte's line and column as PlaceOfByte gives them.
  const TextPlace place = PlaceOfByte(text, byte);
  return Status::Of(code,
                    {std::to_string(place.line), std::to_string(place.column), std::move(more)});
}

}  // namespace

// Uses shared_ptr's aliasing constructor with an empty owner. The pointer owns nothing, so
// `schema` must outlive every copy.
SchemaPtr BorrowSchema(const TableSchema& schema) {
  return SchemaPtr(std::shared_ptr<const TableSchema>(), &schema);
}

// Writes the keys Read accepts, including the window members and derived names. help is written
// only when there are lines.
std::string LayoutJson(const TableSchema& schema) {
  Json columns = Json::array();
  for (const ListColumn& column : schema.columns) {
    columns.push_back({{"caption", column.caption},
                       {"offset", column.offset},
                       {"kind", KindName(column.kind)},
                       {"width", column.width}});
  }
  Json fields = Json::array();
  for (const FieldSpec& field : schema.fields) {
    fields.push_back({{"control", field.control},
                      {"label", field.label},
                      {"offset", field.offset},
                      {"width", field.width},
                      {"kind", KindName(field.kind)},
                      {"parseDefault", ParseDefaultJson(field)},
                      {"labelControl", field.labelControl},
                      {"box", field.controlKind == ControlKind::Memo ? "memo" : "edit"}});
  }
  Json fixed = Json::array();
  for (const FixedField& f : schema.fixed) {
    fixed.push_back({{"offset", f.offset},
                     {"width", f.width},
                     {"kind", KindName(f.kind)},
                     {"value", FixedValueJson(f)}});
  }
  const WindowSpec& w = schema.window;
  Json json{{"table", schema.name},
            {"file", schema.fileName},
            {"editorClass", schema.editorClass},
            {"unit", schema.unit},
            {"formName", schema.formName},
            {"recordSize", schema.recordSize},
            {"helpMemo", schema.helpMemo},
            {"window",
             {{"width", w.clientWidth},
              {"height", w.clientHeight},
              {"centred", w.centred},
              {"left", w.left},
              {"top", w.top},
              {"leftColumnFields", w.leftColumnFields},
              {"panelUnderHelpMemo", w.panelUnderHelpMemo},
              {"textBoxWidth", w.textBoxWidth}}},
            {"columns", columns},
            {"fields", fields},
            {"fixed", fixed}};
  if (!schema.helpLines.empty()) json["help"] = schema.helpLines;
  // The replace handler writes U+FFFD for bytes that are not UTF-8 instead of throwing. Indent 2,
  // and the file ends with a newline.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

Status ParseLayout(std::string_view text, const std::string& fileName, SchemaPtr* schema) {
  if (text.size() > kMaxLayoutBytes) {
    return Status::Of(StatusCode::kLayoutTooLarge, {"", std::to_string(text.size())})
        .In(StatusStep::kLayoutFile, fileName);
  }
  // The depth check runs before the library parses the text.
  if (size_t deep = TooDeepAt(text); deep != std::string_view::npos) {
    return AtByte(StatusCode::kJsonTooDeep, text, deep, std::to_string(kMaxNesting))
        .In(StatusStep::kLayoutFile, fileName);
  }
  Json root;
  try {
    root = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    // e.byte - 1 is used as the offset of the faulty byte in `text`. A count of 0 gives no place.
    Status fault = e.byte > 0 ? AtByte(StatusCode::kNotJson, text, e.byte - 1)
                              : Status::Of(StatusCode::kNotJson, {});
    return std::move(fault).In(StatusStep::kLayoutFile, fileName);
  }
  // *schema is set only when the whole layout has been read.
  auto loaded = std::make_shared<TableSchema>();
  Reader reader(fileName);
  if (Status fault = reader.Read(root, loaded.get()); !fault.ok()) {
    return std::move(fault).In(StatusStep::kLayoutFile, fileName);
  }
  *schema = std::move(loaded);
  return Status::Ok();
}

// The size is checked before reading, so an oversized file is never read whole.
Status ReadLayoutFile(Env* env, const std::string& path, SchemaPtr* schema) {
  uint64_t size = 0;
  if (Status sized = env->FileSize(path, &size); !sized.ok()) {
    return Status::Of(StatusCode::kLayoutUnreadable, {""})
        .Because(std::move(sized))
        .In(StatusStep::kLayoutFile, path);
  }
  if (size > kMaxLayoutBytes) {
    return Status::Of(StatusCode::kLayoutTooLarge, {"", std::to_string(size)})
        .In(StatusStep::kLayoutFile, path);
  }
  std::string text;
  if (Status read = ReadWholeFile(env, path, &text); !read.ok()) {
    return Status::Of(StatusCode::kLayoutUnreadable, {""})
        .Because(std::move(read))
        .In(StatusStep::kLayoutFile, path);
  }
  return ParseLayout(text, path, schema);
}

std::string UserLayoutFolder() {
#ifdef _WIN32
  const wchar_t* appData = _wgetenv(L"APPDATA");
  if (appData == nullptr || *appData == 0) return {};
  // The variable as UTF-16, so that a user folder outside the code page is named right.
  std::string utf8;
  for (const wchar_t* c = appData; *c != 0; ++c) {
    uint32_t code = static_cast<uint16_t>(*c);
    // Joins a UTF-16 surrogate pair: D83D DE00 gives 0x1F600. An unpaired unit is encoded as it
    // is.
    if (code >= 0xD800 && code < 0xDC00 && c[1] >= 0xDC00 && c[1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint16_t>(*++c) - 0xDC00);
    }
    AppendUtf8(static_cast<char32_t>(code), &utf8);
  }
  return utf8 + "/tbledit/layouts";
#else
  auto variable = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
  };
  std::string base = variable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config. Without HOME there is no
  // folder, and the empty result skips the folder search.
  if (base.empty() || base[0] != '/') {
    const std::string home = variable("HOME");
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/tbledit/layouts";
#endif
}

Status ResolveLayout(Env* env, const LayoutRequest& request, SchemaPtr* schema) {
  if (!request.layoutFile.empty()) return ReadLayoutFile(env, request.layoutFile, schema);

  // A table name, if given, wins over the table file's name.
  const std::string name =
      request.tableName.empty() ? FileNameOf(request.tableFile) : request.tableName;
  if (const TableSchema* builtIn = FindTable(name)) {
    *schema = BorrowSchema(*builtIn);
    return Status::Ok();
  }
  // NAME.tbl, or the name given, looks for NAME.layout.json.
  std::string stem = name;
  // The suffix is matched without regard to case, so "Npc.TBL" looks for Npc.layout.json.
  if (stem.size() > 4 && AsciiLower(stem.substr(stem.size() - 4)) == ".tbl") {
    stem.resize(stem.size() - 4);
  }
  const std::string folder = UserLayoutFolder();
  if (!folder.empty() && !stem.empty()) {
    const std::string path = folder + "/" + stem + ".layout.json";
    PathKind kind = PathKind::kMissing;
    // A failing KindOf, or a path that is not a regular file, counts as no layout there.
    if (env->KindOf(path, &kind).ok() && kind == PathKind::kRegular) {
      return ReadLayoutFile(env, path, schema);
    }
  }
  // The fault names whichever the request gave: the file name or the table name.
  if (request.tableName.empty()) {
    return Status::Failure(StatusCode::kUnknownFileName, FileNameOf(request.tableFile));
  }
  return Status::Failure(StatusCode::kUnknownTable, request.tableName);
}

}  // namespace tbl
