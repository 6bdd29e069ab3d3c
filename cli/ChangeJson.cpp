/*
 * Converts between field texts and change-set JSON values. BytesKey and FieldValueJson produce the
 * keys and values. ReadFieldValue parses them back into RecordValues, sending "@offset" keys to
 * raw byte runs and any other key to a schema field.
 */
#include "cli/ChangeJson.h"

#include <charconv>
#include <cstdint>

#include "editor/MemoText.h"
#include "exchange/Formats.h"

namespace tbl::cli {

std::string BytesKey(uint32_t offset) { return "@" + std::to_string(offset); }

Json FieldValueJson(const FieldSpec& field, const std::string& text) {
  // A non-text field becomes a JSON number only when its whole text parses as a 64-bit integer:
  // "12" gives 12, while "12a", "" or an out-of-range value stay strings.
  if (field.kind != FieldKind::Text) {
    int64_t number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec == std::errc() && end == text.data() + text.size()) return number;
  }
  return text;
}

Status ReadFieldValue(const TableSchema& schema, const std::vector<std::string>& names,
                      const std::string& key, const Json& value, RecordValues* values) {
  if (!key.empty() && key[0] == '@') {
    uint32_t offset = 0;
    auto [end, ec] = std::from_chars(key.data() + 1, key.data() + key.size(), offset);
    std::string bytes;
    // These checks reject a bare "@", trailing characters as in "@12x", and offsets that do not
    // fit in 32 bits.
    if (ec != std::errc() || end != key.data() + key.size() || key.size() == 1) {
      return Status::Invalid("“" + key + "”不是 @偏移 的形式");
    }
    if (!value.is_string() || !ParseHexBytes(value.get<std::string>(), &bytes)) {
      return Status::Invalid("“" + key + "”的值应是十六进制字节，如 \"00 1F\"");
    }
    values->bytes.push_back({offset, std::move(bytes)});
    return Status::Ok();
  }
  std::optional<size_t> field;
  // Column names are tried first and the first match wins; FindField is only the fallback.
  for (size_t f = 0; f < names.size() && !field; ++f) {
    if (names[f] == key) field = f;
  }
  if (!field) field = FindField(schema, key);
  if (!field) {
    return Status::Invalid("表 " + schema.name + " 没有字段“" + key + "”");
  }
  if (value.is_number_integer()) {
    // An integer is stored as its decimal dump text, while a string first goes through
    // BoxTextFromOutside for that field.
    values->fields.emplace_back(*field, value.dump());
  } else if (value.is_string()) {
    values->fields.emplace_back(
        *field, BoxTextFromOutside(schema.fields[*field], value.get<std::string>()));
  } else {
    return Status::Invalid("字段“" + key + "”的值应是文本或整数，而不是 " +
                           std::string(value.type_name()));
  }
  return Status::Ok();
}

}  // namespace tbl::cli
