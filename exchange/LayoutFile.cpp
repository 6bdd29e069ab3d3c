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
#include "tablefile/Reasons.h"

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
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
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

constexpr int kDefaultFirstColumnWidth = 60;
constexpr int kDefaultSecondColumnWidth = 100;

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// ---- writing ----

// A floating value as JSON: a number, or its box text when JSON has none.
Json RealJson(double value, FieldKind kind) {
  if (std::isfinite(value)) return Json(value);
  const uint32_t width = KindWidth(kind);
  std::vector<uint8_t> bytes(width, 0);
  const uint64_t pattern = width == 4 ? std::bit_cast<uint32_t>(static_cast<float>(value))
                                      : std::bit_cast<uint64_t>(value);
  StoreLittleEndian(pattern, static_cast<int>(width), bytes.data());
  return Json(DisplayField({0, width, kind}, bytes.data(), LineMode::SingleLine));
}

Json IntegerJson(int64_t number, FieldKind kind) {
  if (kind == FieldKind::UInt64) return Json(static_cast<uint64_t>(number));
  return Json(number);
}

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

// The fault of a layout: where (a JSON pointer) and what.
struct Fault {
  std::string where;
  std::string what;
};

class Reader {
 public:
  explicit Reader(std::string fileName) : fileName_(std::move(fileName)) {}

  std::optional<Fault> Read(const Json& root, TableSchema* schema);

 private:
  std::optional<Fault> Known(const Json& object, const std::string& where,
                             std::initializer_list<const char*> keys);
  static std::optional<Fault> Object(const Json* value, const std::string& where);
  static std::optional<Fault> Unsigned(const Json& value, const std::string& where, uint64_t max,
                                       uint64_t* out);
  static std::optional<Fault> Integer(const Json& value, const std::string& where, int64_t* out);
  static std::optional<Fault> String(const Json& value, const std::string& where, std::string* out);
  static std::optional<Fault> Bool(const Json& value, const std::string& where, bool* out);
  static std::optional<Fault> Kind(const Json& value, const std::string& where, FieldKind* out);
  static std::optional<Fault> Width(FieldKind kind, uint64_t width, const std::string& where);
  static std::optional<Fault> Value(const Json& value, const std::string& where, FieldKind kind,
                                    uint32_t width, int64_t* number, double* real,
                                    std::string* text);
  std::optional<Fault> ReadField(const Json& value, const std::string& where, size_t index,
                                 uint32_t recordSize, FieldSpec* field);
  std::optional<Fault> ReadFixed(const Json& value, const std::string& where, uint32_t recordSize,
                                 FixedField* fixed);
  std::optional<Fault> ReadWindow(const Json& value, WindowSpec* window);
  std::optional<Fault> ReadColumns(const Json& value, const TableSchema& schema,
                                   std::array<ListColumn, 2>* columns);

  std::string fileName_;
};

std::string At(const std::string& where, const std::string& key) { return where + "/" + key; }
std::string At(const std::string& where, size_t index) {
  return where + "/" + std::to_string(index);
}

std::optional<Fault> Reader::Known(const Json& object, const std::string& where,
                                   std::initializer_list<const char*> keys) {
  for (const auto& item : object.items()) {
    const std::string& key = item.key();
    if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; })) {
      return Fault{At(where, key), "未知的键“" + key + "”"};
    }
  }
  return std::nullopt;
}

std::optional<Fault> Reader::Object(const Json* value, const std::string& where) {
  if (!value->is_object()) return Fault{where.empty() ? "/" : where, "应为 JSON 对象"};
  return std::nullopt;
}

std::optional<Fault> Reader::Unsigned(const Json& value, const std::string& where, uint64_t max,
                                      uint64_t* out) {
  if (!value.is_number_integer() ||
      (value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() < 0)) {
    return Fault{where, "应为非负整数"};
  }
  *out = value.get<uint64_t>();
  if (*out > max) return Fault{where, std::to_string(*out) + " 太大，最多 " + std::to_string(max)};
  return std::nullopt;
}

std::optional<Fault> Reader::Integer(const Json& value, const std::string& where, int64_t* out) {
  if (!value.is_number_integer() ||
      (value.is_number_unsigned() &&
       value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))) {
    return Fault{where, "应为整数"};
  }
  *out = value.get<int64_t>();
  return std::nullopt;
}

