#include "editor/BoxCheck.h"

#include "editor/FieldConversion.h"
#include "editor/TextCodec.h"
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

}  // namespace

BoxCheck CheckBoxText(const FieldSpec& field, std::string_view text) {
  if (field.kind == FieldKind::Text) return CheckText(field, text);
  BoxCheck check;
  const FieldPlace place{field.offset, field.width, field.kind};
  if (AcceptsText(place, text)) return check;
  check.verdict = BoxCheck::Verdict::Defaulted;
  const std::string stored = ParseDefaultText(field);
  check.note = IsNumberKind(field.kind) ? "不是有效的数字，将保存为 " + stored
                                        : "不是有效的十六进制字节，将保存为 " + stored;
  return check;
}

}  // namespace tbl
