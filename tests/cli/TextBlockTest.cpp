// The tools' fast text writer against the plain conversions it stands in
// for: every field written straight into the block must give the bytes of
// decoding the field (DisplayField), then quoting the cell (AppendCsvRow),
// encoding it again for GBK, or dumping it with the JSON library.
#include <gtest/gtest.h>

#include <charconv>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "editor/FieldConversion.h"
#include "editor/RecordBoxes.h"
#include "editor/TextCodec.h"
#include "exchange/CsvFormat.h"
#include "exchange/ExportWriter.h"
#include "exchange/TextBlock.h"
#include "support/SchemaBuilder.h"

namespace tbl {
namespace {

// Each case is the raw image of one text field. Its width is the string's full size, so the
// "empty" case is one zero byte of width 1, and a case with no zero byte fills its whole width and
// ends only at the width.
struct Case {
  const char* what;
  std::string bytes;  // the field's bytes (a zero ends the text)
};

// Built once as a function-local static and shared by the first two tests. The per-field test
// reads each case at its own width, while the row test cuts each case to fit a 16-byte field.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"empty", std::string("\0", 1)},
      {"plain ASCII", "abc 123"},
      {"GBK with comma and quotes", "\xBD\xA3,\"\xB6\xDC\""},
      {"backslash as a trail byte", "\x81\x5C\\x"},
      {"line breaks, lone and paired", "a\r\nb\rc\nd"},
      {"control bytes and DEL", std::string("\x01\x09\x08\x0C\x1F\x7F", 6)},
      {"bytes that start no character", "\x80\xFF\x81\x20\xFE"},
      {"lead byte at the end", "ab\xB0"},
      {"no zero within the width", "\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1"},
  };
  return cases;
}

TEST(TextBlockTest, FieldsComeOutAsThePlainConversionsWriteThem) {
  for (const Case& c : Cases()) {
    for (LineMode mode : {LineMode::SingleLine, LineMode::MultiLine}) {
      SCOPED_TRACE(std::string(c.what) + (mode == LineMode::MultiLine ? " (memo)" : ""));
      // The record is a copy of the case bytes. The resize keeps at least one byte so that data()
      // points into a buffer even for a zero-length case.
      std::vector<uint8_t> record(c.bytes.begin(), c.bytes.end());
      record.resize(std::max<size_t>(record.size(), 1));
      const FieldPlace place{0, static_cast<uint32_t>(c.bytes.size()), FieldKind::Text};
      // The decoded text is the reference that every fast path below is compared with, in both
      // line modes.
      const std::string text = DisplayField(place, record.data(), mode);

      std::string csv;
      // AppendCsvRow ends even a one-cell row with CR LF, which is why the block's output gets
      // "\r\n" added before each CSV comparison.
      AppendCsvRow({text}, &csv);
      std::string gbk;
      // The GBK reference goes decode, then encode to GBK, then quote. AppendCsvFieldGbk takes no
      // line mode and must match this from the raw bytes alone.
      ASSERT_TRUE(EncodeGbk(text, &gbk).ok());
      std::string gbkCsv;
      AppendCsvRow({gbk}, &gbkCsv);

      // One block is reused, and Clear between the checks leaves each view holding only the latest
      // append.
      TextBlock block;
      block.AppendField(place, record.data(), mode);
      EXPECT_EQ(block.view(), text);
      block.Clear();
      block.AppendCsvField(place, record.data(), mode);
      EXPECT_EQ(std::string(block.view()) + "\r\n", csv);
      block.Clear();
      block.AppendCsvFieldGbk(place, record.data());
      EXPECT_EQ(std::string(block.view()) + "\r\n", gbkCsv);
      block.Clear();
      block.AppendJsonField(place, record.data(), mode);
      EXPECT_EQ(block.view(), nlohmann::json(text).dump(-1, ' ', false));
      block.Clear();
      block.AppendJsonString(text);
      EXPECT_EQ(block.view(), nlohmann::json(text).dump(-1, ' ', false));
    }
  }
}