std::optional<Fault> Reader::String(const Json& value, const std::string& where, std::string* out) {
  if (!value.is_string()) return Fault{where, "应为字符串"};
  *out = value.get<std::string>();
  return std::nullopt;
}

std::optional<Fault> Reader::Bool(const Json& value, const std::string& where, bool* out) {
  if (!value.is_boolean()) return Fault{where, "应为 true 或 false"};
  *out = value.get<bool>();
  return std::nullopt;
}

std::optional<Fault> Reader::Kind(const Json& value, const std::string& where, FieldKind* out) {
  if (!value.is_string()) return Fault{where, "应为类型名（字符串）"};
  std::optional<FieldKind> kind = KindFromName(value.get<std::string>());
  if (!kind) {
    return Fault{where, "未知的类型“" + value.get<std::string>() +
                            "”（可用：int8、uint8、int16、uint16、int32、uint32、int64、uint64、"
                            "float32、float64、text、bytes）"};
  }
  *out = *kind;
  return std::nullopt;
}

std::optional<Fault> Reader::Width(FieldKind kind, uint64_t width, const std::string& where) {
  const uint32_t fixed = KindWidth(kind);
  if (fixed != 0 && width != fixed) {
    return Fault{where, "宽度 " + std::to_string(width) + " 不符合类型 " + KindName(kind) +
                            "（应为 " + std::to_string(fixed) + "）"};
  }
  if (width == 0) return Fault{where, "宽度不能为 0"};
  return std::nullopt;
}

// A constant or parse default of `kind`: an integer in the kind's range, a
// floating number (or its text), a text, or the hexadecimal bytes.
std::optional<Fault> Reader::Value(const Json& value, const std::string& where, FieldKind kind,
                                   uint32_t width, int64_t* number, double* real,
                                   std::string* text) {
  const FieldPlace place{0, width, kind};
  std::vector<uint8_t> scratch(width, 0);
  if (kind == FieldKind::Text) return String(value, where, text);
  if (kind == FieldKind::Bytes) {
    if (!value.is_string() || !AcceptsText(place, value.get<std::string>())) {
      return Fault{where, "应为 " + std::to_string(width) + " 字节的十六进制数据（" +
                              std::to_string(2 * width) + " 位十六进制数字）"};
    }
    *text = value.get<std::string>();
    return std::nullopt;
  }
  if (IsFloatKind(kind)) {
    if (value.is_number()) {
      *real = value.get<double>();
      if (kind == FieldKind::Float32 && std::isfinite(*real) &&
          !std::isfinite(static_cast<float>(*real))) {
        return Fault{where, "超出 " + KindDescription(kind) + "范围"};
      }
      return std::nullopt;
    }
    if (value.is_string() && AcceptsText(place, value.get<std::string>())) {
      StoreField(place, value.get<std::string>(), 0, "", scratch.data());
      const uint64_t pattern = LoadLittleEndian(scratch.data(), static_cast<int>(width));
      *real = width == 4 ? static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(pattern)))
                         : std::bit_cast<double>(pattern);
      return std::nullopt;
    }
    return Fault{where, "应为数字，或 \"inf\"、\"-inf\"、\"nan\""};
  }
  // An integer kind: the number in decimal through the kind's own syntax,
  // which checks the range.
  std::string decimal;
  if (value.is_number_unsigned()) {
    decimal = std::to_string(value.get<uint64_t>());
  } else if (value.is_number_integer()) {
    decimal = std::to_string(value.get<int64_t>());
  } else {
    return Fault{where, "应为整数"};
  }
  if (!AcceptsText(place, decimal)) {
    return Fault{where, decimal + " 超出 " + KindDescription(kind) + "范围"};
  }
  StoreField(place, decimal, 0, "", scratch.data());
  uint64_t pattern = LoadLittleEndian(scratch.data(), static_cast<int>(width));
  if (IsSignedKind(kind) && width < 8) {  // sign-extend
    const uint64_t sign = uint64_t{1} << (8 * width - 1);
    pattern = (pattern ^ sign) - sign;
  }
  *number = static_cast<int64_t>(pattern);
  return std::nullopt;
}

