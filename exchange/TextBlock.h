// A large output buffer that the tools write their text into field by
// field: numbers with std::to_chars and code page 936 text decoded through
// the codec's tables straight into the buffer, quoted or escaped for CSV or
// JSON as it goes, so that no string is built per cell. The caller hands
// the buffer on in big blocks (see full()).
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "editor/FieldConversion.h"
#include "editor/TextCodec.h"
#include "tablefile/LittleEndian.h"
#include "tablefile/PieceMemory.h"

namespace tbl {

class TextBlock {
 public:
  // The size at which full() says to hand the bytes on.
  static constexpr size_t kBlockBytes = size_t{1} << 20;

  TextBlock();

  std::string_view view() const { return {data(), size_}; }
  bool full() const { return size_ >= kBlockBytes; }
  void Clear() { size_ = 0; }

  void Append(std::string_view bytes) {
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  void Append(char c) { *Room(1) = c, ++size_; }
  // Decimal, as std::to_string writes it.
  void AppendNumber(int64_t value) {
    char* at = Room(24);
    // 32-bit division is the cheaper one, and most values fit it.
    char* end = value == static_cast<int32_t>(value)
                    ? std::to_chars(at, at + 24, static_cast<int32_t>(value)).ptr
                    : std::to_chars(at, at + 24, value).ptr;
    size_ = static_cast<size_t>(end - data());
  }

  // For lines of a known greatest length: room for `n` bytes to write with
  // a pointer, then the end of what was written.
  char* Room(size_t n) { return capacity_ - size_ >= n ? data() + size_ : Grow(n); }
  void Commit(char* end) { size_ = static_cast<size_t>(end - data()); }
  // Whether PutNumber writes fields of this kind (int32 and int64).
  static bool PutsNumber(FieldKind kind) {
    return kind == FieldKind::Int32 || kind == FieldKind::Int64;
  }
  // The int32 or int64 field at `place` in `record` in decimal at `at`
  // (room for 20 bytes); returns the end.
  static char* PutNumber(char* at, const FieldPlace& place, const uint8_t* record) {
    const uint8_t* field = record + place.offset;
    if (place.kind == FieldKind::Int64) return std::to_chars(at, at + 20, LoadInt64(field)).ptr;
    const int32_t value = LoadInt32(field);
    if (value >= 0) return PutDigits(at, static_cast<uint32_t>(value));
    *at = '-';
    return PutDigits(at + 1, 0u - static_cast<uint32_t>(value));
  }
  // `value` in decimal at `at` (room for 10 bytes), two digits at a time,
  // written backwards from where its last digit goes.
  static char* PutDigits(char* at, uint32_t value) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    if constexpr (std::endian::native == std::endian::little) {
      // Below 10000 (most numbers in a table): four digits with leading
      // zeros in one word, shifted past the zeros and stored at once, with
      // no branch on the length.
      if (value < 10000) {
        const uint32_t high = value / 100, low = value % 100;
        uint16_t highPair, lowPair;
        std::memcpy(&highPair, kPairs + 2 * high, 2);
        std::memcpy(&lowPair, kPairs + 2 * low, 2);
        const int length = 1 + (value >= 10) + (value >= 100) + (value >= 1000);
        const uint32_t word = (uint32_t{highPair} | uint32_t{lowPair} << 16) >> (8 * (4 - length));
        std::memcpy(at, &word, 4);
        return at + length;
      }
    }
    // The number of digits: log10 from the bit width (1233 / 4096 is just
    // under log10 2), one too many below the power of ten it lands on.
    static constexpr uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                           100000, 1000000, 10000000, 100000000, 1000000000};
    const int magnitude = (static_cast<int>(std::bit_width(value | 1u)) * 1233) >> 12;
    const int length = magnitude + 1 - ((value | 1) < kPowers[magnitude]);
    char* const end = at + length;
    char* p = end;
    while (value >= 100) {
      p -= 2;
      std::memcpy(p, kPairs + 2 * (value % 100), 2);
      value /= 100;
    }
    if (value >= 10) {
      std::memcpy(p - 2, kPairs + 2 * value, 2);
    } else {
      p[-1] = static_cast<char>('0' + value);
    }
    return end;
  }

  // The box text of the field at `place` in `record` (as DisplayField), as it is.
  void AppendField(const FieldPlace& place, const uint8_t* record, LineMode mode) {
    if (place.kind != FieldKind::Text) return AppendNumberField(place, record);
    AppendTextField(place, record, mode);
  }
  // The same as a JSON string, escaped as the JSON library writes it
  // (UTF-8 kept, only '"', '\' and control characters escaped).
  void AppendJsonField(const FieldPlace& place, const uint8_t* record, LineMode mode);
  // The same as a CSV cell: in double quotes, quotes doubled, when it holds
  // a comma, a quote, CR or LF.
  void AppendCsvField(const FieldPlace& place, const uint8_t* record, LineMode mode);
  // The same as a CSV cell in code page 936: the field's own bytes.
  void AppendCsvFieldGbk(const FieldPlace& place, const uint8_t* record);
  // UTF-8 text as a JSON string.
  void AppendJsonString(std::string_view utf8);

  // The ASCII bytes that put a CSV cell in quotes.
  static const AsciiSet& CsvQuoted();
  // The cell from `start` to `end` put in double quotes, quotes doubled,
  // where it is: the caller leaves room for twice its length and two more.
  // Returns the new end.
  static char* QuoteCsvInPlace(char* start, char* end);

 private:
  char* Grow(size_t n);
  // A field of any kind but text: int32 and int64 written directly, the
  // rarer kinds through their box text.
  void AppendNumberField(const FieldPlace& place, const uint8_t* record);
  void AppendTextField(const FieldPlace& place, const uint8_t* record, LineMode mode);
  // Rewrites the bytes from `start` to the end as a JSON string's inside or a quoted CSV cell.
  void EscapeJsonFrom(size_t start);
  void QuoteCsvFrom(size_t start);

  char* data() const { return reinterpret_cast<char*>(memory_.get()); }

  PieceMemory memory_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// A row number written in decimal for each row in turn: counting up in the
// digits themselves costs less than converting every number afresh.
class DecimalCounter {
 public:
  // Starts at 0.
  DecimalCounter() { digits_[kMax - 1] = '0'; }
  std::string_view text() const { return {digits_ + kMax - length_, length_}; }
  // Writes text() at `at` (room for kMax bytes) and returns its end: a copy
  // of fixed size, which needs no call, then the length.
  char* PutText(char* at) const {
    std::memcpy(at, digits_ + kMax - length_, kMax);
    return at + length_;
  }
  void Next() {
    for (size_t i = kMax; i-- > kMax - length_;) {
      if (digits_[i] != '9') {
        ++digits_[i];
        return;
      }
      digits_[i] = '0';
    }
    ++length_;
    digits_[kMax - length_] = '1';
  }

 private:
  static constexpr size_t kMax = 20;
  char digits_[2 * kMax] = {};  // the text ends at kMax; PutText reads kMax bytes past its start
  size_t length_ = 1;
};

}  // namespace tbl
