// The check of a box's text while it is typed: it must say exactly what add
// and save will do with the text, for every kind of box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/BoxCheck.h"
#include "editor/FieldConversion.h"

namespace tbl {
namespace {

FieldSpec Field(FieldKind kind, uint32_t width, int64_t parseDefault = 0) {
  FieldSpec field;
  field.control = "Edit1";
  field.label = "名称";
  field.kind = kind;
  field.width = width;
  field.parseDefault = parseDefault;
  return field;
}

TEST(BoxCheck, SaysWhatAddAndSaveWillStore) {
  using V = BoxCheck::Verdict;
  const struct {
    const char* name;
    FieldSpec field;
    std::string text;
    V verdict;
    std::string note;
  } cases[] = {
      {"number", Field(FieldKind::Int32, 4), "  -$1F", V::Fine, ""},
      {"not a number", Field(FieldKind::Int32, 4), "12a", V::Defaulted,
       "不是有效的数字，将保存为 0"},
      {"trailing space", Field(FieldKind::Int64, 8), "5 ", V::Defaulted,
       "不是有效的数字，将保存为 0"},
      {"own parse default", Field(FieldKind::Int32, 4, -1), "", V::Defaulted,
       "不是有效的数字，将保存为 -1"},
      {"out of range", Field(FieldKind::Int32, 4), "2147483648", V::Defaulted,
       "超出 int32 的范围 -2147483648～2147483647，将保存为 0"},
      {"above uint8", Field(FieldKind::UInt8, 1), "300", V::Defaulted,
       "超出 uint8 的范围 0～255，将保存为 0"},
      {"below int8", Field(FieldKind::Int8, 1), " -200", V::Defaulted,
       "超出 int8 的范围 -128～127，将保存为 0"},
      {"negative unsigned", Field(FieldKind::UInt64, 8), "-1", V::Defaulted,
       "超出 uint64 的范围 0～18446744073709551615，将保存为 0"},
      {"float", Field(FieldKind::Float32, 4), "1.5x", V::Defaulted, "不是有效的数字，将保存为 0"},
      {"bytes", Field(FieldKind::Bytes, 2), "0G00", V::Defaulted,
       "不是有效的十六进制字节，将保存为 0000"},
      {"text within", Field(FieldKind::Text, 8), "剑a", V::Fine, "已用 3 / 7 字节"},
      {"text full", Field(FieldKind::Text, 8), "1234567", V::Fine, "已用 7 / 7 字节"},
      {"text one past", Field(FieldKind::Text, 8), "一二三四", V::Refused,
       "超出长度：8 字节，最多 7 字节"},
      {"memo lines count CR LF", Field(FieldKind::Text, 8), "ab\r\ncd", V::Fine, "已用 6 / 7 字节"},
      {"not in code page 936", Field(FieldKind::Text, 16), "a😀b", V::Refused,
       "字符“😀”(U+1F600)无法用 GBK 编码，无法保存"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BoxCheck check = CheckBoxText(c.field, c.text);
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.note, c.note);
    // The advice agrees with what storing the text does.
    std::vector<uint8_t> record(c.field.width, 0);
    bool defaulted = false;
    const FieldPlace place{0, c.field.width, c.field.kind};
    Status stored =
        StoreField(place, c.text, c.field.parseDefault, c.field.name(), record.data(), &defaulted);
    EXPECT_EQ(!stored.ok(), c.verdict == V::Refused);
    EXPECT_EQ(defaulted, c.verdict == V::Defaulted);
  }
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
  EXPECT_EQ(DefaultedBoxes(schema, {"8级", "abc", "x"}),
            (std::vector<std::string>{"等级：“8级”不是有效的数字，将保存为 0",
                                      "生命：“x”不是有效的数字，将保存为 -1"}));
  EXPECT_TRUE(DefaultedBoxes(schema, {"8", "abc", "-5"}).empty());
}

}  // namespace
}  // namespace tbl
