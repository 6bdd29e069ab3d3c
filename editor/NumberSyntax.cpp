/*
 * Parses integer box text into the bit pattern of a given width and signedness. The constructor
 * works out the mask and the two decimal limits once. Parse tries the one-pass plain reader first
 * and falls back to a slower reader for spaces, a "+" and hexadecimal prefixes. ParseIntegerBits
 * and the int32 and int64 helpers each build a fresh IntegerSyntax for every call.
 */
#include "editor/NumberSyntax.h"

#include <cstddef>

namespace tbl {
namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The value of an ASCII hexadecimal digit, or -1.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The largest magnitude a decimal text of `bits` bits may have: signed
// 2^(bits-1) - 1, or 2^(bits-1) when negative; unsigned 2^bits - 1, or 0
// when negative.
uint64_t DecimalLimit(int bits, bool isSigned, bool negative) {
  // The 64-bit case is special because shifting by 64 is undefined. For 8 signed bits the limits
  // are 127, or 128 with a "-"; for 8 unsigned bits they are 255, or 0 with a "-".
  const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  return isSigned ? (uint64_t{1} << (bits - 1)) - (negative ? 0 : 1) : (negative ? 0 : mask);
}

}  // namespace

IntegerSyntax::IntegerSyntax(int bits, bool isSigned)
    : bits_(bits),
      mask_(bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1),
      limit_{DecimalLimit(bits, isSigned, false), DecimalLimit(bits, isSigned, true)} {}

std::optional<uint64_t> IntegerSyntax::Parse(std::string_view text) const {
  // The usual text first; anything else is read below.
  if (uint64_t pattern = 0; ParsePlain(text, &pattern)) return pattern;

  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  std::string_view rest = text.substr(i);
  size_t prefix = 0;
  if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
    prefix = 1;
  } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
    prefix = 2;
  }

  if (prefix > 0) {
    std::string_view digits = rest.substr(prefix);
    if (digits.empty()) return std::nullopt;
    uint64_t pattern = 0;
    int significant = 0;
    for (char c : digits) {
      int value = HexDigitValue(c);
      if (value < 0) return std::nullopt;
      // Only significant digits count against the width, so "0x000000FF" still fits 8 bits, which
      // allows 2 digits.
      if (significant == 0 && value == 0) continue;  // leading zeros do not count
      if (++significant > bits_ / 4) return std::nullopt;
      pattern = (pattern << 4) | static_cast<uint64_t>(value);
    }
    // Example for 32 bits: "-x1" gives pattern 1, then 0 - 1 is all ones, which is masked to
    // 0xFFFFFFFF.
    if (negative) pattern = 0 - pattern;  // two's complement of the pattern
    return pattern & mask_;
  }

  if (rest.empty()) return std::nullopt;
  const uint64_t limit = limit_[negative];
  uint64_t magnitude = 0;
  for (char c : rest) {
    if (!IsDecimalDigit(c)) return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // This tests magnitude * 10 + digit <= limit without overflowing. With the int8 limit 127,
    // "127" passes because (127 - 7) / 10 = 12 and 12 <= 12, but "128" fails because 12 > 11. The
    // first test keeps limit - digit from wrapping when the limit is 0.
    if (digit > limit || magnitude > (limit - digit) / 10) return std::nullopt;  // past the limit
    magnitude = magnitude * 10 + digit;
  }
  // The magnitude is negated modulo 2^64 and then masked: int8 "-128" becomes 0x80.
  return (negative ? 0 - magnitude : magnitude) & mask_;
}

std::optional<uint64_t> ParseIntegerBits(std::string_view text, int bits, bool isSigned) {
  return IntegerSyntax(bits, isSigned).Parse(text);
}

std::optional<int32_t> ParseInt32(std::string_view text) {
  std::optional<uint64_t> bits = ParseIntegerBits(text, 32, true);
  if (!bits) return std::nullopt;
  return static_cast<int32_t>(static_cast<uint32_t>(*bits));
}

std::optional<int64_t> ParseInt64(std::string_view text) {
  std::optional<uint64_t> bits = ParseIntegerBits(text, 64, true);
  if (!bits) return std::nullopt;
  return static_cast<int64_t>(*bits);
}

}  // namespace tbl
