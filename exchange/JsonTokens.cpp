/*
 * Splits a JSON text into the JSON library's tokens, reading InputBytes one buffered run at a time
 * instead of byte by byte. Scan is the general entry. On its first call it skips a byte order
 * mark. It then skips whitespace run by run and dispatches on the first byte to String, Number or
 * Literal, which leave their value in the string out_ points at or in the numeric members. Take,
 * TakeString and TakePlainString are shortcuts a caller tries before Scan; they do nothing until
 * Scan has run once, and they read no token when they decline. A fault sets failed_, after which
 * every call returns parse_error or false.
 */
#include "exchange/JsonTokens.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace tbl {
namespace {

// What a byte in a string is: one the string holds as it is (printable
// ASCII and DEL, but for the quote and the backslash), the lead of a
// sequence of two bytes, or of three whose next bytes need only be
// continuation bytes, or anything else (the end, an escape, a control
// character, a lead with narrower rules, a byte that leads nothing).
enum ByteClass : uint8_t { kPlain, kLeadOfTwo, kLeadOfThree, kOther };
// Built at compile time, so the common test in PlainStringBytes is one table lookup. C0 and C1
// only start overlong forms. E0 and ED restrict their second byte, and F0..F4 lead four bytes. All
// of these fall to kOther and so to the slower WellFormed path.
constexpr std::array<ByteClass, 256> MakeClasses() {
  std::array<ByteClass, 256> classes = {};
  for (int b = 0; b < 256; ++b) {
    // The quote and the backslash end a plain stretch, because String has to act on them.
    if (b >= 0x20 && b < 0x80) {
      classes[b] = b != '"' && b != '\\' ? kPlain : kOther;
    } else if (b >= 0xC2 && b <= 0xDF) {
      classes[b] = kLeadOfTwo;
    } else if (b >= 0xE1 && b <= 0xEF && b != 0xED) {
      classes[b] = kLeadOfThree;
    } else {
      classes[b] = kOther;
    }
  }
  return classes;
}
constexpr std::array<ByteClass, 256> kClasses = MakeClasses();

// A continuation byte has the form 10xxxxxx: for 0xA9, 0xA9 & 0xC0 is 0x80.
bool Continues(unsigned char b) { return (b & 0xC0) == 0x80; }

bool InRange(unsigned char b, unsigned char low, unsigned char high) {
  return b >= low && b <= high;
}

// How many bytes the UTF-8 sequence led by `lead` has; 0 for a byte that
// leads none (80..C1, F5..FF).
size_t SequenceLength(unsigned char lead) {
  if (InRange(lead, 0xC2, 0xDF)) return 2;
  if (InRange(lead, 0xE0, 0xEF)) return 3;
  if (InRange(lead, 0xF0, 0xF4)) return 4;
  return 0;
}

// Whether the sequence at `p` is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF). Reads no byte beyond the sequence's
// own length.
bool WellFormed(const unsigned char* p) {
  const unsigned char lead = p[0];
  if (InRange(lead, 0xC2, 0xDF)) return InRange(p[1], 0x80, 0xBF);
  // E0 needs a second byte from A0, which keeps out overlong forms below U+0800. ED stops its
  // second byte at 9F, which keeps out the surrogates D800..DFFF.
  if (lead == 0xE0) return InRange(p[1], 0xA0, 0xBF) && InRange(p[2], 0x80, 0xBF);
  if (lead == 0xED) return InRange(p[1], 0x80, 0x9F) && InRange(p[2], 0x80, 0xBF);
  if (InRange(lead, 0xE1, 0xEF)) return InRange(p[1], 0x80, 0xBF) && InRange(p[2], 0x80, 0xBF);
  // F0 needs a second byte from 90, which keeps out overlong forms below U+10000. F4 stops at 8F,
  // so nothing above U+10FFFF passes.
  if (lead == 0xF0) {
    return InRange(p[1], 0x90, 0xBF) && InRange(p[2], 0x80, 0xBF) && InRange(p[3], 0x80, 0xBF);
  }
  if (lead == 0xF4) {
    return InRange(p[1], 0x80, 0x8F) && InRange(p[2], 0x80, 0xBF) && InRange(p[3], 0x80, 0xBF);
  }
  if (InRange(lead, 0xF1, 0xF3)) {
    return InRange(p[1], 0x80, 0xBF) && InRange(p[2], 0x80, 0xBF) && InRange(p[3], 0x80, 0xBF);
  }
  return false;
}

void AppendUtf8(std::string& out, int codepoint) {
  const auto c = static_cast<unsigned>(codepoint);
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number (of JSON's syntax) that a double cannot hold: whether it is too
// large, rather than too close to zero. Its first digit other than 0 lies
// at some power of ten; the exponent saturates, which keeps the sign.
bool TooLarge(const std::string& number) {
  const size_t exponentAt = number.find_first_of("eE");
  const size_t mantissaEnd = exponentAt == std::string::npos ? number.size() : exponentAt;
  const size_t point = std::min(number.find('.'), mantissaEnd);
  int64_t power = 0;
  for (size_t i = 0; i < mantissaEnd; ++i) {
    if (number[i] >= '1' && number[i] <= '9') {
      // For "123" the point is at 3 and the first digit at 0, so power is 3. For "0.00123" the
      // point is at 1 and the digit '1' at 4, so power is -3.
      power = i < point ? static_cast<int64_t>(point - i) : -static_cast<int64_t>(i - point);
      break;
    }
  }
  int64_t exponent = 0;
  if (exponentAt != std::string::npos) {
    size_t i = exponentAt + 1;
    const bool negative = number[i] == '-';
    if (number[i] == '+' || number[i] == '-') ++i;
    // Stopping once the exponent reaches 2^40 keeps a very long exponent from overflowing int64.
    // The sum's sign is all that matters.
    for (; i < number.size() && exponent < (int64_t{1} << 40); ++i) {
      exponent = exponent * 10 + (number[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // Called only for numbers a double cannot hold, which are either huge or tiny. "1e400" gives 1 +
  // 400 > 0, so it is too large. "1e-400" gives 1 - 400 < 0, so it is not.
  return power + exponent > 0;
}

}  // namespace

// Latches the fault, so every later Scan and Take call declines at once.
JsonToken JsonTokens::Fail() {
  failed_ = true;
  return JsonToken::parse_error;
}

JsonToken JsonTokens::Scan(std::string* text) {
  if (failed_) return JsonToken::parse_error;
  // Set on every call, so a string goes to *text only for the Scan that was given it; otherwise it
  // goes to text_.
  out_ = text != nullptr ? text : &text_;
  if (!started_) {
    started_ = true;
    // The mark is looked for only before the first token. A first byte 0xEF that does not begin
    // the whole mark is a fault, since no JSON token starts with it.
    if (!input_->AtEnd() && static_cast<unsigned char>(input_->Current()) == 0xEF) {
      if (!input_->Ensure(3) || std::memcmp(input_->Run(), "\xEF\xBB\xBF", 3) != 0) {
        return Fail();
      }
      input_->Skip(3);
    }
  }
  // The `<= ' '` test rejects most bytes before IsJsonSpace runs. A run that is all whitespace is
  // skipped whole and the next one fetched. The loop ends with a non-space byte at Current.
  for (;;) {
    if (input_->AtEnd()) return JsonToken::end_of_input;
    const char* run = input_->Run();
    const size_t n = input_->RunLength();
    size_t i = 0;
    while (i < n && static_cast<unsigned char>(run[i]) <= ' ' && IsJsonSpace(run[i])) ++i;
    input_->Skip(i);
    if (i < n) break;
  }
  const char c = input_->Current();
  switch (c) {
    case '[':
      input_->Advance();
      return JsonToken::begin_array;
    case ']':
      input_->Advance();
      return JsonToken::end_array;
    case '{':
      input_->Advance();
      return JsonToken::begin_object;
    case '}':
      input_->Advance();
      return JsonToken::end_object;
    case ':':
      input_->Advance();
      return JsonToken::name_separator;
    case ',':
      input_->Advance();
      return JsonToken::value_separator;
    case '"':
      input_->Advance();
      return String();
    case 't':
      return Literal("true", JsonToken::literal_true);
    case 'f':
      return Literal("false", JsonToken::literal_false);
    case 'n':
      return Literal("null", JsonToken::literal_null);
    case '\0':
      // Where a token would start, a NUL byte ends the text.
      input_->Advance();
      return JsonToken::end_of_input;
    default:
      if (c == '-' || IsDigit(c)) return Number();
      return Fail();
  }
}

bool JsonTokens::TakeAfterSpace(char c) {
  // Take's slow path. It reads whitespace byte by byte across runs, and that whitespace stays read
  // even when the byte after it is not `c`.
  if (failed_ || !started_) return false;
  while (!input_->AtEnd() && IsJsonSpace(input_->Current())) input_->Advance();
  if (input_->AtEnd() || input_->Current() != c) return false;
  input_->Advance();
  return true;
}

JsonToken JsonTokens::Literal(const char* word, JsonToken token) {
  // The switch in Scan has already matched the first letter. "tru" at the end of input fails. In
  // "trueX", true is returned and X is left for the next Scan to judge.
  input_->Advance();
  for (const char* p = word + 1; *p != '\0'; ++p) {
    if (input_->AtEnd() || input_->Current() != *p) return Fail();
    input_->Advance();
  }
  return token;
}

// For the bytes 'a' C3 A9 '"', 'a' counts 1 and C3 followed by continuation A9 counts 2. The quote
// is kOther, so the result is 3.
size_t PlainStringBytes(const unsigned char* at, size_t n) {
  size_t i = 0;
  while (i < n) {
    const ByteClass k = kClasses[at[i]];
    if (k == kPlain) {
      ++i;
    } else if (k == kLeadOfThree && n - i >= 3 && Continues(at[i + 1]) && Continues(at[i + 2])) {
      i += 3;
    } else if (k == kLeadOfTwo && n - i >= 2 && Continues(at[i + 1])) {
      i += 2;
    } else {
      break;
    }
  }
  return i;
}

// Looks only at the bytes already in the run and never refills, so a string crossing the run's end
// is declined and left to Scan. No Skip happens on decline, so even leading whitespace stays
// unread. If a run starts at offset 100 with ` "ab"`, the quote is at 1, start is 2, *at is 102,
// *length is 2, and 5 bytes are skipped.
bool JsonTokens::TakePlainString(uint64_t* at, size_t* length) {
  if (failed_ || !started_) return false;
  const auto* run = reinterpret_cast<const unsigned char*>(input_->Run());
  const size_t n = input_->RunLength();
  size_t i = 0;
  while (i < n && run[i] <= ' ' && IsJsonSpace(static_cast<char>(run[i]))) ++i;
  if (i == n || run[i] != '"') return false;
  const size_t start = ++i;
  i += PlainStringBytes(run + i, n - i);
  if (i == n || run[i] != '"') return false;
  *at = input_->Offset() + start;
  *length = i - start;
  input_->Skip(i + 1);
  return true;
}

JsonToken JsonTokens::String() {
  // The text is rebuilt from empty on every call, including when out_ points at a caller's string.
  out_->clear();
  for (;;) {
    if (input_->AtEnd()) return Fail();
    const auto* run = reinterpret_cast<const unsigned char*>(input_->Run());
    const size_t n = input_->RunLength();
    // A whole sequence in the run is checked where it is: the usual ones
    // by PlainStringBytes, any other (or a malformed one) here.
    size_t i = PlainStringBytes(run, n);
    // This covers leads that PlainStringBytes leaves, such as E0, ED and four-byte leads. The `n -
    // i >= 4` guard keeps WellFormed, which reads at most four bytes, inside the run. Nearer the
    // run's end, a lead falls through to the slower path below.
    while (i < n && run[i] >= 0x80 && n - i >= 4) {
      const size_t length = SequenceLength(run[i]);
      if (length == 0 || !WellFormed(run + i)) return Fail();
      i += length;
      i += PlainStringBytes(run + i, n - i);
    }
    // Checked bytes are appended as one block, then skipped in the input.
    out_->append(reinterpret_cast<const char*>(run), i);
    input_->Skip(i);
    // The whole run was string text, so the next run is fetched.
    if (i == n) continue;
    const unsigned char c = run[i];
    if (c == '"') {
      input_->Advance();
      return JsonToken::value_string;
    }
    if (c == '\\') {
      input_->Advance();
      if (!Escape()) return Fail();
      continue;
    }
    // Control characters, NUL among them, may only appear escaped.
    if (c < 0x20) return Fail();
    // A sequence that reaches beyond the run.
    const size_t length = SequenceLength(c);
    // If é (C3 A9) is cut after C3 by the run's end, C3 gives length 2. Ensure(2) brings A9 within
    // reach, the pair is checked, and both bytes are appended.
    if (length == 0 || !input_->Ensure(length)) return Fail();
    const auto* sequence = reinterpret_cast<const unsigned char*>(input_->Run());
    if (!WellFormed(sequence)) return Fail();
    out_->append(reinterpret_cast<const char*>(sequence), length);
    input_->Skip(length);
  }
}

bool JsonTokens::Escape() {
  if (input_->AtEnd()) return false;
  const char c = input_->Current();
  input_->Advance();
  switch (c) {
    case '"':
    case '\\':
    case '/':
      out_->push_back(c);
      return true;
    case 'b':
      out_->push_back('\b');
      return true;
    case 'f':
      out_->push_back('\f');
      return true;
    case 'n':
      out_->push_back('\n');
      return true;
    case 'r':
      out_->push_back('\r');
      return true;
    case 't':
      out_->push_back('\t');
      return true;
    case 'u':
      break;
    default:
      return false;
  }
  int codepoint = Hex4();
  if (codepoint < 0) return false;
  if (codepoint >= 0xD800 && codepoint <= 0xDBFF) {
    // A high surrogate must be followed by the escape of a low one.
    if (input_->AtEnd() || input_->Current() != '\\') return false;
    input_->Advance();
    if (input_->AtEnd() || input_->Current() != 'u') return false;
    input_->Advance();
    const int low = Hex4();
    if (low < 0xDC00 || low > 0xDFFF) return false;
    codepoint = 0x10000 + ((codepoint - 0xD800) << 10) + (low - 0xDC00);
  } else if (codepoint >= 0xDC00 && codepoint <= 0xDFFF) {
    return false;
  }
  AppendUtf8(*out_, codepoint);
  return true;
}

// "00e9" gives 0xE9. The result is always 0..0xFFFF, so -1 cannot be mistaken for a value.
int JsonTokens::Hex4() {
  int value = 0;
  for (int k = 0; k < 4; ++k) {
    if (input_->AtEnd()) return -1;
    const char c = input_->Current();
    int digit = 0;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return -1;
    }
    input_->Advance();
    value = value * 16 + digit;
  }
  return value;
}

// Follows JSON's number grammar. The kind starts as value_unsigned, becomes value_integer after a
// '-', and becomes value_float after a fraction or an exponent. A byte that cannot continue the
// number ends it without a fault and is left for the next Scan.
JsonToken JsonTokens::Number() {
  number_.clear();
  JsonToken kind = JsonToken::value_unsigned;
  auto next = [&](bool (*accept)(char)) { return !input_->AtEnd() && accept(input_->Current()); };
  auto take = [&] {
    number_.push_back(input_->Current());
    input_->Advance();
  };
  auto digits = [&] {
    while (next(IsDigit)) take();
  };
  if (input_->Current() == '-') {
    take();
    kind = JsonToken::value_integer;
  }
  if (!next(IsDigit)) return Fail();
  // A leading zero is the whole integer part, so in "01" the number ends after "0".
  if (input_->Current() == '0') {
    take();
  } else {
    digits();
  }
  if (next([](char c) { return c == '.'; })) {
    take();
    kind = JsonToken::value_float;
    if (!next(IsDigit)) return Fail();
    digits();
  }
  if (next([](char c) { return c == 'e' || c == 'E'; })) {
    take();
    kind = JsonToken::value_float;
    if (next([](char c) { return c == '+' || c == '-'; })) take();
    if (!next(IsDigit)) return Fail();
    digits();
  }
  const char* first = number_.data();
  const char* last = first + number_.size();
  // Integers that do not fit 64 bits are read as doubles.
  if (kind == JsonToken::value_unsigned) {
    // from_chars fails when the value does not fit 64 bits, and the text then falls through to be
    // read as a double. For example, 18446744073709551616 becomes 1.8446744073709552e19.
    if (std::from_chars(first, last, unsigned_).ec == std::errc{}) return kind;
  } else if (kind == JsonToken::value_integer) {
    if (std::from_chars(first, last, integer_).ec == std::errc{}) return kind;
  }
  const std::from_chars_result r = std::from_chars(first, last, float_);
  // On result_out_of_range, from_chars leaves float_ unchanged, so it is set here: infinity or
  // zero, with the sign taken from the text's first byte.
  if (r.ec == std::errc::result_out_of_range) {
    const double magnitude = TooLarge(number_) ? std::numeric_limits<double>::infinity() : 0.0;
    float_ = number_[0] == '-' ? -magnitude : magnitude;
  }
  return JsonToken::value_float;
}

}  // namespace tbl
