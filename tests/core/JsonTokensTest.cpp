// The import's JSON tokens are the JSON library's own: for valid texts and
// for every kind of fault, read from memory and from a file whose read
// buffer ends in every place of the text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exchange/InputBytes.h"
#include "exchange/JsonTokens.h"
#include "support/JsonTokensAgree.h"
#include "support/TestFiles.h"
#include "tablefile/Env.h"

namespace tbl::test {
namespace {

using namespace std::string_literals;

const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = {
      // Documents as export writes them, and whitespace of every kind.
      "{\n  \"table\": \"PetBase\",\n  \"records\": [\n    {\"编号\":\"1\",\"名称\":\"小狗\"},\n"
      "    {\"编号\":-7,\"名称\":\"\"}\n  ]\n}\n",
      " \t\r\n[ true , false , null , {} , [] ]",
      "",
      "   ",
      // Escapes, surrogate pairs and the NUL character.
      R"("a\"b\\c\/d\b\f\n\r\t")",
      R"("\u0041\u00e9\u4E2D\uD83D\uDE00\u0000z")",
      R"("\x")",
      R"("\u12")",
      R"("\u12G4")",
      R"("\uD800")",
      R"("\uD800x")",
      R"("\uD800\u0041")",
      R"("\uD800\uDBFF")",
      R"("\uDC00")",
      "\"\\",
      // UTF-8: well formed at each length, and each way of not being so.
      "\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\x7F\"",
      "\"\xC0\x80\"",
      "\"\xC1\xBF\"",
      "\"\xE0\x80\x80\"",
      "\"\xED\xA0\x80\"",
      "\"\xF0\x80\x80\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xF5\x80\x80\x80\"",
      "\"\x80\"",
      "\"\xE4\xB8\"",
      "\"\xE4\xB8",
      "\"\xE4\"",
      "\"a\x01"
      "b\"",
      "\"no end",
      // Numbers: the grammar, integers at the edges of 64 bits, doubles
      // beyond a double's range, and what follows a number.
      "0 -0 7 -7 120 1.5 -0.25 1e5 1E+5 2e-3 0.0e0",
      "18446744073709551615 18446744073709551616 -9223372036854775808 -9223372036854775809",
      "123456789012345678901234567890 1e999 -1e999 1.5e-999 0.0001e-330 1e-320 "
      "1e99999999999999999999999",
      "01",
      "1.5.3",
      "1x",
      "-",
      "-a",
      "1.",
      ".5",
      "1e",
      "1e+",
      "+1",
      // Literals, the byte order mark and a NUL byte where a token would start.
      "true false null",
      "tru",
      "nul",
      "falsy",
      "\xEF\xBB\xBF{\"records\":[]}",
      "\xEF\xBB{}",
      "\xEF",
      "{}\0 anything"s,
      "\0"s,
      "[1,\"a\0b\"]"s,
      // What is no token.
      "@",
      "'a'",
      "/* note */ 1",
  };
  return texts;
}

TEST(JsonTokensTest, AgreeWithTheLibraryInMemory) {
  for (const std::string& text : Texts()) {
    std::unique_ptr<InputBytes> input = InputBytes::OfText(text);
    EXPECT_EQ(JsonTokensDisagree(text, input.get()), "") << text;
  }
}

TEST(JsonTokensTest, AgreeWithTheLibraryAcrossTheReadBuffer) {
  // A read buffer of a few bytes puts its edge in every place of the text.
  TempDir dir;
  const std::string file = dir.File("records.json");
  for (const std::string& text : Texts()) {
    WriteFileBytes(file, Bytes(text.begin(), text.end()));
    for (size_t bufferBytes : {1, 2, 3, 4, 5, 7}) {
      std::unique_ptr<InputBytes> input;
      ASSERT_TRUE(InputBytes::OpenFile(Env::Default(), file, &input, bufferBytes).ok());
      EXPECT_EQ(JsonTokensDisagree(text, input.get()), "") << text << " by " << bufferBytes;
    }
  }
}

// Strings taken where they lie in the input: escape-free ones of one-,
// two- and three-byte characters are, anything else is left to Scan. What
// is held stays readable however often the buffer is refilled behind it.
TEST(JsonTokensTest, PlainStringsAreTakenWhereTheyLieWhileHeld) {
  const std::string text = R"([ "甲乙", "", "ab,c", "x\"y", "é", "😀", 7, "末"])";
  const std::vector<std::string> expected = {"甲乙", "", "ab,c", "x\"y", "é", "😀", "", "末"};
  const std::vector<bool> plain = {true, true, true, false, true, false, false, true};
  TempDir dir;
  const std::string file = dir.File("values.json");
  WriteFileBytes(file, Bytes(text.begin(), text.end()));
  for (size_t bufferBytes : {1, 2, 3, 5, 8, 64}) {
    SCOPED_TRACE(bufferBytes);
    std::unique_ptr<InputBytes> input;
    ASSERT_TRUE(InputBytes::OpenFile(Env::Default(), file, &input, bufferBytes).ok());
    JsonTokens tokens(input.get());
    ASSERT_EQ(tokens.Scan(), JsonToken::begin_array);
    input->Hold(input->Offset());
    std::vector<std::pair<uint64_t, size_t>> taken;
    std::vector<std::string> scanned;
    for (size_t k = 0; k < expected.size(); ++k) {
      if (k > 0) {
        ASSERT_TRUE(tokens.Take(','));
      }
      uint64_t at = 0;
      size_t length = 0;
      // A string that reaches beyond the buffer is left to Scan too.
      const bool took = tokens.TakePlainString(&at, &length);
      EXPECT_TRUE(!took || plain[k]) << k;
      if (bufferBytes > text.size()) {
        EXPECT_EQ(took, plain[k]) << k;
      }
      if (took) {
        taken.emplace_back(at, length);
        scanned.emplace_back();
      } else {
        const JsonToken token = tokens.Scan();
        scanned.push_back(token == JsonToken::value_string ? tokens.Text() : "");
        taken.emplace_back(0, std::string::npos);
      }
    }
    ASSERT_TRUE(tokens.Take(']'));
    for (size_t k = 0; k < expected.size(); ++k) {
      const auto [at, length] = taken[k];
      const std::string got =
          length == std::string::npos ? scanned[k] : std::string(input->At(at), length);
      EXPECT_EQ(got, expected[k]) << k;
    }
  }
}

}  // namespace
}  // namespace tbl::test