std::optional<Fault> Reader::ReadField(const Json& value, const std::string& where, size_t index,
                                       uint32_t recordSize, FieldSpec* field) {
  if (auto f = Object(&value, where)) return f;
  if (auto f = Known(
          value, where,
          {"control", "label", "offset", "width", "kind", "parseDefault", "labelControl", "box"})) {
    return f;
  }
  for (const char* key : {"label", "offset", "width", "kind"}) {
    if (!value.contains(key))
      return Fault{At(where, key), "缺少必需的键“" + std::string(key) + "”"};
  }
  if (auto f = String(value["label"], At(where, "label"), &field->label)) return f;
  uint64_t offset = 0;
  uint64_t width = 0;
  if (auto f = Unsigned(value["offset"], At(where, "offset"), kMaxRecordSize, &offset)) return f;
  if (auto f = Unsigned(value["width"], At(where, "width"), kMaxRecordSize, &width)) return f;
  if (auto f = Kind(value["kind"], At(where, "kind"), &field->kind)) return f;
  if (auto f = Width(field->kind, width, At(where, "width"))) return f;
  if (offset + width > recordSize) {
    return Fault{At(where, "width"), "偏移 " + std::to_string(offset) + " 加宽度 " +
                                         std::to_string(width) + " 超出记录大小 " +
                                         std::to_string(recordSize)};
  }
  field->offset = static_cast<uint32_t>(offset);
  field->width = static_cast<uint32_t>(width);

  if (value.contains("box")) {
    std::string box;
    if (auto f = String(value["box"], At(where, "box"), &box)) return f;
    if (box != "edit" && box != "memo") {
      return Fault{At(where, "box"), "应为 \"edit\" 或 \"memo\""};
    }
    if (box == "memo" && field->kind != FieldKind::Text) {
      return Fault{At(where, "box"), "只有 text 字段可以用多行框"};
    }
    field->controlKind = box == "memo" ? ControlKind::Memo : ControlKind::Edit;
  }
  const std::string position = std::to_string(index + 1);
  field->control = (field->controlKind == ControlKind::Memo ? "Memo" : "Edit") + position;
  if (value.contains("control")) {
    if (auto f = String(value["control"], At(where, "control"), &field->control)) return f;
    if (field->control.empty()) return Fault{At(where, "control"), "控件名不能为空"};
  }
  field->labelControl = field->label.empty() ? "" : "Label" + position;
  if (value.contains("labelControl")) {
    if (auto f = String(value["labelControl"], At(where, "labelControl"), &field->labelControl)) {
      return f;
    }
  }
  if (value.contains("parseDefault") && field->kind != FieldKind::Text) {
    std::string unused;
    if (field->kind == FieldKind::Bytes) {
      int64_t zero = 0;
      if (auto f = Integer(value["parseDefault"], At(where, "parseDefault"), &zero)) return f;
      if (zero != 0) return Fault{At(where, "parseDefault"), "bytes 字段的默认值只能是 0"};
    } else if (auto f =
                   Value(value["parseDefault"], At(where, "parseDefault"), field->kind,
                         field->width, &field->parseDefault, &field->parseDefaultReal, &unused)) {
      return f;
    }
  }
  return std::nullopt;
}

std::optional<Fault> Reader::ReadFixed(const Json& value, const std::string& where,
                                       uint32_t recordSize, FixedField* fixed) {
  if (auto f = Object(&value, where)) return f;
  if (auto f = Known(value, where, {"offset", "width", "kind", "value"})) return f;
  for (const char* key : {"offset", "width", "kind", "value"}) {
    if (!value.contains(key))
      return Fault{At(where, key), "缺少必需的键“" + std::string(key) + "”"};
  }
  uint64_t offset = 0;
  uint64_t width = 0;
  if (auto f = Unsigned(value["offset"], At(where, "offset"), kMaxRecordSize, &offset)) return f;
  if (auto f = Unsigned(value["width"], At(where, "width"), kMaxRecordSize, &width)) return f;
  if (auto f = Kind(value["kind"], At(where, "kind"), &fixed->kind)) return f;
  if (auto f = Width(fixed->kind, width, At(where, "width"))) return f;
  if (offset + width > recordSize) {
    return Fault{At(where, "width"), "偏移 " + std::to_string(offset) + " 加宽度 " +
                                         std::to_string(width) + " 超出记录大小 " +
                                         std::to_string(recordSize)};
  }
  fixed->offset = static_cast<uint32_t>(offset);
  fixed->width = static_cast<uint32_t>(width);
  return Value(value["value"], At(where, "value"), fixed->kind, fixed->width, &fixed->number,
               &fixed->real, &fixed->text);
}

