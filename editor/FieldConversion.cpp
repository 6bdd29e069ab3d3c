#include "editor/FieldConversion.h"

#include <cstring>
#include <limits>
#include <optional>

#include "editor/NumberSyntax.h"
#include "editor/TextCodec.h"
#include "editor/TextField.h"
#include "tablefile/LittleEndian.h"
#include "tablefile/Reasons.h"

namespace tbl {
namespace {

// How the field is named in a reason: by its label, or by its offset when
// it has none.
std::string FieldName(std::string_view label, uint32_t offset) {
  if (!label.empty()) return "字段“" + std::string(label) + "”";
  return "偏移 " + std::to_string(offset) + " 处的字段";
}

// Encodes `text` and writes it with its terminating zero at `offset`, or
// fails without writing when it cannot be encoded or does not fit in
// `width` bytes including the zero.
Status StoreText(std::string_view text, uint32_t offset, uint32_t width, const std::string& name,
                 uint8_t* record) {
  std::string bytes;
  Status encoded = EncodeGbk(text, &bytes);
  if (!encoded.ok()) return Status::Invalid(name + "：" + Describe(encoded));
  // A zero byte inside would end the text there and silently lose the rest.
  if (bytes.find('\0') != std::string::npos) {
    return Status::Invalid(name + "含有空字符(U+0000)，无法保存");
  }
  const uint32_t limit = width > 0 ? width - 1 : 0;
  if (width == 0 || bytes.size() > limit) {
    return Status::Invalid(name + "过长：" + std::to_string(bytes.size()) + " 字节，最多 " +
                           std::to_string(limit) + " 字节");
  }
  std::memcpy(record + offset, bytes.data(), bytes.size());
  record[offset + bytes.size()] = 0;
  return Status::Ok();
}

}  // namespace

std::string DisplayField(const FieldPlace& place, const uint8_t* record, LineMode mode) {
  const uint8_t* at = record + place.offset;
  switch (place.kind) {
    case FieldKind::Int32:
      return std::to_string(LoadInt32(at));
    case FieldKind::Int64:
      return std::to_string(LoadInt64(at));
    case FieldKind::Text: {
      return DecodeGbk(TextFieldBytes(at, place.width), mode);
    }
  }
  return std::string();
}

Status StoreField(const FieldPlace& place, std::string_view text, int64_t parseDefault,
                  std::string_view label, uint8_t* record, bool* defaulted) {
  if (defaulted) *defaulted = false;
  uint8_t* at = record + place.offset;
  switch (place.kind) {
    case FieldKind::Int32: {
      std::optional<int32_t> value = ParseInt32(text);
      if (!value) {
        if (defaulted) *defaulted = true;
        value = static_cast<int32_t>(parseDefault);
      }
      StoreLittleEndian(static_cast<uint32_t>(*value), 4, at);
      return Status::Ok();
    }
    case FieldKind::Int64: {
      std::optional<int64_t> value = ParseInt64(text);
      if (!value) {
        if (defaulted) *defaulted = true;
        value = parseDefault;
      }
      StoreLittleEndian(static_cast<uint64_t>(*value), 8, at);
      return Status::Ok();
    }
    case FieldKind::Text:
      return StoreText(text, place.offset, place.width, FieldName(label, place.offset), record);
  }
  return Status::Invalid(FieldName(label, place.offset) + "的类型未知");
}

Status StoreFixedField(const FixedField& fixed, uint8_t* record) {
  const std::string name = "偏移 " + std::to_string(fixed.offset) + " 处的固定字段";
  switch (fixed.kind) {
    case FieldKind::Int32:
      if (fixed.number < std::numeric_limits<int32_t>::min() ||
          fixed.number > std::numeric_limits<int32_t>::max()) {
        return Status::Invalid(name + "的常量 " + std::to_string(fixed.number) +
                               " 超出 32 位整数范围");
      }
      StoreLittleEndian(static_cast<uint32_t>(static_cast<int32_t>(fixed.number)), 4,
                        record + fixed.offset);
      return Status::Ok();
    case FieldKind::Int64:
      StoreLittleEndian(static_cast<uint64_t>(fixed.number), 8, record + fixed.offset);
      return Status::Ok();
    case FieldKind::Text:
      return StoreText(fixed.text, fixed.offset, fixed.width, name, record);
  }
  return Status::Invalid(name + "的类型未知");
}

}  // namespace tbl
