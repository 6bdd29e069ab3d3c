/*
 * Pins the integer text syntax that ParseInt32, ParseInt64 and ParseIntegerBits read, using tables
 * of texts and expected results where an empty optional means the text is refused. Spaces are
 * allowed only before the number. One sign may stand right before the digits or the hex prefix,
 * and the hex prefixes are $, x, X, 0x and 0X. Nothing may follow the digits. Hex text is read as
 * a bit pattern of the target width, so leading zeros are free but one significant digit too many
 * is refused, and a minus sign negates that pattern with wraparound.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "editor/NumberSyntax.h"

namespace tbl {
namespace {

template <typename T>
struct SyntaxCase {
  std::string_view text;
  std::optional<T> expected;  // nothing: not accepted
};

// Renders a result for failure messages, the refused case included.
template <typename T>
std::string Show(const std::optional<T>& value) {
  return value ? std::to_string(*value) : std::string("(not accepted)");
}

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

// Worked rows: $FFFFFFFF is the pattern of -1, and -$FFFFFFFF negates it to 1. -$80000000 stays
// kMin32 because negating the minimum wraps to itself. $100000000 has nine significant hex digits
// and is refused, while $00000000000000FF is 255. The last row is a string_view of length 3, so
// its NUL byte is part of the text and must make it refused.
TEST(NumberSyntaxTest, Int32CaseTable) {
  const SyntaxCase<int32_t> cases[] = {
      // Decimal, spaces and signs.
      {"42", 42},
      {"  42", 42},
      {"42 ", std::nullopt},
      {"\t42", std::nullopt},
      {"+42", 42},
      {"-42", -42},
      {"- 42", std::nullopt},
      {" -42", -42},
      {"+-42", std::nullopt},
      {"--42", std::nullopt},
      {"00012", 12},
      {"007", 7},
      {"0", 0},
      {"-0", 0},
      {"+0", 0},
      // Decimal range.
      {"2147483647", kMax32},
      {"2147483648", std::nullopt},
      {"-2147483648", kMin32},
      {"-2147483649", std::nullopt},
      {"0000000000002147483647", kMax32},
      {"4294967296", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"18446744073709551616", std::nullopt},
      // Hexadecimal prefixes.
      {"$2A", 42},
      {"x2A", 42},
      {"X2a", 42},
      {"0x2A", 42},
      {"0X2a", 42},
      {"+$10", 16},
      {"-$1", -1},
      {"  -0x10", -16},
      {"$FFFFFFFF", -1},
      {"$7FFFFFFF", kMax32},
      {"$80000000", kMin32},
      {"-$80000000", kMin32},
      {"-$FFFFFFFF", 1},
      {"$00000000000000FF", 255},
      {"$000000000", 0},
      {"$100000000", std::nullopt},
      {"$1FFFFFFFF", std::nullopt},
      // Not numbers.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"x", std::nullopt},
      {"0x", std::nullopt},
      {"0X", std::nullopt},
      {"-$", std::nullopt},
      {"$ 1", std::nullopt},
      {"$-1", std::nullopt},
      {"$0x1", std::nullopt},
      {"0$1", std::nullopt},
      {"$1G", std::nullopt},
      {"12a", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"1,000", std::nullopt},
      {"１２", std::nullopt},  // full-width digits
      {"0x2A ", std::nullopt},
      {std::string_view("12\0", 3), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseInt32(c.text), c.expected)
        << "text \"" << c.text << "\" gave " << Show(ParseInt32(c.text));
  }
}

// In 64 bits the hex limit is 16 significant digits, so $FFFFFFFFFFFFFFFF gives -1. Yet the same
// value in decimal, 18446744073709551615, is refused because decimal text must fit the signed
// range.
TEST(NumberSyntaxTest, Int64CaseTable) {
  const SyntaxCase<int64_t> cases[] = {
      {"42", 42},
      {"  +42", 42},
      {"42 ", std::nullopt},
      {"-0", 0},
      {"00012", 12},
      // Wider than 32 bits is fine here.
      {"2147483648", int64_t{2147483648}},
      {"-2147483649", int64_t{-2147483649}},
      {"$100000000", int64_t{0x100000000}},
      {"$FFFFFFFF", int64_t{0xFFFFFFFF}},
      // Decimal range.
      {"9223372036854775807", kMax64},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", kMin64},
      {"-9223372036854775809", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"184467440737095516150", std::nullopt},
      // Hexadecimal: 16 significant digits at most, bit pattern.
      {"$FFFFFFFFFFFFFFFF", -1},
      {"0xFFFFFFFFFFFFFFFF", -1},
      {"$7FFFFFFFFFFFFFFF", kMax64},
      {"$8000000000000000", kMin64},
      {"-$8000000000000000", kMin64},
      {"-$1", -1},
      {"-x2A", -42},
      {"$0000FFFFFFFFFFFFFFFF", -1},
      {"$10000000000000000", std::nullopt},
      // Not numbers.
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"+$", std::nullopt},
      {"0x", std::nullopt},
      {"X", std::nullopt},
      {"1 2", std::nullopt},
      {"3.0", std::nullopt},
      {"０", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseInt64(c.text), c.expected)
        << "text \"" << c.text << "\" gave " << Show(ParseInt64(c.text));
  }
}

// Plain decimal texts at the edges of each width, signed or not, including
// digit counts on both sides of the longest text read without overflow
// checks (18 digits); the results are bit patterns in the low bits.
TEST(NumberSyntaxTest, DecimalEdgesAtEveryWidth) {
  // Each row gives a width, signedness, text and result as the bit pattern in the low bits of a
  // uint64. For example, 8-bit signed -128 gives 0x80, and 32-bit signed -7 gives 0xFFFFFFF9, that
  // is 2^32 − 7. Unsigned widths accept -0 and -000000000000000000 as 0 but refuse any negative
  // value. 18- and 19-digit zero-padded texts must read alike.
  const struct {
    int bits;
    bool isSigned;
    std::string_view text;
    std::optional<uint64_t> expected;
  } cases[] = {
      {8, true, "127", 0x7F},
      {8, true, "128", std::nullopt},
      {8, true, "-128", 0x80},
      {8, true, "-129", std::nullopt},
      {8, false, "255", 0xFF},
      {8, false, "256", std::nullopt},
      {8, false, "-0", 0},
      {8, false, "-1", std::nullopt},
      {16, true, "-32768", 0x8000},
      {16, true, "32768", std::nullopt},
      {16, false, "65535", 0xFFFF},
      {16, false, "0065535", 0xFFFF},
      {16, false, "65536", std::nullopt},
      {32, false, "4294967295", 0xFFFFFFFF},
      {32, false, "4294967296", std::nullopt},
      {32, true, "000000000000000007", 7},
      {32, true, "0000000000000000007", 7},
      {32, true, "-000000000000000007", 0xFFFFFFF9},
      {32, true, "-0000000000000000007", 0xFFFFFFF9},
      {64, true, "999999999999999999", 999999999999999999},
      {64, true, "-999999999999999999", 0 - uint64_t{999999999999999999}},
      {64, true, "1000000000000000000", 1000000000000000000},
      {64, true, "-1000000000000000000", 0 - uint64_t{1000000000000000000}},
      {64, false, "18446744073709551615", ~uint64_t{0}},
      {64, false, "18446744073709551616", std::nullopt},
      {64, false, "-999999999999999999", std::nullopt},
      {64, false, "-000000000000000000", 0},
      {32, true, "-", std::nullopt},
      {32, true, "-+1", std::nullopt},
      {32, true, "1-", std::nullopt},
      {32, true, "12345678901234567a", std::nullopt},
  };
  // The message names the width and signedness, since the same kind of text is tested at several.
  for (const auto& c : cases) {
    EXPECT_EQ(ParseIntegerBits(c.text, c.bits, c.isSigned), c.expected)
        << c.bits << (c.isSigned ? " bits signed, " : " bits unsigned, ") << "text \"" << c.text
        << "\"";
  }
}

}  // namespace
}  // namespace tbl
