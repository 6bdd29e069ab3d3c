// Reads a JSON text with JsonTokens and with the JSON library's own scanner
// side by side and says where their tokens first differ: in kind, in a
// string's text, in an integer, or in a double (which must agree on being
// finite, and on its value where the library's is a normal number). Shared
// by the tests and the JSON import fuzzer.
#pragma once

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "exchange/InputBytes.h"
#include "exchange/JsonTokens.h"

namespace tbl::test {

// Empty when every token agrees up to the end or the first fault; `input`
// holds the same bytes as `text`.
inline std::string JsonTokensDisagree(const std::string& text, InputBytes* input) {
  using Lexer = nlohmann::detail::lexer<
      nlohmann::ordered_json,
      nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;
  Lexer library(nlohmann::detail::input_adapter(text));
  JsonTokens ours(input);
  for (int n = 0;; ++n) {
    const JsonToken want = library.scan();
    const JsonToken got = ours.Scan();
    const std::string at = "token " + std::to_string(n) + ": ";
    if (want != got) {
      return at + "the library reads " + Lexer::token_type_name(want) + ", JsonTokens " +
             Lexer::token_type_name(got);
    }
    if (want == JsonToken::value_string && library.get_string() != ours.Text()) {
      return at + "the texts differ";
    }
    if ((want == JsonToken::value_integer && library.get_number_integer() != ours.Integer()) ||
        (want == JsonToken::value_unsigned && library.get_number_unsigned() != ours.Unsigned())) {
      return at + "the integers differ";
    }
    if (want == JsonToken::value_float) {
      const double a = library.get_number_float();
      const double b = ours.Float();
      if (std::isfinite(a) != std::isfinite(b) || (std::isnormal(a) && a != b)) {
        return at + "the numbers differ";
      }
    }
    if (want == JsonToken::end_of_input || want == JsonToken::parse_error) return "";
  }
}

}  // namespace tbl::test