// A row written straight from the record must be the row made of the
// record's box texts, for every kind of field side by side, in every format.
TEST(TextBlockTest, ExportRowsComeOutAsTheRowsOfTheBoxTexts) {
  // The copies below put the Int32 at offset 0, the Text at 4, the Int64 from 20 onward and the
  // Memo at 33, next to the other numbers.
  const TableSchema schema = test::SchemaBuilder("Mixed")
                                 .Field("", FieldKind::Int32)
                                 .Field("", FieldKind::Text, 16)
                                 .Field("", FieldKind::Int64)
                                 .Field("", FieldKind::Int8)
                                 .Field("", FieldKind::Float32)
                                 .Memo("", 16)
                                 .Build();

  // The first four bytes fill the Int32 at offset 0. The other thirteen run from offset 20 across
  // the Int64, Int8 and Float32 fields.
  const std::vector<uint8_t> numbers = {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0x7F, 0x9C, 0x00, 0x00, 0xC0, 0x3F};
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> record(schema.recordSize, 0);
    // Cutting to 15 bytes keeps the 16th byte of each 16-wide field zero, from the zero-filled
    // record. The 8-byte case with no zero therefore fits whole and is followed by a zero here.
    const std::string text = c.bytes.substr(0, 15);  // room for the zero after it
    std::copy(text.begin(), text.end(), record.begin() + 4);
    std::copy(text.begin(), text.end(), record.begin() + 33);
    std::copy(numbers.begin(), numbers.begin() + 4, record.begin());
    std::copy(numbers.begin() + 4, numbers.end(), record.begin() + 20);
    // The box texts are what the editor shows, each decoded with its field's own line mode, so the
    // Text field and the Memo field can differ for line-break cases.
    std::vector<std::string> boxes;
    for (const FieldSpec& field : schema.fields) {
      boxes.push_back(
          DisplayField({field.offset, field.width, field.kind}, record.data(), BoxLineMode(field)));
    }
    for (Format format : {Format::Csv, Format::Json}) {
      for (Encoding encoding : {Encoding::Utf8Bom, Encoding::Utf8, Encoding::Gbk}) {
        // JSON runs only as UTF-8, which leaves four combinations per case: three CSV encodings
        // and one JSON.
        if (format == Format::Json && encoding != Encoding::Utf8) continue;
        const ExportWriter writer(schema, format, encoding);
        std::string plain;
        // The Status-returning overload builds the row from the box texts. The record overload
        // writes straight from the bytes with the same row index, 7, and both must give the same
        // row.
        ASSERT_TRUE(writer.Record(7, boxes, &plain).ok());
        TextBlock block;
        writer.Record(7, record.data(), &block);
        EXPECT_EQ(block.view(), plain);
      }
    }
  }
}

