#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "editor/TextCodec.h"
#include "words/Reasons.h"

namespace tbl {
namespace {

constexpr LineMode kBothModes[] = {LineMode::SingleLine, LineMode::MultiLine};

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

// Decodes `bytes` and encodes the result again.
std::string RoundTrip(std::string_view bytes, LineMode mode) {
  std::string back;
  Status status = EncodeGbk(DecodeGbk(bytes, mode), &back);
  EXPECT_TRUE(status.ok()) << Describe(status) << " for " << Hex(bytes);
  return back;
}

// Whether `text` is the UTF-8 of exactly one character; gives it in *c.
bool SingleCharacter(const std::string& text, char32_t* c) {
  const auto b = [&](size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[i]));
  };
  if (text.size() == 2 && (b(0) & 0xE0) == 0xC0) {
    *c = (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  } else if (text.size() == 3 && (b(0) & 0xF0) == 0xE0) {
    *c = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  } else {
    return false;
  }
  return true;
}

TEST(TextCodecTest, ChineseTextBothWays) {
  struct Case {
    std::string_view utf8;
    std::string_view gbk;
  };
  const Case cases[] = {
      {"名称", "\xC3\xFB\xB3\xC6"},
      {"魂魄之石", "\xBB\xEA\xC6\xC7\xD6\xAE\xCA\xAF"},
      {"Lv10魂魄之石+1", "Lv10\xBB\xEA\xC6\xC7\xD6\xAE\xCA\xAF+1"},
      {"€", "\x80"},
      {"", ""},
  };
  for (const auto& c : cases) {
    for (LineMode mode : kBothModes) {
      EXPECT_EQ(DecodeGbk(c.gbk, mode), c.utf8) << Hex(c.gbk);
    }
    std::string bytes;
    ASSERT_TRUE(EncodeGbk(c.utf8, &bytes).ok()) << c.utf8;
    EXPECT_EQ(bytes, c.gbk) << c.utf8;
  }
}

TEST(TextCodecTest, LineBreaksByMode) {
  struct Case {
    std::string_view bytes;
    std::string_view singleLine;
    std::string_view multiLine;
  };
  const Case cases[] = {
      {"ab\r\ncd", "ab\uF70D\uF70Acd", "ab\r\ncd"},
      {"ab\rcd", "ab\uF70Dcd", "ab\uF70Dcd"},
      {"ab\ncd", "ab\uF70Acd", "ab\uF70Acd"},
      {"\n\r", "\uF70A\uF70D", "\uF70A\uF70D"},
      {"\r\r\n", "\uF70D\uF70D\uF70A", "\uF70D\r\n"},
      {"\r\n\n", "\uF70D\uF70A\uF70A", "\r\n\uF70A"},
      {"名\r\n称\r", "名\uF70D\uF70A称\uF70D", "名\r\n称\uF70D"},
  };
  for (const auto& c : cases) {
    std::string gbk;
    ASSERT_TRUE(EncodeGbk(c.bytes, &gbk).ok());
    EXPECT_EQ(DecodeGbk(gbk, LineMode::SingleLine), c.singleLine) << Hex(gbk);
    EXPECT_EQ(DecodeGbk(gbk, LineMode::MultiLine), c.multiLine) << Hex(gbk);
    for (LineMode mode : kBothModes) EXPECT_EQ(RoundTrip(gbk, mode), gbk);
  }
}

TEST(TextCodecTest, UndecodableBytesBecomePlaceholdersAndComeBack) {
  struct Case {
    std::string_view bytes;
    std::string_view shown;
  };
  const Case cases[] = {
      {"\xFF", "\uF7FF"},
      {"\x81", "\uF781"},                      // lead byte at the end
      {"\x81\x7F", "\uF781\x7F"},              // 0x7F is no trail byte
      {"\xC3\x30", "\uF7C3\x30"},              // nor is an ASCII digit
      {"\xFE\xFF\xC3\xFB", "\uF7FE\uF7FF名"},  // resynchronises on the next code
      {"a\xFF\xFFz", "a\uF7FF\uF7FFz"},
      // The user-defined areas: bytes on every system, never private-use
      // characters, so a table reads the same everywhere.
      {"\xA1\x40", "\uF7A1@"},
      {"\xA7\xA0", "\uF7A7\uF7A0"},
      {"\xAA\xA1", "\uF7AA\uF7A1"},
      {"\xAF\xFE\xC3\xFB", "\uF7AF\uF7FE名"},
      {"\xF8\xA1", "\uF7F8\uF7A1"},
      {"\xFE\xFE", "\uF7FE\uF7FE"},
  };
  for (const auto& c : cases) {
    for (LineMode mode : kBothModes) {
      EXPECT_EQ(DecodeGbk(c.bytes, mode), c.shown) << Hex(c.bytes);
      EXPECT_EQ(RoundTrip(c.bytes, mode), c.bytes);
    }
  }
}

TEST(TextCodecTest, RefusesWhatCodePage936CannotHold) {
  // A character: itself and its code point; a byte that is not UTF-8: its
  // value and its place.
  struct Case {
    std::string_view utf8;
    StatusCode code;
    std::string_view what;
    std::string_view which;
  };
  constexpr StatusCode kNotGbk = StatusCode::kNotGbk;
  constexpr StatusCode kBadUtf8 = StatusCode::kBadUtf8;
  const Case cases[] = {
      {"😀", kNotGbk, "😀", "128512"},
      {"魂魄한", kNotGbk, "한", "54620"},
      {"\uF741", kNotGbk, "\uF741", "63297"},  // no placeholder: 0x41 is ASCII
      {"\uE000", kNotGbk, "\uE000", "57344"},  // user-defined on some systems
      {"\uE4C6", kNotGbk, "\uE4C6", "58566"},
      {"\uE765", kNotGbk, "\uE765", "59237"},
      {"名\xC3", kBadUtf8, "195", "4"},
      {"\xC0\xAF", kBadUtf8, "192", "1"},      // overlong "/"
      {"\xED\xA0\x80", kBadUtf8, "237", "1"},  // surrogate
      {"\xF4\x90\x80\x80", kBadUtf8, "244", "1"},
      {"a\x80", kBadUtf8, "128", "2"},
  };
  for (const auto& c : cases) {
    std::string bytes = "untouched";
    Status status = EncodeGbk(c.utf8, &bytes);
    EXPECT_EQ(status.code(), c.code) << c.utf8;
    EXPECT_EQ(status.fact(0), c.what);
    EXPECT_EQ(status.fact(1), c.which);
    EXPECT_EQ(bytes, "untouched");
  }
}

// The UTF-8 of `c`, surrogates included (which makes malformed text).
std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Whatever the plain encoder takes, it encodes to the general encoder's
// bytes; it takes every character the code page holds outside the
// characters of a zero or E0 lead byte, and nothing the general one refuses.
TEST(TextCodecTest, PlainEncodingTakesTheUsualTextAndAgreesWithTheGeneralOne) {
  constexpr size_t kNot = std::string_view::npos;
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    const std::string text = "a" + Utf8Of(c) + "z";
    std::string general;
    const bool encodes = EncodeGbkTo(text, &general).ok();
    char out[8];
    const size_t n = EncodeGbkPlain(text, out, sizeof out);
    if (n != kNot) {
      ASSERT_TRUE(encodes) << Hex(text);
      ASSERT_EQ(std::string_view(out, n), general) << Hex(text);
    } else if (encodes && c != 0 && (c < 0x800 || c >= 0x1000) && (c < 0xF700 || c > 0xF7FF)) {
      ADD_FAILURE() << "not taken: " << Hex(text);
    }
  }
  struct Case {
    std::string_view utf8;
    size_t room;
    size_t written;  // or kNot
  };
  const Case cases[] = {
      {"", 0, 0},
      {"名称", 4, 4},
      {"名称", 3, kNot},  // the second character would not fit whole
      {"ab", 2, 2},
      {"ab", 1, kNot},
      {"\xC2\xB7", 2, 2},  // of two UTF-8 bytes
      {"\xC2\xB7", 1, kNot},
      {"名\xC3", 8, kNot},        // cut short
      {"\xE5\x90", 8, kNot},      // cut short
      {"\xEF\x9E\x81", 8, kNot},  // the placeholder of byte 0x81
      {"\xF0\x9F\x98\x80", 8, kNot},
  };
  for (const Case& c : cases) {
    char out[8];
    EXPECT_EQ(EncodeGbkPlain(c.utf8, out, c.room), c.written) << Hex(c.utf8) << " in " << c.room;
  }
}

