/*
 * Checks one box's text against its field before add or save. Text fields are encoded to code page
 * 936 and measured against the field's width. Other kinds go through AcceptsText and, when it
 * rejects them, fall back to the parse default. Only text is ever refused. DefaultedBoxes runs
 * CheckBoxText over a record's boxes and keeps the defaulted ones.
 */
#include "editor/BoxCheck.h"

#include "editor/FieldConversion.h"
#include "editor/TextCodec.h"
#include "schemas/FieldKinds.h"

namespace tbl {

namespace {

// Bytes count as non-numbers here, so their rejected text reports kBoxNotHex.
bool IsNumberKind(FieldKind kind) { return kind != FieldKind::Text && kind != FieldKind::Bytes; }

BoxCheck CheckText(const FieldSpec& field, std::string_view text) {
  BoxCheck check;
  // One byte is kept for the terminating zero: a width of 16 holds at most 15 bytes, and a zero
  // width gives 0.
  check.limit = field.width > 0 ? field.width - 1 : 0;
  std::string bytes;
  Status encoded = EncodeGbk(text, &bytes);
  if (!encoded.ok()) {
    check.verdict = BoxCheck::Verdict::Refused;
    check.why = Status::Failure(StatusCode::kBoxNotEncodable).Because(std::move(encoded));
    return check;
  }
  check.measured = true;
  check.bytes = bytes.size();
  // This is checked before the length, so a text with a zero byte is refused for that whatever its
  // size.
  if (bytes.find('\0') != std::string::npos) {
    check.verdict = BoxCheck::Verdict::Refused;
    check.why = Status::Failure(StatusCode::kBoxHasZero);
    return check;
  }
  if (check.bytes > check.limit) {
    check.verdict = BoxCheck::Verdict::Refused;
    check.why = Status::Of(StatusCode::kBoxTooLong,
                           {std::to_string(check.bytes), std::to_string(check.limit)});
  }
  return check;
}

// A decimal number as the syntax writes it (leading spaces, a sign, digits):
// when the kind does not accept it, its range is why.
bool IsDecimalNumber(std::string_view text) {
  // Anything after the digits, even a space, makes it false: "  -12" passes, while "+" and "12 "
  // do not.
  size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return false;
  if (text[at] == '+' || text[at] == '-') ++at;
  if (at == text.size()) return false;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
  }
  return true;
}

// The kind's name and the least and largest value it holds.
Status OutOfRange(FieldKind kind, std::string stored) {
  const int bits = static_cast<int>(KindWidth(kind)) * 8;
  std::string low = "0";
  std::string high;
  if (IsSignedKind(kind)) {
    // The 64-bit bounds are written out because 1 shifted by 63 overflows int64_t; 16 bits give
    // -32768 and 32767.
    low = bits == 64 ? "-9223372036854775808" : std::to_string(-(int64_t{1} << (bits - 1)));
    high = bits == 64 ? "9223372036854775807" : std::to_string((int64_t{1} << (bits - 1)) - 1);
  } else {
    // Shifting by 64 is undefined, hence the literal; 8 bits give 255.
    high = bits == 64 ? "18446744073709551615" : std::to_string((uint64_t{1} << bits) - 1);
  }
  return Status::Of(StatusCode::kBoxOutOfRange, {KindName(kind), low, high, std::move(stored)});
}

}  // namespace

std::vector<DefaultedBox> DefaultedBoxes(const TableSchema& schema,
                                         const std::vector<std::string>& boxes) {
  std::vector<DefaultedBox> defaulted;
  // Boxes or fields beyond the shorter list are skipped.
  for (size_t i = 0; i < schema.fields.size() && i < boxes.size(); ++i) {
    const FieldSpec& field = schema.fields[i];
    BoxCheck check = CheckBoxText(field, boxes[i]);
    if (check.verdict != BoxCheck::Verdict::Defaulted) continue;
    defaulted.push_back({i, std::move(check.why)});
  }
  return defaulted;
}

BoxCheck CheckBoxText(const FieldSpec& field, std::string_view text) {
  if (field.kind == FieldKind::Text) return CheckText(field, text);
  BoxCheck check;
  const FieldPlace place{field.offset, field.width, field.kind};
  // An accepted text leaves the defaults: Fine, success, nothing measured.
  if (AcceptsText(place, text)) return check;
  check.verdict = BoxCheck::Verdict::Defaulted;
  std::string stored = ParseDefaultText(field);
  // Only well-formed decimal text in an integer kind is reported as out of range.
  if (IsIntegerKind(field.kind) && IsDecimalNumber(text)) {
    check.why = OutOfRange(field.kind, std::move(stored));
  } else {
    check.why =
        Status::Of(IsNumberKind(field.kind) ? StatusCode::kBoxNotNumber : StatusCode::kBoxNotHex,
                   {std::move(stored)});
  }
  return check;
}

}  // namespace tbl