// Each number is written bare, then as a CSV cell, then as JSON. The expectation shows CSV leaves
// it unquoted, while JSON writes it as a quoted string.
TEST(TextBlockTest, NumbersAndGrowthBeyondOneBlock) {
  const struct {
    FieldKind kind;
    std::vector<uint8_t> bytes;
    std::string shown;
  } numbers[] = {
      {FieldKind::Int32, {0, 0, 0, 0}, "0"},
      {FieldKind::Int32, {0, 0, 0, 0x80}, "-2147483648"},
      {FieldKind::Int32, {0xFF, 0xFF, 0xFF, 0x7F}, "2147483647"},
      {FieldKind::Int32, {9, 0, 0, 0}, "9"},
      {FieldKind::Int32, {10, 0, 0, 0}, "10"},
      {FieldKind::Int32, {0x64, 0, 0, 0}, "100"},
      {FieldKind::Int32, {0xF6, 0xFF, 0xFF, 0xFF}, "-10"},
      {FieldKind::Int32, {0x0F, 0x27, 0, 0}, "9999"},
      {FieldKind::Int32, {0x9F, 0x86, 0x01, 0}, "99999"},
      {FieldKind::Int32, {0x00, 0xCA, 0x9A, 0x3B}, "1000000000"},
      {FieldKind::Int64, {0, 0, 0, 0, 0, 0, 0, 0x80}, "-9223372036854775808"},
      {FieldKind::Int64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "-1"},
  };
  for (const auto& n : numbers) {
    const FieldPlace place{0, static_cast<uint32_t>(n.bytes.size()), n.kind};
    TextBlock block;
    block.AppendField(place, n.bytes.data(), LineMode::SingleLine);
    block.Append(',');
    block.AppendCsvField(place, n.bytes.data(), LineMode::SingleLine);
    block.Append(',');
    block.AppendJsonField(place, n.bytes.data(), LineMode::SingleLine);
    EXPECT_EQ(block.view(), n.shown + "," + n.shown + ",\"" + n.shown + "\"");
  }
  // Past the block size nothing is lost: the block grows.
  TextBlock block;
  const std::string piece(1000, 'x');
  std::string expected;
  // 1000-byte pieces are added until the expected text passes three times kBlockBytes. full() is
  // expected to be true by then, while nothing appended is dropped.
  while (expected.size() <= 3 * TextBlock::kBlockBytes) {
    block.Append(piece);
    expected += piece;
  }
  EXPECT_TRUE(block.full());
  EXPECT_EQ(block.view(), expected);
}

// Every width of number, on each side of each power of ten, as to_chars
// writes it.
TEST(TextBlockTest, DigitsAsToCharsWritesThem) {
  // The values are the top and middle of uint32, every value below 100000, each power of ten with
  // two on either side, and each power of two with the value just below it.
  std::vector<uint32_t> values = {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 0x7FFFFFFFu};
  for (uint32_t v = 0; v < 100000; ++v) values.push_back(v);
  // The power is held as uint64 so that multiplying past 1e9 gives 1e10 instead of wrapping, which
  // ends the loop. The largest value taken, 1e9 + 2, still fits uint32.
  for (uint64_t power = 10; power <= 0xFFFFFFFFu; power *= 10) {
    for (uint64_t v = power - 2; v <= power + 2; ++v) values.push_back(static_cast<uint32_t>(v));
  }
  for (uint32_t bit = 0; bit < 32; ++bit) {
    values.push_back(uint32_t{1} << bit);
    values.push_back((uint32_t{1} << bit) - 1);
  }
  for (uint32_t v : values) {
    // Sixteen bytes hold the ten digits of the largest uint32. PutDigits returns the end pointer,
    // as to_chars' ptr does.
    char put[16];
    char expected[16];
    const std::string_view got(put, static_cast<size_t>(TextBlock::PutDigits(put, v) - put));
    const std::string_view want(
        expected, static_cast<size_t>(std::to_chars(expected, expected + 16, v).ptr - expected));
    // FAIL() returns from the test, so the first wrong value is reported alone instead of one
    // failure per value.
    if (got != want) FAIL() << got << " instead of " << want;
  }
}

// The counter steps from 0 through 1000100, crossing into seven digits at 1000000, and is checked
// against to_string at every step. PutText must write the same bytes that text() holds.
TEST(TextBlockTest, RowCounterCountsAsToStringWrites) {
  DecimalCounter counter;
  for (int64_t n = 0; n <= 1000100; ++n) {
    if (counter.text() != std::to_string(n)) {
      FAIL() << counter.text() << " instead of " << n;
    }
    char put[32];
    if (std::string_view(put, static_cast<size_t>(counter.PutText(put) - put)) != counter.text()) {
      FAIL() << "PutText differs from text() at " << n;
    }
    counter.Next();
  }
}

}  // namespace
}  // namespace tbl