std::optional<Fault> Reader::ReadWindow(const Json& value, WindowSpec* window) {
  const std::string where = "/window";
  if (auto f = Object(&value, where)) return f;
  if (auto f = Known(value, where,
                     {"width", "height", "centred", "left", "top", "leftColumnFields",
                      "panelUnderHelpMemo", "textBoxWidth"})) {
    return f;
  }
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
    if (auto f = Unsigned(value[n.key], At(where, n.key), kMaxPixels, &number)) return f;
    *n.to = static_cast<int>(number);
  }
  for (Number n : {Number{"left", &window->left}, Number{"top", &window->top}}) {
    if (!value.contains(n.key)) continue;
    int64_t number = 0;
    if (auto f = Integer(value[n.key], At(where, n.key), &number)) return f;
    if (number < -100000 || number > 100000) return Fault{At(where, n.key), "超出屏幕坐标范围"};
    *n.to = static_cast<int>(number);
  }
  if (value.contains("centred")) {
    if (auto f = Bool(value["centred"], At(where, "centred"), &window->centred)) return f;
  }
  if (value.contains("panelUnderHelpMemo")) {
    if (auto f = Bool(value["panelUnderHelpMemo"], At(where, "panelUnderHelpMemo"),
                      &window->panelUnderHelpMemo)) {
      return f;
    }
  }
  if ((window->clientWidth == 0) != (window->clientHeight == 0)) {
    return Fault{At(where, window->clientWidth == 0 ? "width" : "height"),
                 "宽度和高度须同时给出（都不给则自动排列窗口）"};
  }
  return std::nullopt;
}

std::optional<Fault> Reader::ReadColumns(const Json& value, const TableSchema& schema,
                                         std::array<ListColumn, 2>* columns) {
  const std::string where = "/columns";
  if (!value.is_array() || value.size() != 2) return Fault{where, "应为两列的数组"};
  for (size_t c = 0; c < 2; ++c) {
    const Json& column = value[c];
    const std::string at = At(where, c);
    ListColumn& out = (*columns)[c];
    if (auto f = Object(&column, at)) return f;
    if (auto f = Known(column, at, {"caption", "offset", "kind", "width"})) return f;
    for (const char* key : {"caption", "offset", "kind"}) {
      if (!column.contains(key))
        return Fault{At(at, key), "缺少必需的键“" + std::string(key) + "”"};
    }
    if (auto f = String(column["caption"], At(at, "caption"), &out.caption)) return f;
    uint64_t offset = 0;
    if (auto f = Unsigned(column["offset"], At(at, "offset"), kMaxRecordSize, &offset)) return f;
    if (auto f = Kind(column["kind"], At(at, "kind"), &out.kind)) return f;
    out.offset = static_cast<uint32_t>(offset);
    out.width = c == 0 ? kDefaultFirstColumnWidth : kDefaultSecondColumnWidth;
    if (column.contains("width")) {
      uint64_t width = 0;
      if (auto f = Unsigned(column["width"], At(at, "width"), 10000, &width)) return f;
      out.width = static_cast<int>(width);
    }
    const auto field = std::find_if(schema.fields.begin(), schema.fields.end(), [&](const auto& f) {
      return f.offset == out.offset && f.kind == out.kind;
    });
    const uint32_t width = KindWidth(out.kind);
    if (width == 0 ? field == schema.fields.end() : offset + width > schema.recordSize) {
      return Fault{At(at, "offset"),
                   "偏移 " + std::to_string(offset) + " 处没有 " + KindName(out.kind) + " 字段"};
    }
  }
  return std::nullopt;
}

