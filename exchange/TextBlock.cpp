/*
 * Implements the buffer's out-of-line appends: growth by doubling, int32 and int64 fields through
 * PutNumber and other non-text kinds through their box text, and text fields decoded from code
 * page 936 straight into reserved room. For JSON and CSV the decoder is given a set of ASCII bytes
 * and reports whether any appeared, and only then is the cell rewritten, from a copy of what was
 * just written, by EscapeJsonFrom or QuoteCsvFrom. Each writer sets size_ from the end pointer it
 * got back, so nothing may be appended between Room and that update.
 */
#include "exchange/TextBlock.h"

#include <charconv>
#include <cstring>
#include <string>

#include "editor/FieldConversion.h"
#include "editor/TextField.h"
#include "tablefile/LittleEndian.h"

namespace tbl {
namespace {

// Marks each byte of `bytes`, and with `controls` also 0x00 to 0x1F, the control bytes JSON
// escapes.
constexpr AsciiSet MakeSet(std::string_view bytes, bool controls) {
  AsciiSet set;
  for (char c : bytes) set.has[static_cast<unsigned char>(c)] = true;
  for (int b = 0; controls && b < 0x20; ++b) set.has[b] = true;
  return set;
}

constexpr AsciiSet kJsonEscaped = MakeSet("\"\\", true);
constexpr AsciiSet kCsvQuoted = MakeSet(",\"\r\n", false);

// Looks for the same four bytes as kCsvQuoted, for cells copied without decoding.
bool NeedsCsvQuotes(std::string_view cell) {
  for (char c : cell) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

}  // namespace

// Twice the block, for the row that crosses its end: one large page.
TextBlock::TextBlock()
    : memory_(AllocatePieceMemory(2 * kBlockBytes)), capacity_(2 * kBlockBytes) {}

// At least doubles, then keeps doubling until `n` bytes fit past size_: at capacity 2 MiB, size 2
// MiB - 10 and n 5 MiB, 4 MiB leaves too little and 8 MiB is taken. Pointers from earlier Room
// calls no longer point into the buffer.
char* TextBlock::Grow(size_t n) {
  size_t capacity = capacity_ * 2;
  while (capacity - size_ < n) capacity *= 2;
  PieceMemory bigger = AllocatePieceMemory(capacity);
  std::memcpy(bigger.get(), data(), size_);
  memory_ = std::move(bigger);
  capacity_ = capacity;
  return data() + size_;
}

void TextBlock::AppendNumberField(const FieldPlace& place, const uint8_t* record) {
  if (PutsNumber(place.kind)) {
    // Twenty bytes hold the longest int64 text, "-9223372036854775808".
    Commit(PutNumber(Room(20), place, record));
  } else {
    Append(DisplayField(place, record, LineMode::SingleLine));
  }
}

void TextBlock::AppendTextField(const FieldPlace& place, const uint8_t* record, LineMode mode) {
  std::string_view bytes = TextFieldBytes(record + place.offset, place.width);
  // Three output bytes are reserved per field byte, and size_ is set from the end the decoder
  // returns.
  char* end = DecodeGbkTo(bytes, mode, Room(bytes.size() * 3));
  size_ = static_cast<size_t>(end - data());
}

void TextBlock::AppendJsonField(const FieldPlace& place, const uint8_t* record, LineMode mode) {
  Append('"');
  // Non-text kinds are put in quotes too, so every field comes out as a JSON string.
  if (place.kind != FieldKind::Text) {
    AppendNumberField(place, record);
  } else {
    std::string_view bytes = TextFieldBytes(record + place.offset, place.width);
    const size_t start = size_;
    bool escape = false;
    char* end = DecodeGbkTo(bytes, mode, Room(bytes.size() * 3), &kJsonEscaped, &escape);
    size_ = static_cast<size_t>(end - data());
    if (escape) EscapeJsonFrom(start);
  }
  Append('"');
}

void TextBlock::AppendJsonString(std::string_view utf8) {
  Append('"');
  const size_t start = size_;
  Append(utf8);
  // Only bytes below 0x80 are looked at, so UTF-8 sequences never trigger escaping; one hit
  // escapes the whole string from `start`.
  for (char c : utf8) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80 && kJsonEscaped.has[b]) {
      EscapeJsonFrom(start);
      break;
    }
  }
  Append('"');
}

void TextBlock::EscapeJsonFrom(size_t start) {
  const std::string text(data() + start, size_ - start);
  size_ = start;
  char* out = Room(text.size() * 6);
  static const char kHex[] = "0123456789abcdef";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && c != '"' && c != '\\') {
      *out++ = c;
      continue;
    }
    *out++ = '\\';
    switch (c) {
      case '"':
      case '\\':
        *out++ = c;
        break;
      case '\b':
        *out++ = 'b';
        break;
      case '\t':
        *out++ = 't';
        break;
      case '\n':
        *out++ = 'n';
        break;
      case '\f':
        *out++ = 'f';
        break;
      case '\r':
        *out++ = 'r';
        break;
      default:
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = kHex[b >> 4];
        *out++ = kHex[b & 0xF];
        break;
    }
  }
  size_ = static_cast<size_t>(out - data());
}

void TextBlock::AppendCsvField(const FieldPlace& place, const uint8_t* record, LineMode mode) {
  if (place.kind != FieldKind::Text) return AppendNumberField(place, record);
  std::string_view bytes = TextFieldBytes(record + place.offset, place.width);
  const size_t start = size_;
  bool quote = false;
  char* end = DecodeGbkTo(bytes, mode, Room(bytes.size() * 3), &kCsvQuoted, &quote);
  size_ = static_cast<size_t>(end - data());
  if (quote) QuoteCsvFrom(start);
}

void TextBlock::AppendCsvFieldGbk(const FieldPlace& place, const uint8_t* record) {
  if (place.kind != FieldKind::Text) return AppendNumberField(place, record);
  // Decoding and encoding again gives back the field's bytes, and no byte
  // inside a code page 936 character is a comma, quote, CR or LF.
  std::string_view bytes = TextFieldBytes(record + place.offset, place.width);
  const size_t start = size_;
  Append(bytes);
  if (NeedsCsvQuotes(bytes)) QuoteCsvFrom(start);
}

const AsciiSet& TextBlock::CsvQuoted() { return kCsvQuoted; }

// Counting the quotes gives the new end: `a"b`, 3 bytes with one quote, becomes `"a""b"`, 6 bytes.
char* TextBlock::QuoteCsvInPlace(char* start, char* end) {
  size_t quotes = 0;
  for (const char* p = start; p != end; ++p) quotes += *p == '"';
  char* const newEnd = end + quotes + 2;
  // Backwards, so no byte is overwritten before it is moved.
  char* to = newEnd;
  *--to = '"';
  for (const char* from = end; from != start;) {
    const char c = *--from;
    *--to = c;
    if (c == '"') *--to = '"';
  }
  *--to = '"';
  return newEnd;
}

void TextBlock::QuoteCsvFrom(size_t start) {
  const std::string cell(data() + start, size_ - start);
  size_ = start;
  // Each byte at most doubles, plus two quotes: a cell holding one quote becomes four quotes.
  char* out = Room(cell.size() * 2 + 2);
  *out++ = '"';
  for (char c : cell) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  size_ = static_cast<size_t>(out - data());
}

}  // namespace tbl
