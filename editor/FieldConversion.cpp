#include "editor/FieldConversion.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "editor/NumberSyntax.h"
#include "editor/TextCodec.h"
#include "editor/TextField.h"
#include "schemas/FieldKinds.h"
#include "tablefile/LittleEndian.h"

namespace tbl {
namespace {

// A field as a failure names it: its label (none for a fixed field), its
// offset, and whether it is a fixed field (see kFieldTooLong and its kin).
struct FieldFacts {
  std::string_view label;
  uint32_t offset;
  bool fixed;

  // A failure of kind `code` about this field, with the code's further facts.
  Status Fails(StatusCode code, std::string more = {}, std::string further = {}) const {
    return Status::Of(code, {std::string(label), std::to_string(offset), fixed ? "fixed" : "",
                             std::move(more), std::move(further)});
  }
};

// Encodes `text` and writes it with its terminating zero at `offset`, or
// fails without writing when it cannot be encoded or does not fit in
// `width` bytes including the zero. `field` names the field in a failure.
Status StoreText(std::string_view text, uint32_t offset, uint32_t width, const FieldFacts& field,
                 uint8_t* record) {
  // Plain ASCII without a zero byte is its own encoding.
  size_t ascii = 0;
  while (ascii < text.size() && static_cast<unsigned char>(text[ascii] - 1) < 0x7F) ++ascii;
  // Reused from text to text, so that encoding does not allocate each time.
  thread_local std::string encoded;
  std::string_view bytes = text;
  if (ascii < text.size()) {
    if (Status encodes = EncodeGbkTo(text, &encoded); !encodes.ok()) {
      return field.Fails(StatusCode::kFieldNotEncodable).Because(std::move(encodes));
    }
    // A zero byte inside would end the text there and silently lose the rest.
    if (encoded.find('\0') != std::string::npos) {
      return field.Fails(StatusCode::kFieldHasZero);
    }
    bytes = encoded;
  }
  const uint32_t limit = width > 0 ? width - 1 : 0;
  if (width == 0 || bytes.size() > limit) {
    return field.Fails(StatusCode::kFieldTooLong, std::to_string(bytes.size()),
                       std::to_string(limit));
  }
  // An empty view may point nowhere, which memcpy may not be given.
  if (!bytes.empty()) std::memcpy(record + offset, bytes.data(), bytes.size());
  record[offset + bytes.size()] = 0;
  return Status::Ok();
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string HexBytes(const uint8_t* at, size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) {
    text += kDigits[at[i] >> 4];
    text += kDigits[at[i] & 0xF];
  }
  return text;
}

// Exactly two hexadecimal digits per byte of `width`; nullopt otherwise.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text, uint32_t width) {
  if (text.size() != 2 * static_cast<size_t>(width)) return std::nullopt;
  std::vector<uint8_t> bytes(width);
  for (size_t i = 0; i < width; ++i) {
    int high = HexValue(text[2 * i]);
    int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return bytes;
}

int Bits(FieldKind kind) { return static_cast<int>(KindWidth(kind)) * 8; }

// The bits of the quiet NaN that arithmetic makes, without its sign.
uint64_t QuietNanBits(int bits) { return bits == 32 ? 0x7FC00000u : uint64_t{0x7FF8000000000000}; }

bool IsNanBits(uint64_t pattern, int bits) {
  return bits == 32 ? std::isnan(std::bit_cast<float>(static_cast<uint32_t>(pattern)))
                    : std::isnan(std::bit_cast<double>(pattern));
}

std::string FloatText(uint64_t pattern, int bits) {
  const uint64_t sign = uint64_t{1} << (bits - 1);
  if (IsNanBits(pattern, bits)) {
    if ((pattern & ~sign) == QuietNanBits(bits)) return pattern & sign ? "-nan" : "nan";
    std::string hex;
    for (int shift = bits - 4; shift >= 0; shift -= 4) {
      hex += "0123456789ABCDEF"[(pattern >> shift) & 0xF];
    }
    return "nan(0x" + hex + ")";
  }
  char buffer[64];
  std::to_chars_result r =
      bits == 32 ? std::to_chars(buffer, buffer + sizeof buffer,
                                 std::bit_cast<float>(static_cast<uint32_t>(pattern)))
                 : std::to_chars(buffer, buffer + sizeof buffer, std::bit_cast<double>(pattern));
  return std::string(buffer, r.ptr);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// The bit pattern of an accepted floating text of `bits` (32 or 64) bits.
std::optional<uint64_t> ParseFloatBits(std::string_view text, int bits) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string_view rest = text.substr(i);
  if (rest.empty() || rest[0] == '+' || rest[0] == '-') return std::nullopt;
  const uint64_t sign = uint64_t{1} << (bits - 1);

  // nan(0x...): a NaN given bit by bit, sign included, so no sign before it.
  if (rest.size() > 4 && EqualsIgnoringAsciiCase(rest.substr(0, 4), "nan(")) {
    if (i > 0 || rest.size() < 8 || !EqualsIgnoringAsciiCase(rest.substr(4, 2), "0x") ||
        rest.back() != ')') {
      return std::nullopt;
    }
    std::string_view digits = rest.substr(6, rest.size() - 7);
    if (digits.empty() || digits.size() > static_cast<size_t>(bits / 4)) return std::nullopt;
    uint64_t pattern = 0;
    for (char c : digits) {
      int value = HexValue(c);
      if (value < 0) return std::nullopt;
      pattern = pattern << 4 | static_cast<uint64_t>(value);
    }
    if (!IsNanBits(pattern, bits)) return std::nullopt;
    return pattern;
  }

  // std::from_chars would take a NaN payload of its own making; only plain "nan" here.
  if (rest.size() >= 3 && EqualsIgnoringAsciiCase(rest.substr(0, 3), "nan")) {
    if (rest.size() != 3) return std::nullopt;
    return QuietNanBits(bits) | (negative ? sign : 0);
  }

  const char* first = rest.data();
  const char* last = rest.data() + rest.size();
  uint64_t pattern = 0;
  if (bits == 32) {
    float value = 0;
    std::from_chars_result r = std::from_chars(first, last, value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
    pattern = std::bit_cast<uint32_t>(value);
  } else {
    double value = 0;
    std::from_chars_result r = std::from_chars(first, last, value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
    pattern = std::bit_cast<uint64_t>(value);
  }
  return negative ? pattern ^ sign : pattern;
}

uint64_t RealBits(double value, int bits) {
  if (std::isnan(value))
    return QuietNanBits(bits) | (std::signbit(value) ? uint64_t{1} << (bits - 1) : 0);
  return bits == 32 ? std::bit_cast<uint32_t>(static_cast<float>(value))
                    : std::bit_cast<uint64_t>(value);
}

// Whether `number` is a value of the integer `kind` (an unsigned 64-bit
// value is held as its bit pattern, so every number is one).
bool IntegerFits(FieldKind kind, int64_t number) {
  const int bits = Bits(kind);
  if (bits == 64) return true;
  if (IsSignedKind(kind)) {
    const int64_t limit = int64_t{1} << (bits - 1);
    return number >= -limit && number < limit;
  }
  return number >= 0 && number < (int64_t{1} << bits);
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
    case FieldKind::Int8:
      return std::to_string(static_cast<int8_t>(at[0]));
    case FieldKind::Int16:
      return std::to_string(static_cast<int16_t>(LoadLittleEndian(at, 2)));
    case FieldKind::UInt8:
    case FieldKind::UInt16:
    case FieldKind::UInt32:
    case FieldKind::UInt64:
      return std::to_string(LoadLittleEndian(at, static_cast<int>(KindWidth(place.kind))));
    case FieldKind::Float32:
    case FieldKind::Float64:
      return FloatText(LoadLittleEndian(at, static_cast<int>(KindWidth(place.kind))),
                       Bits(place.kind));
    case FieldKind::Bytes:
      return HexBytes(at, place.width);
  }
  return std::string();
}

bool AcceptsText(const FieldPlace& place, std::string_view text) {
  if (place.kind == FieldKind::Text) return true;
  if (place.kind == FieldKind::Bytes) return ParseHexBytes(text, place.width).has_value();
  if (IsFloatKind(place.kind)) return ParseFloatBits(text, Bits(place.kind)).has_value();
  return ParseIntegerBits(text, Bits(place.kind), IsSignedKind(place.kind)).has_value();
}

Status StoreField(const FieldPlace& place, std::string_view text, int64_t parseDefault,
                  std::string_view label, uint8_t* record, bool* defaulted,
                  double parseDefaultReal) {
  if (defaulted) *defaulted = false;
  uint8_t* at = record + place.offset;
  if (place.kind == FieldKind::Text) {
    return StoreText(text, place.offset, place.width, FieldFacts{label, place.offset, false},
                     record);
  }
  if (place.kind == FieldKind::Bytes) {
    std::optional<std::vector<uint8_t>> bytes = ParseHexBytes(text, place.width);
    if (bytes) {
      std::memcpy(at, bytes->data(), bytes->size());
    } else {
      if (defaulted) *defaulted = true;
      std::memset(at, 0, place.width);
    }
    return Status::Ok();
  }
  const int bits = Bits(place.kind);
  if (bits == 0) {
    return FieldFacts{label, place.offset, false}.Fails(StatusCode::kFieldKindUnknown);
  }
  std::optional<uint64_t> pattern = IsFloatKind(place.kind)
                                        ? ParseFloatBits(text, bits)
                                        : ParseIntegerBits(text, bits, IsSignedKind(place.kind));
  if (!pattern) {
    if (defaulted) *defaulted = true;
    pattern = IsFloatKind(place.kind) ? RealBits(parseDefaultReal, bits)
                                      : static_cast<uint64_t>(parseDefault);
  }
  StoreLittleEndian(*pattern, bits / 8, at);
  return Status::Ok();
}

std::string ParseDefaultText(const FieldSpec& field) {
  if (field.kind == FieldKind::Text) return std::string();
  std::vector<uint8_t> scratch(field.width, 0);
  FieldPlace place{0, field.width, field.kind};
  // An empty text is accepted by no kind but text, so the default is stored.
  StoreField(place, "", field.parseDefault, field.name(), scratch.data(), nullptr,
             field.parseDefaultReal);
  return DisplayField(place, scratch.data(), LineMode::SingleLine);
}

Status StoreFixedField(const FixedField& fixed, uint8_t* record) {
  const FieldFacts field{{}, fixed.offset, true};
  uint8_t* at = record + fixed.offset;
  if (fixed.kind == FieldKind::Text) {
    return StoreText(fixed.text, fixed.offset, fixed.width, field, record);
  }
  if (fixed.kind == FieldKind::Bytes) {
    std::optional<std::vector<uint8_t>> bytes = ParseHexBytes(fixed.text, fixed.width);
    if (!bytes) {
      return field.Fails(StatusCode::kFixedNotHex, fixed.text, std::to_string(fixed.width));
    }
    std::memcpy(at, bytes->data(), bytes->size());
    return Status::Ok();
  }
  const int bits = Bits(fixed.kind);
  if (bits == 0) return field.Fails(StatusCode::kFieldKindUnknown);
  if (IsFloatKind(fixed.kind)) {
    StoreLittleEndian(RealBits(fixed.real, bits), bits / 8, at);
    return Status::Ok();
  }
  if (!IntegerFits(fixed.kind, fixed.number)) {
    return field.Fails(StatusCode::kFixedOutOfRange, std::to_string(fixed.number),
                       KindName(fixed.kind));
  }
  StoreLittleEndian(static_cast<uint64_t>(fixed.number), bits / 8, at);
  return Status::Ok();
}

}  // namespace tbl