// The table name a layout file's name gives: "NpcBase.layout.json" -> "NpcBase".
std::string NameFromFileName(const std::string& fileName) {
  std::string name = FileNameOf(fileName);
  for (const char* suffix : {".layout.json", ".json"}) {
    const std::string s = suffix;
    if (name.size() > s.size() && name.ends_with(s)) return name.substr(0, name.size() - s.size());
  }
  return name;
}

std::optional<Fault> Reader::Read(const Json& root, TableSchema* schema) {
  if (auto f = Object(&root, "")) return f;
  if (auto f = Known(root, "",
                     {"table", "file", "editorClass", "unit", "formName", "recordSize", "helpMemo",
                      "window", "columns", "fields", "fixed", "help"})) {
    return f;
  }
  for (const char* key : {"recordSize", "fields"}) {
    if (!root.contains(key)) return Fault{At("", key), "缺少必需的键“" + std::string(key) + "”"};
  }
  uint64_t recordSize = 0;
  if (auto f = Unsigned(root["recordSize"], "/recordSize", kMaxRecordSize, &recordSize)) return f;
  if (recordSize == 0) return Fault{"/recordSize", "记录大小不能为 0"};
  schema->recordSize = static_cast<uint32_t>(recordSize);

  schema->name = NameFromFileName(fileName_);
  if (root.contains("table")) {
    if (auto f = String(root["table"], "/table", &schema->name)) return f;
  }
  if (schema->name.empty()) return Fault{"/table", "表名不能为空"};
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
    if (auto f = String(root[t.key], At("", t.key), t.to)) return f;
  }

  const Json& fields = root["fields"];
  if (!fields.is_array() || fields.empty()) return Fault{"/fields", "应为至少有一个字段的数组"};
  schema->fields.resize(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    if (auto f =
            ReadField(fields[i], At("/fields", i), i, schema->recordSize, &schema->fields[i])) {
      return f;
    }
  }
  if (root.contains("fixed")) {
    const Json& fixed = root["fixed"];
    if (!fixed.is_array()) return Fault{"/fixed", "应为数组"};
    schema->fixed.resize(fixed.size());
    for (size_t i = 0; i < fixed.size(); ++i) {
      if (auto f = ReadFixed(fixed[i], At("/fixed", i), schema->recordSize, &schema->fixed[i])) {
        return f;
      }
    }
  }

  // Labels and controls name fields on the command line and in exports:
  // each must name one field.
  std::map<std::string, size_t> labels;
  std::map<std::string, size_t> controls;
  for (size_t i = 0; i < schema->fields.size(); ++i) {
    const FieldSpec& field = schema->fields[i];
    const std::string at = At("/fields", i);
    if (!field.label.empty()) {
      auto [it, fresh] = labels.emplace(field.label, i);
      if (!fresh) {
        return Fault{At(at, "label"),
                     "标签“" + field.label + "”与 /fields/" + std::to_string(it->second) + " 重复"};
      }
    }
    auto [it, fresh] = controls.emplace(field.control, i);
    if (!fresh) {
      return Fault{At(at, "control"), "控件名“" + field.control + "”与 /fields/" +
                                          std::to_string(it->second) + " 重复"};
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
  std::stable_sort(spans.begin(), spans.end(),
                   [](const Span& a, const Span& b) { return a.offset < b.offset; });
  for (size_t i = 1; i < spans.size(); ++i) {
    const Span& before = spans[i - 1];
    const Span& after = spans[i];
    if (after.offset < before.offset + before.width) {
      return Fault{after.where + "/offset", "与 " + before.where + "（偏移 " +
                                                std::to_string(before.offset) + "，宽度 " +
                                                std::to_string(before.width) + "）重叠"};
    }
  }

  schema->helpMemo.clear();
  for (int n = 1; schema->helpMemo.empty(); ++n) {
    const std::string memo = "Memo" + std::to_string(n);
    if (!controls.contains(memo)) schema->helpMemo = memo;
  }
  if (root.contains("helpMemo")) {
    if (auto f = String(root["helpMemo"], "/helpMemo", &schema->helpMemo)) return f;
  }
  if (root.contains("help")) {
    const Json& help = root["help"];
    if (!help.is_array()) return Fault{"/help", "应为字符串数组（每行一个）"};
    for (size_t i = 0; i < help.size(); ++i) {
      std::string line;
      if (auto f = String(help[i], At("/help", i), &line)) return f;
      schema->helpLines.push_back(line);
    }
  }
  if (root.contains("window")) {
    if (auto f = ReadWindow(root["window"], &schema->window)) return f;
  }

  if (root.contains("columns")) {
    if (auto f = ReadColumns(root["columns"], *schema, &schema->columns)) return f;
  } else {
    // The number at offset 0 (or the first field) and the first text field.
    const FieldSpec* first = &schema->fields[0];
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
    if (second == nullptr) second = schema->fields.size() > 1 ? &schema->fields[1] : first;
    schema->columns = {{{first->name(), first->offset, first->kind, kDefaultFirstColumnWidth},
                        {second->name(), second->offset, second->kind, kDefaultSecondColumnWidth}}};
  }
  return std::nullopt;
}

std::string LayoutFault(const std::string& fileName, const std::string& where,
                        const std::string& what) {
  return "布局文件“" + fileName + "”：" + (where.empty() ? "" : where + "：") + what;
}

}  // namespace

