// The check of a box's text while it is typed: it must say exactly what add
// and save will do with the text, for every kind of box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/BoxCheck.h"
#include "editor/FieldConversion.h"

namespace tbl {
namespace {

// The control and label are fixed; only the kind, width and parse default vary between cases. The
// second test overrides the label per field.
FieldSpec Field(FieldKind kind, uint32_t width, int64_t parseDefault = 0) {
  FieldSpec field;
  field.control = "Edit1";
  field.label = "名称";
  field.kind = kind;
  field.width = width;
  field.parseDefault = parseDefault;
  return field;
}

// What a check gives the window to word: the facts of why, or for a text
// that fits, the bytes it takes and the most the field holds.
std::vector<std::string> Said(const BoxCheck& check) {
  // A fine check that measured nothing says nothing. A measured text says its bytes and the limit:
  // for "剑a" in an 8-wide text field, 2 GBK bytes plus 1 gives {"3", "7"}.
  if (check.why.ok()) {
    if (!check.measured) return {};
    return {std::to_string(check.bytes), std::to_string(check.limit)};
  }
  std::vector<std::string> facts;
  // Facts are read up to the first empty one, so that empty fact ends the list.
  for (size_t i = 0; !check.why.fact(i).empty(); ++i) facts.push_back(check.why.fact(i));
  return facts;
}

TEST(BoxCheck, SaysWhatAddAndSaveWillStore) {
  using V = BoxCheck::Verdict;
  using C = StatusCode;
  using Facts = std::vector<std::string>;
  // For defaulted numbers the facts end with the value to be stored, for example "0", "-1", or
  // "0000" for two zero bytes. Range failures put the type name and its bounds first. Leading
  // spaces and "$" hex pass, while a trailing space does not. In an 8-wide text field the limit is
  // 7, so the four characters of "一二三四" take 8 bytes and are refused, and CR LF counts as two
  // bytes.
  const struct {
    const char* name;
    FieldSpec field;
    std::string text;
    V verdict;
    StatusCode why;
    Facts said;
  } cases[] = {
      {"number", Field(FieldKind::Int32, 4), "  -$1F", V::Fine, C::kOk, {}},
      {"not a number", Field(FieldKind::Int32, 4), "12a", V::Defaulted, C::kBoxNotNumber, {"0"}},
      {"trailing space", Field(FieldKind::Int64, 8), "5 ", V::Defaulted, C::kBoxNotNumber, {"0"}},
      {"own parse default",
       Field(FieldKind::Int32, 4, -1),
       "",
       V::Defaulted,
       C::kBoxNotNumber,
       {"-1"}},
      {"out of range",
       Field(FieldKind::Int32, 4),
       "2147483648",
       V::Defaulted,
       C::kBoxOutOfRange,
       {"int32", "-2147483648", "2147483647", "0"}},
      {"above uint8",
       Field(FieldKind::UInt8, 1),
       "300",
       V::Defaulted,
       C::kBoxOutOfRange,
       {"uint8", "0", "255", "0"}},
      {"below int8",
       Field(FieldKind::Int8, 1),
       " -200",
       V::Defaulted,
       C::kBoxOutOfRange,
       {"int8", "-128", "127", "0"}},
      {"negative unsigned",
       Field(FieldKind::UInt64, 8),
       "-1",
       V::Defaulted,
       C::kBoxOutOfRange,
       {"uint64", "0", "18446744073709551615", "0"}},
      {"float", Field(FieldKind::Float32, 4), "1.5x", V::Defaulted, C::kBoxNotNumber, {"0"}},
      {"bytes", Field(FieldKind::Bytes, 2), "0G00", V::Defaulted, C::kBoxNotHex, {"0000"}},
      {"text within", Field(FieldKind::Text, 8), "剑a", V::Fine, C::kOk, {"3", "7"}},
      {"text full", Field(FieldKind::Text, 8), "1234567", V::Fine, C::kOk, {"7", "7"}},
      {"text one past",
       Field(FieldKind::Text, 8),
       "一二三四",
       V::Refused,
       C::kBoxTooLong,
       {"8", "7"}},
      {"memo lines count CR LF",
       Field(FieldKind::Text, 8),
       "ab\r\ncd",
       V::Fine,
       C::kOk,
       {"6", "7"}},
      {"not in code page 936",
       Field(FieldKind::Text, 16),
       "a😀b",
       V::Refused,
       C::kBoxNotEncodable,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BoxCheck check = CheckBoxText(c.field, c.text);
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.why.code(), c.why);
    EXPECT_EQ(Said(check), c.said);
    // The advice agrees with what storing the text does.
    std::vector<uint8_t> record(c.field.width, 0);
    bool defaulted = false;
    const FieldPlace place{0, c.field.width, c.field.kind};
    Status stored =
        StoreField(place, c.text, c.field.parseDefault, c.field.name(), record.data(), &defaulted);
    EXPECT_EQ(!stored.ok(), c.verdict == V::Refused);
    EXPECT_EQ(defaulted, c.verdict == V::Defaulted);
  }
  // A character the code page lacks is named by the failure behind the refusal.
  const BoxCheck emoji = CheckBoxText(Field(FieldKind::Text, 16), "a😀b");
  // The refusal carries the encoding failure as its cause, and that failure names the character
  // that cannot be encoded.
  ASSERT_NE(emoji.why.cause(), nullptr);
  EXPECT_EQ(emoji.why.cause()->code(), StatusCode::kNotGbk);
  EXPECT_EQ(emoji.why.cause()->fact(0), "😀");
}

TEST(BoxCheck, NamesEveryBoxStoredAsItsDefault) {
  TableSchema schema;
  FieldSpec level = Field(FieldKind::UInt8, 1);
  level.label = "等级";
  FieldSpec name = Field(FieldKind::Text, 8);
  name.label = "名称";
  FieldSpec hp = Field(FieldKind::Int32, 4, -1);
  hp.label = "生命";
  schema.fields = {level, name, hp};
  // Only boxes that would be stored as their default are listed, by field index. "8级" defaults the
  // UInt8 field and "x" defaults hp to its -1, while "abc" fits the text. Valid texts in every box
  // give an empty list.
  const std::vector<DefaultedBox> defaulted = DefaultedBoxes(schema, {"8级", "abc", "x"});
  ASSERT_EQ(defaulted.size(), 2u);
  EXPECT_EQ(defaulted[0].field, 0u);
  EXPECT_EQ(defaulted[0].why.code(), StatusCode::kBoxNotNumber);
  EXPECT_EQ(defaulted[1].field, 2u);
  EXPECT_EQ(defaulted[1].why.fact(0), "-1");
  EXPECT_TRUE(DefaultedBoxes(schema, {"8", "abc", "-5"}).empty());
}

}  // namespace
}  // namespace tbl
