// The kinds that layout files add: how each shows a stored value and which
// texts it accepts, at its limits and its special values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/FieldConversion.h"
#include "support/CaseName.h"
#include "tablefile/LittleEndian.h"

namespace tbl {
namespace {

// The bytes of `pattern` little-endian in `width` bytes.
std::vector<uint8_t> Le(uint64_t pattern, uint32_t width) {
  // Writes the low width bytes of pattern, least significant first; Le(0xFF0A00, 3) gives 00 0A
  // FF, which the Bytes case shows as "000AFF".
  std::vector<uint8_t> bytes(width);
  StoreLittleEndian(pattern, static_cast<int>(width), bytes.data());
  return bytes;
}

// stored is a raw bit pattern, so float values, signed zeros and NaN payloads can be given
// exactly.
struct DisplayCase {
  FieldKind kind;
  uint32_t width;
  uint64_t stored;  // bit pattern
  const char* shown;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
  *os << KindName(c.kind) << " shown as " << c.shown;
}

class KindDisplay : public ::testing::TestWithParam<DisplayCase> {};

// A round trip: the stored bits are shown, the shown text is stored into a 0x5A-filled buffer, and
// the bytes must match. The display must therefore keep enough to get every bit back, the sign of
// zero and NaN payloads included.
TEST_P(KindDisplay, ShowsTheStoredValueAndReadsItBackBitForBit) {
  const DisplayCase& c = GetParam();
  const FieldPlace place{0, c.width, c.kind};
  std::vector<uint8_t> record = Le(c.stored, c.width);
  EXPECT_EQ(DisplayField(place, record.data(), LineMode::SingleLine), c.shown);

  std::vector<uint8_t> back(c.width, 0x5A);
  bool defaulted = true;
  // The defaults 99 and 99.0 equal none of the expected values, and the flag starts true, so a
  // fall back to a default would show in both the flag and the bytes.
  ASSERT_TRUE(StoreField(place, c.shown, 99, "x", back.data(), &defaulted, 99.0).ok());
  EXPECT_FALSE(defaulted) << c.shown;
  EXPECT_EQ(back, record) << c.shown;
}

// Bytes show in stored order, as two uppercase hex digits each. The NaN patterns shown as "nan"
// and "-nan" carry only a sign. Any other payload, like the signalling 0x7F800001, shows its whole
// pattern, sign bit included, inside nan(0x…).
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindDisplay,
    ::testing::Values(
        DisplayCase{FieldKind::Int8, 1, 0x80, "-128"}, DisplayCase{FieldKind::Int8, 1, 0x7F, "127"},
        DisplayCase{FieldKind::Int8, 1, 0xFF, "-1"}, DisplayCase{FieldKind::UInt8, 1, 0xFF, "255"},
        DisplayCase{FieldKind::Int16, 2, 0x8000, "-32768"},
        DisplayCase{FieldKind::UInt16, 2, 0xFFFF, "65535"},
        DisplayCase{FieldKind::UInt32, 4, 0xFFFFFFFF, "4294967295"},
        DisplayCase{FieldKind::UInt64, 8, ~uint64_t{0}, "18446744073709551615"},
        DisplayCase{FieldKind::Float32, 4, 0x3FC00000, "1.5"},
        DisplayCase{FieldKind::Float32, 4, 0x3DCCCCCD, "0.1"},  // not 0.100000001
        DisplayCase{FieldKind::Float32, 4, 0x7F7FFFFF, "3.4028235e+38"},
        DisplayCase{FieldKind::Float32, 4, 0x00000001, "1e-45"},  // least subnormal
        DisplayCase{FieldKind::Float32, 4, 0x80000000, "-0"},
        DisplayCase{FieldKind::Float32, 4, 0x7F800000, "inf"},
        DisplayCase{FieldKind::Float32, 4, 0xFF800000, "-inf"},
        DisplayCase{FieldKind::Float32, 4, 0x7FC00000, "nan"},
        DisplayCase{FieldKind::Float32, 4, 0xFFC00000, "-nan"},
        DisplayCase{FieldKind::Float32, 4, 0x7F800001, "nan(0x7F800001)"},  // signalling
        DisplayCase{FieldKind::Float64, 8, 0x3FB999999999999A, "0.1"},
        DisplayCase{FieldKind::Float64, 8, 0x7FEFFFFFFFFFFFFF, "1.7976931348623157e+308"},
        DisplayCase{FieldKind::Float64, 8, 0x8000000000000000, "-0"},
        DisplayCase{FieldKind::Float64, 8, 0xFFF0000000000000, "-inf"},
        DisplayCase{FieldKind::Float64, 8, 0x7FF8000000000000, "nan"},
        DisplayCase{FieldKind::Float64, 8, 0xFFF8000000000123, "nan(0xFFF8000000000123)"},
        DisplayCase{FieldKind::Bytes, 3, 0xFF0A00, "000AFF"},
        DisplayCase{FieldKind::Bytes, 1, 0xAB, "AB"}), test::ByKindAndPlace());

// One case: the text given, whether AcceptsText takes it, and the bytes StoreField must then
// leave.
struct AcceptCase {
  FieldKind kind;
  uint32_t width;
  const char* text;
  bool accepted;
  uint64_t stored;  // bit pattern stored; the parse default (7) when not accepted
};

void PrintTo(const AcceptCase& c, std::ostream* os) {
  *os << KindName(c.kind) << " given \"" << c.text << '"';
}

class KindAccept : public ::testing::TestWithParam<AcceptCase> {};

// The two calls must agree: a text that AcceptsText refuses is one that StoreField replaces with
// the default while setting defaulted.
TEST_P(KindAccept, StoresTheTextOrTheParseDefault) {
  const AcceptCase& c = GetParam();
  const FieldPlace place{0, c.width, c.kind};
  EXPECT_EQ(AcceptsText(place, c.text), c.accepted);
  // Filled with 0x5A so that a byte left unwritten shows.
  std::vector<uint8_t> record(c.width, 0x5A);
  bool defaulted = false;
  // Integer refusals store 7 and float refusals the bits of 7.0, while Bytes refusals in these
  // cases leave zeros.
  ASSERT_TRUE(StoreField(place, c.text, 7, "x", record.data(), &defaulted, 7.0).ok());
  EXPECT_EQ(defaulted, !c.accepted);
  EXPECT_EQ(record, Le(c.stored, c.width));
}

constexpr uint64_t kFloatSeven = 0x40E00000;  // 7.0f
// The Float64 bits stored for the real default 7.0 when a Float64 text is refused.
constexpr uint64_t kDoubleSeven = 0x401C000000000000;

// In these cases "-0" is accepted for UInt8 while "-1" is not. Integers take "$" and "0x"
// prefixes, but floats refuse "0x1p3". "nan(0x3F800000)" is refused because that pattern is not a
// NaN. 1e-50 is refused rather than rounded to zero. 3.5e38 is too large for Float32 but fits
// Float64. A refused Bytes text leaves zeros, not the parse default.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindAccept,
    ::testing::Values(
        // Integers: the number syntax over the kind's bits and range.
        AcceptCase{FieldKind::Int8, 1, "-128", true, 0x80},
        AcceptCase{FieldKind::Int8, 1, "128", false, 7},
        AcceptCase{FieldKind::Int8, 1, "$FF", true, 0xFF},
        AcceptCase{FieldKind::Int8, 1, "$100", false, 7},
        AcceptCase{FieldKind::UInt8, 1, "255", true, 0xFF},
        AcceptCase{FieldKind::UInt8, 1, "256", false, 7},
        AcceptCase{FieldKind::UInt8, 1, "-1", false, 7},
        AcceptCase{FieldKind::UInt8, 1, "-0", true, 0},
        AcceptCase{FieldKind::Int16, 2, " -32768", true, 0x8000},
        AcceptCase{FieldKind::Int16, 2, "32768", false, 7},
        AcceptCase{FieldKind::UInt16, 2, "0xFFFF", true, 0xFFFF},
        AcceptCase{FieldKind::UInt32, 4, "4294967295", true, 0xFFFFFFFF},
        AcceptCase{FieldKind::UInt32, 4, "4294967296", false, 7},
        AcceptCase{FieldKind::UInt64, 8, "18446744073709551615", true, ~uint64_t{0}},
        AcceptCase{FieldKind::UInt64, 8, "18446744073709551616", false, 7},
        AcceptCase{FieldKind::UInt64, 8, "", false, 7},
        // Floats: the general format, signs, infinities and NaN in any case.
        AcceptCase{FieldKind::Float32, 4, "1.5", true, 0x3FC00000},
        AcceptCase{FieldKind::Float32, 4, " +1E0", true, 0x3F800000},
        AcceptCase{FieldKind::Float32, 4, "-0", true, 0x80000000},
        AcceptCase{FieldKind::Float32, 4, "-0.0", true, 0x80000000},
        AcceptCase{FieldKind::Float32, 4, "INF", true, 0x7F800000},
        AcceptCase{FieldKind::Float32, 4, "-Infinity", true, 0xFF800000},
        AcceptCase{FieldKind::Float32, 4, "NaN", true, 0x7FC00000},
        AcceptCase{FieldKind::Float32, 4, "-nan", true, 0xFFC00000},
        AcceptCase{FieldKind::Float32, 4, "nan(0x7FC00001)", true, 0x7FC00001},
        AcceptCase{FieldKind::Float32, 4, "nan(0x3F800000)", false, kFloatSeven},  // not a NaN
        AcceptCase{FieldKind::Float32, 4, "nan(abc)", false, kFloatSeven},
        AcceptCase{FieldKind::Float32, 4, "3.5e38", false, kFloatSeven},  // past float's range
        AcceptCase{FieldKind::Float32, 4, "1e-50", false, kFloatSeven},   // below its subnormals
        AcceptCase{FieldKind::Float32, 4, "1.5x", false, kFloatSeven},
        AcceptCase{FieldKind::Float32, 4, "--1", false, kFloatSeven},
        AcceptCase{FieldKind::Float32, 4, "0x1p3", false, kFloatSeven},
        AcceptCase{FieldKind::Float32, 4, "", false, kFloatSeven},
        AcceptCase{FieldKind::Float64, 8, "3.5e38", true, 0x47F074F8C4D3CD7B},
        AcceptCase{FieldKind::Float64, 8, "1e309", false, kDoubleSeven},
        AcceptCase{FieldKind::Float64, 8, "-inf", true, 0xFFF0000000000000},
        // Bytes: two hexadecimal digits per byte, either case, nothing else.
        AcceptCase{FieldKind::Bytes, 2, "aBcD", true, 0xCDAB},
        AcceptCase{FieldKind::Bytes, 2, "ABC", false, 0},
        AcceptCase{FieldKind::Bytes, 2, "ABCDEF", false, 0},
        AcceptCase{FieldKind::Bytes, 2, "AB D", false, 0},
        AcceptCase{FieldKind::Bytes, 2, "0xAB", false, 0},
        AcceptCase{FieldKind::Bytes, 2, "", false, 0}), test::ByKindAndPlace());

TEST(ParseDefaultText, ShowsWhatAnUnacceptedTextStores) {
  // The 200 is the integer default given to the UInt8 spec; ParseDefaultText shows it in that
  // field's display form.
  FieldSpec uint8{"Edit1", "a", "", 0, 1, FieldKind::UInt8, 200};
  FieldSpec float32{"Edit2", "b", "", 0, 4, FieldKind::Float32};
  // The real default is set after construction; -0.0 checks that the sign of a zero default
  // reaches the text.
  float32.parseDefaultReal = -0.0;
  // The Bytes spec is given no default, and its text is one pair of zero digits per byte: "0000"
  // for width 2.
  FieldSpec bytes{"Edit3", "c", "", 0, 2, FieldKind::Bytes};
  EXPECT_EQ(ParseDefaultText(uint8), "200");
  EXPECT_EQ(ParseDefaultText(float32), "-0");
  EXPECT_EQ(ParseDefaultText(bytes), "0000");
}

}  // namespace
}  // namespace tbl
