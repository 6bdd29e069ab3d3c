// The tokens of a JSON text, read front to back through InputBytes. They
// are the JSON library's own tokens, with the same values, and a text gives
// the same tokens here as through the library's scanner up to its first
// fault: a byte order mark first, whitespace, a NUL byte where a token
// would start taken as the end, strings checked as UTF-8 with their escapes
// resolved, numbers as integers where they fit and as doubles otherwise.
// Strings, most of an import file, are read a run of buffered bytes at a
// time instead of byte by byte. Faults are not described: the import has
// the library's parser read the text again to name them.
#pragma once

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "exchange/InputBytes.h"

namespace tbl {

using JsonToken = nlohmann::detail::lexer_base<nlohmann::ordered_json>::token_type;

// JSON's whitespace: space, LF, CR and tab.
inline bool IsJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// How many bytes from `at` (of `n`) a JSON string holds as they are:
// printable ASCII but the quote and the backslash, and well-formed two- and
// three-byte characters. Stops at anything else, or at a character the end
// of the `n` bytes cuts.
size_t PlainStringBytes(const unsigned char* at, size_t n);

class JsonTokens {
 public:
  // Reads from `input`'s read position on, which is where the text starts;
  // `input` outlives this.
  explicit JsonTokens(InputBytes* input) : input_(input) {}

  // The next token; end_of_input at the end, parse_error at a fault and
  // from then on. The text of a value_string goes to *text when given
  // (replacing what it held), else to Text().
  JsonToken Scan(std::string* text = nullptr);

  // Whether the next token is the one byte `c` (a bracket, a colon or a
  // comma): if so it is read, as Scan would read it; if not, nothing but
  // whitespace is read, and the caller is to stop.
  bool Take(char c) {
    if (!failed_ && started_ && !input_->AtEnd() && input_->Current() == c) {
      input_->Advance();
      return true;
    }
    return TakeAfterSpace(c);
  }

  // Whether the next token is a string written as `text` is, byte for byte
  // and without an escape, in the bytes the buffer holds now: if so it is
  // read (Text() is left as it was); if not, nothing is read. `text` must
  // be well-formed UTF-8 without a quote, a backslash or a control
  // character, so that the bytes can only be that string.
  bool TakeString(std::string_view text) {
    if (failed_ || !started_) return false;
    const char* run = input_->Run();
    const size_t n = input_->RunLength();
    size_t i = 0;
    while (i < n && static_cast<unsigned char>(run[i]) <= ' ' && IsJsonSpace(run[i])) ++i;
    if (n - i < text.size() + 2 || run[i] != '"' || run[i + 1 + text.size()] != '"' ||
        std::memcmp(run + i + 1, text.data(), text.size()) != 0) {
      return false;
    }
    input_->Skip(i + text.size() + 2);
    return true;
  }

  // Whether the next token is a string without an escape that lies whole
  // in the buffer and is made of ASCII, two- and three-byte characters
  // only: if so it is read, and its text is the `*length` bytes at input
  // offset `*at` (see InputBytes::Hold); if not, nothing is read, and Scan
  // reads (and judges) the token that is there. Most values of most
  // records are written so.
  bool TakePlainString(uint64_t* at, size_t* length);

  // The value of the token Scan returned last: the text of a value_string
  // (the caller may take it), the number of a value_integer, value_unsigned
  // or value_float (a float beyond the range of a double is infinite).
  std::string& Text() { return text_; }
  int64_t Integer() const { return integer_; }
  uint64_t Unsigned() const { return unsigned_; }
  double Float() const { return float_; }

 private:
  JsonToken Fail();
  bool TakeAfterSpace(char c);
  JsonToken String();
  JsonToken Number();
  JsonToken Literal(const char* word, JsonToken token);
  // After a backslash in a string: appends what the escape stands for.
  bool Escape();
  // Four hex digits of a \u escape, or -1.
  int Hex4();

  InputBytes* input_;
  bool started_ = false;
  bool failed_ = false;
  std::string text_;
  std::string* out_ = &text_;  // where the string being read goes
  std::string number_;
  int64_t integer_ = 0;
  uint64_t unsigned_ = 0;
  double float_ = 0;
};

}  // namespace tbl
