/*
 * Tests the conversion between a record's bytes and the text in an edit box for integer and text
 * fields. DisplayField reads a field at its offset and width, StoreField parses a box's text back
 * into those bytes, and StoreFixedField writes a layout's constant. The fields lie end to end in a
 * 48-byte record, so a write that strays past its field shows in the neighbouring bytes. A refused
 * text returns a status with positional facts and leaves the record as it was, while an unparsable
 * number stores the given parse default and reports that through an out flag.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "editor/FieldConversion.h"
#include "support/TestFiles.h"
#include "words/Reasons.h"

namespace tbl {
namespace {

using test::Bytes;
using test::GetInt32;
using test::GetInt64;
using test::PutInt32;
using test::PutInt64;
using test::PutText;

// A small record: an ID (bytes 0-3), a 32-byte name, a level and an int64 amount.
constexpr FieldPlace kName{4, 32, FieldKind::Text};
// The level starts where the 32-byte name ends (4 + 32 = 36), and the amount where the level ends
// (36 + 4 = 40), so the record ends at 40 + 8 = 48.
constexpr FieldPlace kLevel{36, 4, FieldKind::Int32};
constexpr FieldPlace kAmount{40, 8, FieldKind::Int64};
constexpr size_t kRecordSize = 48;

class FieldConversionTest : public ::testing::Test {
 protected:
  // A record with every byte set, so that a stray write shows.
  Bytes Filled() const { return Bytes(kRecordSize, 0x5A); }

  // Joins copies of a piece, so a test text has a byte length that can be added up, as the comment
  // at its use does.
  std::string Repeat(std::string_view piece, int times) const {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  }
};

// Both extremes of each width are included, so a display that loses the sign or overflows at the
// minimum fails against std::to_string.
TEST_F(FieldConversionTest, NumbersShowAsPlainDecimal) {
  Bytes record(kRecordSize, 0);
  const int32_t ints[] = {0, 7, -1, std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max()};
  for (int32_t v : ints) {
    PutInt32(record, kLevel.offset, v);
    EXPECT_EQ(DisplayField(kLevel, record.data(), LineMode::SingleLine), std::to_string(v));
  }
  const int64_t longs[] = {-1, int64_t{1} << 40, std::numeric_limits<int64_t>::min(),
                           std::numeric_limits<int64_t>::max()};
  for (int64_t v : longs) {
    PutInt64(record, kAmount.offset, v);
    EXPECT_EQ(DisplayField(kAmount, record.data(), LineMode::SingleLine), std::to_string(v));
  }
}

TEST_F(FieldConversionTest, NumbersStoreThroughTheSyntaxOrTheParseDefault) {
  struct Case {
    FieldPlace place;
    std::string_view text;
    int64_t stored;
    bool defaulted;
  };
  // In these cases leading zeros and leading spaces are accepted but a trailing space is not. "$"
  // reads hexadecimal, so $FFFFFFFF is the 32-bit pattern of -1. 2147483648, one past the int32
  // maximum, stores the parse default -1.
  const Case cases[] = {
      {kLevel, "007", 7, false},
      {kLevel, "  42", 42, false},
      {kLevel, "$FFFFFFFF", -1, false},
      {kLevel, "42 ", -1, true},
      {kLevel, "", -1, true},
      {kLevel, "2147483648", -1, true},
      {kAmount, "9223372036854775807", std::numeric_limits<int64_t>::max(), false},
      {kAmount, "$100000000", int64_t{1} << 32, false},
      {kAmount, "9223372036854775808", -1, true},
      {kAmount, "一", -1, true},
  };
  for (const auto& c : cases) {
    Bytes record(kRecordSize, 0);
    // The flag starts opposite to the expected value, so the test shows that StoreField set it
    // rather than left it alone.
    bool defaulted = !c.defaulted;
    // -1 is the parse default; a text that does not parse still returns ok, writing -1 and setting
    // the flag.
    Status status = StoreField(c.place, c.text, -1, "等级", record.data(), &defaulted);
    ASSERT_TRUE(status.ok()) << Describe(status);
    const int64_t stored = c.place.kind == FieldKind::Int32 ? GetInt32(record, c.place.offset)
                                                            : GetInt64(record, c.place.offset);
    EXPECT_EQ(stored, c.stored) << c.text;
    EXPECT_EQ(defaulted, c.defaulted) << c.text;
    // Only the field's own bytes were written.
    for (size_t i = 0; i < kRecordSize; ++i) {
      // A field covers offset up to offset + width; for the level that is bytes 36 to 39, so bytes
      // 0-35 and 40-47 must still be zero.
      if (i < c.place.offset || i >= c.place.offset + c.place.width) {
        ASSERT_EQ(record[i], 0) << c.text << " wrote byte " << i;
      }
    }
  }
}

// The name field is 32 bytes, so 31 bytes of text plus the ending zero is the most it holds; 32
// bytes of text are refused in RefusedTextWritesNothing.
TEST_F(FieldConversionTest, TextOfWidthMinusOneBytesFits) {
  Bytes record = Filled();
  const std::string text = Repeat("魂魄之石", 3) + Repeat("名", 3) + "A";  // 24 + 6 + 1 = 31 bytes
  ASSERT_TRUE(StoreField(kName, text, 0, "名称", record.data()).ok());
  EXPECT_EQ(record[kName.offset + 31], 0);  // the terminating zero, last byte of the field
  EXPECT_EQ(record[kLevel.offset], 0x5A);   // the next field is intact
  EXPECT_EQ(DisplayField(kName, record.data(), LineMode::SingleLine), text);
}

TEST_F(FieldConversionTest, RefusedTextWritesNothing) {
  // The field by its label and offset, then the bytes and the limit; a
  // text the code page cannot hold has the encoding's failure as its cause.
  struct Case {
    std::string text;
    std::string_view label;
    StatusCode code;
    std::vector<std::string> facts;
    StatusCode cause;
  };
  using C = StatusCode;
  // The third fact is empty for a box, where fixed fields put "fixed". The fourth fact is the
  // text's byte count and the fifth the limit, 32 minus the zero. An empty label stays an empty
  // first fact.
  const Case cases[] = {
      {Repeat("名称", 10), "名称", C::kFieldTooLong, {"名称", "4", "", "40", "31"}, C::kOk},
      {Repeat("a", 32), "名称", C::kFieldTooLong, {"名称", "4", "", "32", "31"}, C::kOk},
      {"魂魄😀", "名称", C::kFieldNotEncodable, {"名称", "4", ""}, C::kNotGbk},
      {"한", "", C::kFieldNotEncodable, {"", "4", ""}, C::kNotGbk},
      {std::string("名\0称", 7), "名称", C::kFieldHasZero, {"名称", "4", ""}, C::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Bytes record = Filled();
    Status status = StoreField(kName, c.text, 0, c.label, record.data());
    EXPECT_EQ(status.code(), c.code);
    for (size_t i = 0; i < c.facts.size(); ++i) EXPECT_EQ(status.fact(i), c.facts[i]) << i;
    EXPECT_EQ(status.cause() ? status.cause()->code() : StatusCode::kOk, c.cause);
    // The whole record must still be 0x5A, so a refused text wrote no byte, not even a partial
    // prefix.
    EXPECT_EQ(record, Filled());
  }
}

TEST_F(FieldConversionTest, TextWithoutZeroShowsWholeWidthOnly) {
  Bytes record(kRecordSize, 0);
  const std::string name = Repeat("魂魄之石", 4);  // exactly 32 bytes, no room for a zero
  std::string gbk;
  ASSERT_TRUE(EncodeGbk(name, &gbk).ok());
  ASSERT_EQ(gbk.size(), kName.width);
  PutText(record, kName.offset, gbk);
  PutText(record, kLevel.offset, "XYZ");  // what follows must not show
  // Display takes the full 32 bytes and stops there, so "XYZ" in the level field does not join the
  // name.
  EXPECT_EQ(DisplayField(kName, record.data(), LineMode::SingleLine), name);
}

TEST_F(FieldConversionTest, TextShowsUpToTheFirstZero) {
  Bytes record(kRecordSize, 0);
  PutText(record, kName.offset, std::string("\xC3\xFB\xB3\xC6\0junk", 9));
  EXPECT_EQ(DisplayField(kName, record.data(), LineMode::SingleLine), "名称");
}

// Bytes a box cannot show as text come back unchanged through display and
// store, in an edit box and in a memo.
TEST_F(FieldConversionTest, OddBytesSurviveDisplayAndStore) {
  const std::string stored = "\xC3\xFB\x81\x7F\r\n\xFF\r\xBB\xEA\n";
  for (LineMode mode : {LineMode::SingleLine, LineMode::MultiLine}) {
    Bytes original(kRecordSize, 0);
    PutText(original, kName.offset, stored);
    const std::string shown = DisplayField(kName, original.data(), mode);
    Bytes rebuilt(kRecordSize, 0);
    ASSERT_TRUE(StoreField(kName, shown, 0, "名称", rebuilt.data()).ok());
    EXPECT_EQ(rebuilt, original);
  }
}

TEST_F(FieldConversionTest, FixedFieldsWriteTheirConstant) {
  Bytes record = Filled();
  // The kind picks which constant is written: the integer for the Int32 and Int64 specs, the text
  // for the Text spec.
  ASSERT_TRUE(StoreFixedField({0, 4, FieldKind::Int32, -1, ""}, record.data()).ok());
  ASSERT_TRUE(StoreFixedField({40, 8, FieldKind::Int64, int64_t{1} << 40, ""}, record.data()).ok());
  ASSERT_TRUE(StoreFixedField({4, 32, FieldKind::Text, 0, "魂魄之石"}, record.data()).ok());
  EXPECT_EQ(GetInt32(record, 0), -1);
  EXPECT_EQ(GetInt64(record, 40), int64_t{1} << 40);
  EXPECT_EQ(DisplayField(kName, record.data(), LineMode::SingleLine), "魂魄之石");
  EXPECT_EQ(record[kName.offset + 9], 0x5A);  // past the zero: left to the caller's zeroing

  const Bytes before = record;
  Status tooBig = StoreFixedField({36, 4, FieldKind::Int32, int64_t{1} << 32, ""}, record.data());
  EXPECT_EQ(tooBig.code(), StatusCode::kFixedOutOfRange);
  EXPECT_EQ(tooBig.fact(1), "36");
  EXPECT_EQ(tooBig.fact(2), "fixed");
  EXPECT_EQ(tooBig.fact(3), "4294967296");
  EXPECT_EQ(tooBig.fact(4), "int32");
  // A 4-byte field holds 3 bytes of text and its zero; facts 3 and 4 are that width and that
  // limit.
  Status tooLong = StoreFixedField({4, 4, FieldKind::Text, 0, "名称"}, record.data());
  EXPECT_EQ(tooLong.code(), StatusCode::kFieldTooLong);
  EXPECT_EQ(tooLong.fact(2), "fixed");
  EXPECT_EQ(tooLong.fact(3), "4");
  EXPECT_EQ(tooLong.fact(4), "3");
  EXPECT_EQ(record, before);
}

}  // namespace
}  // namespace tbl