// Every double-byte code the codec accepts decodes to one character outside
// ASCII and the private-use area (placeholders included), and encodes back
// to exactly its bytes.
TEST(TextCodecTest, EveryValidDoubleByteCodeRoundTrips) {
  int valid = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string_view bytes(code, 2);
      const std::string text = DecodeGbk(bytes, LineMode::SingleLine);
      char32_t c = 0;
      if (!SingleCharacter(text, &c)) continue;  // not a valid code: placeholders
      ++valid;
      EXPECT_FALSE(c >= 0xE000 && c <= 0xF8FF) << Hex(bytes) << " decodes into private use";
      std::string back;
      ASSERT_TRUE(EncodeGbk(text, &back).ok()) << Hex(bytes);
      EXPECT_EQ(back, bytes);
    }
  }
  // Code page 936 holds well over 21000 double-byte characters; a converter
  // that lost them would pass the loop above with placeholders alone.
  EXPECT_GT(valid, 21000);
}

// Every two bytes with a lead byte come back byte for byte, valid or not,
// and so does every single byte.
TEST(TextCodecTest, EveryLeadByteCombinationRoundTrips) {
  for (LineMode mode : kBothModes) {
    for (unsigned b = 1; b <= 0xFF; ++b) {
      const std::string single(1, static_cast<char>(b));
      ASSERT_EQ(RoundTrip(single, mode), single) << Hex(single);
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x00; trail <= 0xFF; ++trail) {
        const char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        const std::string_view bytes(code, 2);
        ASSERT_EQ(RoundTrip(bytes, mode), bytes) << Hex(bytes);
      }
    }
  }
}

}  // namespace
}  // namespace tbl