SchemaPtr BorrowSchema(const TableSchema& schema) {
  return SchemaPtr(std::shared_ptr<const TableSchema>(), &schema);
}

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
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

Status ParseLayout(std::string_view text, const std::string& fileName, SchemaPtr* schema) {
  if (text.size() > kMaxLayoutBytes) {
    return Status::Invalid(LayoutFault(
        fileName, "", "文件过大（" + std::to_string(text.size()) + " 字节，最多 1 MiB）"));
  }
  if (size_t deep = TooDeepAt(text); deep != std::string_view::npos) {
    return Status::Invalid(LayoutFault(fileName, LineAndColumn(text, deep),
                                       "嵌套超过 " + std::to_string(kMaxNesting) + " 层"));
  }
  Json root;
  try {
    root = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    const std::string where = e.byte > 0 ? LineAndColumn(text, e.byte - 1) : std::string();
    return Status::Invalid(LayoutFault(fileName, where, "不是有效的 JSON"));
  }
  auto loaded = std::make_shared<TableSchema>();
  Reader reader(fileName);
  if (std::optional<Fault> fault = reader.Read(root, loaded.get())) {
    return Status::Invalid(LayoutFault(fileName, fault->where, fault->what));
  }
  *schema = std::move(loaded);
  return Status::Ok();
}

Status ReadLayoutFile(Env* env, const std::string& path, SchemaPtr* schema) {
  uint64_t size = 0;
  if (Status sized = env->FileSize(path, &size); !sized.ok()) {
    return Status::Invalid(LayoutFault(path, "", "无法读取：" + Describe(sized)));
  }
  if (size > kMaxLayoutBytes) {
    return Status::Invalid(
        LayoutFault(path, "", "文件过大（" + std::to_string(size) + " 字节，最多 1 MiB）"));
  }
  std::string text;
  if (Status read = ReadWholeFile(env, path, &text); !read.ok()) {
    return Status::Invalid(LayoutFault(path, "", "无法读取：" + Describe(read)));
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

  const std::string name =
      request.tableName.empty() ? FileNameOf(request.tableFile) : request.tableName;
  if (const TableSchema* builtIn = FindTable(name)) {
    *schema = BorrowSchema(*builtIn);
    return Status::Ok();
  }
  // NAME.tbl, or the name given, looks for NAME.layout.json.
  std::string stem = name;
  if (stem.size() > 4 && AsciiLower(stem.substr(stem.size() - 4)) == ".tbl") {
    stem.resize(stem.size() - 4);
  }
  const std::string folder = UserLayoutFolder();
  if (!folder.empty() && !stem.empty()) {
    const std::string path = folder + "/" + stem + ".layout.json";
    PathKind kind = PathKind::kMissing;
    if (env->KindOf(path, &kind).ok() && kind == PathKind::kRegular) {
      return ReadLayoutFile(env, path, schema);
    }
  }
  if (request.tableName.empty()) {
    return Status::Failure(StatusCode::kUnknownFileName, FileNameOf(request.tableFile));
  }
  return Status::Failure(StatusCode::kUnknownTable, request.tableName);
}

}  // namespace tbl
