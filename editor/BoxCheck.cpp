#include "editor/BoxCheck.h"

#include "editor/FieldConversion.h"
#include "editor/TextCodec.h"
#include "schemas/FieldKinds.h"
#include "tablefile/Reasons.h"

namespace tbl {

namespace {

bool IsNumberKind(FieldKind kind) { return kind != FieldKind::Text && kind != FieldKind::Bytes; }

BoxCheck CheckText(const FieldSpec& field, std::string_view text) {
  BoxCheck check;
  check.limit = field.width > 0 ? field.width - 1 : 0;
  std::string bytes;
  Status encoded = EncodeGbk(text, &bytes);
  if (!encoded.ok()) {
    check.verdict = BoxCheck::Verdict::Refused;
    check.note = Describe(encoded) + "，无法保存";
    return check;
  }
  check.bytes = bytes.size();
  if (bytes.find('\0') != std::string::npos) {
    check.verdict = BoxCheck::Verdict::Refused;
    check.note = "含有空字符(U+0000)，无法保存";
    return check;
  }
  if (check.bytes > check.limit) {
    check.verdict = BoxCheck::Verdict::Refused;
    check.note = "超出长度：" + std::to_string(check.bytes) + " 字节，最多 " +
                 std::to_string(check.limit) + " 字节";
    return check;
  }
  check.note =
      "已用 " + std::to_string(check.bytes) + " / " + std::to_string(check.limit) + " 字节";
  return check;
}

// A decimal number as the syntax writes it (leading spaces, a sign, digits):
// when the kind does not accept it, its range is why.
bool IsDecimalNumber(std::string_view text) {
  size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return false;
  if (text[at] == '+' || text[at] == '-') ++at;
  if (at == text.size()) return false;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
  }
  return true;
}

// "uint8 的范围 0～255".
std::string IntegerRange(FieldKind kind) {
  const int bits = static_cast<int>(KindWidth(kind)) * 8;
  std::string low = "0";
  std::string high;
  if (IsSignedKind(kind)) {
    low = bits == 64 ? "-9223372036854775808" : std::to_string(-(int64_t{1} << (bits - 1)));
    high = bits == 64 ? "9223372036854775807" : std::to_string((int64_t{1} << (bits - 1)) - 1);
  } else {
    high = bits == 64 ? "18446744073709551615" : std::to_string((uint64_t{1} << bits) - 1);
  }
  return std::string(KindName(kind)) + " 的范围 " + low + "～" + high;
}

}  // namespace

std::vector<std::string> DefaultedBoxes(const TableSchema& schema,
                                        const std::vector<std::string>& boxes) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < schema.fields.size() && i < boxes.size(); ++i) {
    const FieldSpec& field = schema.fields[i];
    const BoxCheck check = CheckBoxText(field, boxes[i]);
    if (check.verdict != BoxCheck::Verdict::Defaulted) continue;
    lines.push_back(field.name() + "：“" + boxes[i] + "”" + check.note);
  }
  return lines;
}

BoxCheck CheckBoxText(const FieldSpec& field, std::string_view text) {
  if (field.kind == FieldKind::Text) return CheckText(field, text);
  BoxCheck check;
  const FieldPlace place{field.offset, field.width, field.kind};
  if (AcceptsText(place, text)) return check;
  check.verdict = BoxCheck::Verdict::Defaulted;
  const std::string stored = ParseDefaultText(field);
  if (IsIntegerKind(field.kind) && IsDecimalNumber(text)) {
    check.note = "超出 " + IntegerRange(field.kind) + "，将保存为 " + stored;
  } else {
    check.note = IsNumberKind(field.kind) ? "不是有效的数字，将保存为 " + stored
                                          : "不是有效的十六进制字节，将保存为 " + stored;
  }
  return check;
}

}  // namespace tbl
