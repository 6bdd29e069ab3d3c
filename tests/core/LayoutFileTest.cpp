// Layout files: every built-in layout survives being written out and read
// back, a short layout gets its defaults, a faulty one is refused with the
// place of its fault, and bytes no field covers are kept by save.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/EditSession.h"
#include "editor/FieldConversion.h"
#include "editor/RecordBoxes.h"
#include "exchange/LayoutFile.h"
#include "schemas/Catalogue.h"
#include "support/CaseName.h"
#include "support/TestFiles.h"
#include "words/Reasons.h"

namespace tbl {
namespace {

// Everything a layout holds, as the JSON writer sees it: two schemas that
// print alike are alike in every item the programs use.
TEST(LayoutFile, EveryBuiltInLayoutReadsBackAsItWasWritten) {
  // For each catalogue schema, writes its JSON, parses that back and requires the reprint to equal
  // the first print character for character; control kinds, label controls and window items are
  // then compared on the schemas themselves as well.
  for (const TableSchema* builtIn : Catalogue()) {
    SCOPED_TRACE(builtIn->name);
    const std::string json = LayoutJson(*builtIn);
    SchemaPtr read;
    Status parsed = ParseLayout(json, "x.layout.json", &read);
    // ASSERT rather than EXPECT: on a fault read stays null, as the fault cases below require, and
    // the lines after would dereference it.
    ASSERT_TRUE(parsed.ok()) << Describe(parsed);
    EXPECT_EQ(LayoutJson(*read), json);
    // The sizes must agree before the loop, which walks read's fields and indexes builtIn's with
    // the same i.
    ASSERT_EQ(read->fields.size(), builtIn->fields.size());
    for (size_t i = 0; i < read->fields.size(); ++i) {
      EXPECT_EQ(read->fields[i].controlKind, builtIn->fields[i].controlKind);
      EXPECT_EQ(read->fields[i].labelControl, builtIn->fields[i].labelControl);
    }
    EXPECT_EQ(read->window.leftColumnFields, builtIn->window.leftColumnFields);
    EXPECT_EQ(read->window.panelUnderHelpMemo, builtIn->window.panelUnderHelpMemo);
    EXPECT_EQ(read->window.textBoxWidth, builtIn->window.textBoxWidth);
  }
}

// Values that JSON holds only with care: an unsigned 64-bit default past
// the signed range, floating defaults and constants without a JSON number,
// bytes in hexadecimal, a help text and a window of its own.
TEST(LayoutFile, EveryKindsDefaultsAndConstantsReadBackAsTheyWereWritten) {
  // The 40-byte record is covered exactly once: fields at 0–8, 8–12, 12–20, 20–21 and 21–24, fixed
  // values at 24–28, 28–36 and 36–40. 18446744073709551615 is 2^64−1, beyond the int64 range.
  // -inf, nan and inf are given as strings, and -0.0 is a number whose sign must survive.
  const std::string json = R"({"recordSize": 40, "fields": [
      {"label": "a", "offset": 0, "width": 8, "kind": "uint64",
       "parseDefault": 18446744073709551615},
      {"label": "b", "offset": 8, "width": 4, "kind": "float32", "parseDefault": "-inf"},
      {"label": "c", "offset": 12, "width": 8, "kind": "float64", "parseDefault": "nan"},
      {"label": "d", "offset": 20, "width": 1, "kind": "int8", "parseDefault": -128},
      {"label": "e", "offset": 21, "width": 3, "kind": "bytes"}],
    "fixed": [{"offset": 24, "width": 4, "kind": "bytes", "value": "aBcD0123"},
              {"offset": 28, "width": 8, "kind": "float64", "value": -0.0},
              {"offset": 36, "width": 4, "kind": "float32", "value": "inf"}],
    "help": ["第一行", ""],
    "window": {"width": 500, "height": 300, "centred": false, "left": -20, "top": 5}})";
  SchemaPtr first;
  Status parsed = ParseLayout(json, "k.layout.json", &first);
  ASSERT_TRUE(parsed.ok()) << Describe(parsed);
  // ParseDefaultText gives a stored default back as text, so the unsigned maximum must come back
  // in full and -128 must keep its sign.
  EXPECT_EQ(ParseDefaultText(first->fields[0]), "18446744073709551615");
  EXPECT_EQ(ParseDefaultText(first->fields[1]), "-inf");
  EXPECT_EQ(ParseDefaultText(first->fields[2]), "nan");
  EXPECT_EQ(ParseDefaultText(first->fields[3]), "-128");
  EXPECT_EQ(first->window.left, -20);

  SchemaPtr second;
  // The second schema is read from the first one's print, so an item the writer drops or the
  // reader misreads shows up either in the reprint or in the bytes encoded below.
  parsed = ParseLayout(LayoutJson(*first), "k.layout.json", &second);
  ASSERT_TRUE(parsed.ok()) << Describe(parsed) << LayoutJson(*first);
  EXPECT_EQ(LayoutJson(*second), LayoutJson(*first));
  // The buffers start with different fills, 0x11 and 0x22; because fields and fixed values cover
  // all 40 bytes, a byte either schema left unwritten would keep its fill and make a and b differ.
  // There is one empty box per field.
  std::vector<uint8_t> a(40, 0x11), b(40, 0x22);
  std::vector<std::string> boxes(5);
  ASSERT_TRUE(BoxesToRecord(*first, boxes, a.data()).ok());
  ASSERT_TRUE(BoxesToRecord(*second, boxes, b.data()).ok());
  EXPECT_EQ(a, b);
  // The fixed bytes written as "aBcD0123" land at offsets 24 to 27 as AB CD 01 23, with upper and
  // lower case hex digits read alike.
  EXPECT_EQ(std::vector<uint8_t>(a.begin() + 24, a.begin() + 28),
            std::vector<uint8_t>({0xAB, 0xCD, 0x01, 0x23}));
}

// Only recordSize and the fields are given, and the rest is filled in. The name is the file name
// without its directory and .layout.json, and the table file is that name plus .tbl. Control names
// are numbered by field position from 1, so field 2, a memo, gets Memo3. An empty label gets no
// label control. Only labelled fields get a column, so the unlabelled int16 at offset 4 has none
// and 说明 becomes column 1.
TEST(LayoutFile, AShortLayoutTakesItsNamesColumnsAndControlsFromDefaults) {
  SchemaPtr schema;
  Status parsed = ParseLayout(R"({"recordSize": 16, "fields": [
      {"label": "编号", "offset": 0, "width": 4, "kind": "uint32"},
      {"label": "", "offset": 4, "width": 2, "kind": "int16", "parseDefault": -1},
      {"label": "说明", "offset": 6, "width": 10, "kind": "text", "box": "memo"}]})",
                              "dir/Monster.layout.json", &schema);
  ASSERT_TRUE(parsed.ok()) << Describe(parsed);
  EXPECT_EQ(schema->name, "Monster");
  EXPECT_EQ(schema->fileName, "Monster.tbl");
  EXPECT_EQ(schema->formName, "Monster");
  EXPECT_EQ(schema->fields[0].control, "Edit1");
  EXPECT_EQ(schema->fields[0].labelControl, "Label1");
  EXPECT_EQ(schema->fields[1].labelControl, "");
  EXPECT_EQ(schema->fields[1].parseDefault, -1);
  EXPECT_EQ(schema->fields[2].control, "Memo3");
  EXPECT_EQ(schema->fields[2].controlKind, ControlKind::Memo);
  EXPECT_EQ(schema->helpMemo, "Memo1");
  EXPECT_EQ(schema->window.clientWidth, 0);  // laid out automatically
  EXPECT_EQ(schema->columns[0].caption, "编号");
  EXPECT_EQ(schema->columns[0].kind, FieldKind::UInt32);
  EXPECT_EQ(schema->columns[1].caption, "说明");
  EXPECT_EQ(schema->columns[1].offset, 6u);
}

// One refused layout: a name for the test, the JSON, the expected code and the expected facts in
// order.
struct FaultCase {
  const char* name;
  const char* json;
  StatusCode code;
  std::vector<std::string> facts;  // the JSON pointer first, or the line and column
};

// gtest calls PrintTo to print a parameter, so failures show the case name instead of the struct's
// bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class LayoutFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LayoutFault, IsRefusedWithTheFileThePlaceAndWhatIsWrong) {
  const FaultCase& c = GetParam();
  SchemaPtr schema;
  Status parsed = ParseLayout(c.json, "my.layout.json", &schema);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.code(), c.code) << Describe(parsed);
  EXPECT_EQ(parsed.step(), StatusStep::kLayoutFile);
  EXPECT_EQ(parsed.path(), "my.layout.json");
  // The loop runs one past the listed facts, so the fact after the last listed one must be empty:
  // a status with more facts than the case lists fails too.
  for (size_t i = 0; i <= c.facts.size(); ++i) {
    EXPECT_EQ(parsed.fact(i), i < c.facts.size() ? c.facts[i] : "") << "fact " << i;
  }
  // On a fault the schema out-parameter is left null.
  EXPECT_EQ(schema, nullptr);
}

// Builds one field object by string-literal concatenation, with offset and width stringized by #,
// so all four arguments must be literals; FIELD("a", 0, 4, "int32") gives {"label": "a", "offset":
// 0, "width": 4, "kind": "int32"}.
#define FIELD(label, offset, width, kind)                                                        \
  "{\"label\": \"" label "\", \"offset\": " #offset ", \"width\": " #width ", \"kind\": \"" kind \
  "\"}"

INSTANTIATE_TEST_SUITE_P(
    Faults, LayoutFault,
    ::testing::Values(
        FaultCase{
            "NotJson", "{\"recordSize\": 8,\n \"fields\": [}", StatusCode::kNotJson, {"2", "13"}},
        FaultCase{
            "Overlap",
            "{\"recordSize\": 8, \"fields\": [" FIELD("a", 0, 4, "int32") ", " FIELD("b", 2, 4,
                                                                                     "int32") "]}",
            StatusCode::kLayoutOverlap,
            {"/fields/1/offset", "/fields/0", "0", "4"}},
        FaultCase{"OverlapWithFixed",
                  "{\"recordSize\": 8, \"fields\": [" FIELD(
                      "a", 0, 4, "int32") "], \"fixed\": [{\"offset\": 3, \"width\": 1, "
                                          "\"kind\": \"uint8\", \"value\": 0}]}",
                  StatusCode::kLayoutOverlap,
                  {"/fixed/0/offset", "/fields/0", "0", "4"}},
        FaultCase{"PastTheEnd",
                  "{\"recordSize\": 8, \"fields\": [" FIELD("a", 6, 4, "int32") "]}",
                  StatusCode::kLayoutPastRecord,
                  {"/fields/0/width", "6", "4", "8"}},
        FaultCase{"WidthOfKind",
                  "{\"recordSize\": 8, \"fields\": [" FIELD("a", 0, 4, "int32") ", " FIELD(
                      "b", 4, 2, "float32") "]}",
                  StatusCode::kLayoutWidthOfKind,
                  {"/fields/1/width", "2", "float32", "4"}},
        FaultCase{"UnknownKind",
                  "{\"recordSize\": 8, \"fields\": [" FIELD("a", 0, 3, "int24") "]}",
                  StatusCode::kLayoutUnknownKind,
                  {"/fields/0/kind", "int24"}},
        FaultCase{
            "RepeatedLabel",
            "{\"recordSize\": 8, \"fields\": [" FIELD("a", 0, 4, "int32") ", " FIELD("a", 4, 4,
                                                                                     "int32") "]}",
            StatusCode::kLayoutSameLabel,
            {"/fields/1/label", "a", "0"}},
        FaultCase{"MissingRecordSize",
                  "{\"fields\": [" FIELD("a", 0, 4, "int32") "]}",
                  StatusCode::kLayoutMissingKey,
                  {"/recordSize", "recordSize"}},
        FaultCase{"DefaultOutOfRange",
                  "{\"recordSize\": 1, \"fields\": [{\"label\": \"a\", \"offset\": 0, "
                  "\"width\": 1, \"kind\": \"uint8\", \"parseDefault\": 256}]}",
                  StatusCode::kLayoutOutOfRange,
                  {"/fields/0/parseDefault", "uint8", "256"}},
        FaultCase{"FloatDefaultOutOfRange",
                  "{\"recordSize\": 4, \"fields\": [{\"label\": \"a\", \"offset\": 0, "
                  "\"width\": 4, \"kind\": \"float32\", \"parseDefault\": 1e300}]}",
                  StatusCode::kLayoutOutOfRange,
                  {"/fields/0/parseDefault", "float32"}},
        FaultCase{
            "UnknownKey",
            "{\"recordSize\": 4, \"fields\": [" FIELD("a", 0, 4, "int32") "], \"colums\": []}",
            StatusCode::kLayoutUnknownKey,
            {"/colums", "colums"}},
        FaultCase{"NotAnObject", "[]", StatusCode::kLayoutNotObject, {"/"}},
        FaultCase{"WrongType",
                  "{\"recordSize\": \"8\", \"fields\": []}",
                  StatusCode::kLayoutNotUnsigned,
                  {"/recordSize"}},
        FaultCase{"RecordOfOneGibibyte",
                  "{\"recordSize\": 1073741824, \"fields\": []}",
                  StatusCode::kLayoutNumberTooLarge,
                  {"/recordSize", "1073741824", "1048576"}},
        FaultCase{"NestedTooDeep",
                  "{\"recordSize\": 8, \"help\": "
                  "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]"
                  "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",
                  StatusCode::kJsonTooDeep,
                  {"1", "90", "64"}},
        FaultCase{"BracketsInTextsDoNotNest",
                  "{\"recordSize\": \"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                  "[[[[[[[[[[[\\\"\", \"fields\": []}",
                  StatusCode::kLayoutNotUnsigned,
                  {"/recordSize"}}),
    test::ByName());

// The directory is fresh, so the file does not exist; the status keeps the full path as given and
// carries a not-found status as its cause.
TEST(LayoutFile, AMissingFileIsNamedWithWhyItCannotBeRead) {
  test::TempDir dir;
  SchemaPtr schema;
  Status read = ReadLayoutFile(Env::Default(), dir.File("none.layout.json"), &schema);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.code(), StatusCode::kLayoutUnreadable);
  EXPECT_EQ(read.step(), StatusStep::kLayoutFile);
  EXPECT_EQ(read.path(), dir.File("none.layout.json"));
  // ASSERT first, because the next line dereferences cause().
  ASSERT_NE(read.cause(), nullptr);
  EXPECT_EQ(read.cause()->code(), StatusCode::kNotFound);
}

// A 12-byte record: an ID, a 4-byte name and 4 bytes that no field covers.
TEST(LayoutGaps, SaveKeepsTheStoredBytesAndAddWritesZeros) {
  // The fields cover bytes 0 to 8 of the 12-byte record, and bytes 8 to 12 belong to no field.
  SchemaPtr schema;
  ASSERT_TRUE(ParseLayout(R"({"recordSize": 12, "fields": [
      {"label": "编号", "offset": 0, "width": 4, "kind": "int32"},
      {"label": "名称", "offset": 4, "width": 4, "kind": "text"}]})",
                          "Gap.layout.json", &schema)
                  .ok());
  test::TempDir dir;
  const std::string path = dir.File("Gap.tbl");
  // The file is a four-byte leading value, here 1, followed by one record. In file offsets the
  // record's ID 5 is at 4, its name "ab" at 8 and its four uncovered bytes at 12 to 16.
  test::Bytes file(4 + 12, 0);
  test::PutInt32(file, 0, 1);
  test::PutInt32(file, 4, 5);
  test::PutText(file, 8, "ab");
  const test::Bytes gap = {0xDE, 0xAD, 0xBE, 0xEF};
  std::copy(gap.begin(), gap.end(), file.begin() + 12);
  test::WriteFileBytes(path, file);

  std::unique_ptr<EditSession> session;
  ASSERT_TRUE(EditSession::Open(Env::Default(), *schema, path, Access::ReadWrite, &session).ok());
  // Save rewrites record 0 with the name changed to "xy"; then the ID box becomes 6 and Add
  // appends a second record.
  session->SetBox(1, "xy");
  ASSERT_TRUE(session->Save().status.ok());
  session->SetBox(0, "6");
  ASSERT_TRUE(session->Add().status.ok());
  ASSERT_TRUE(session->Close().ok());

  const test::Bytes after = test::ReadFileBytes(path);
  // One leading value plus two 12-byte records: 4 + 24 = 28 bytes.
  ASSERT_EQ(after.size(), 4u + 2 * 12);
  // The new name is zero-padded to its 4-byte width.
  EXPECT_EQ(test::Bytes(after.begin() + 8, after.begin() + 12), test::Bytes({'x', 'y', 0, 0}));
  // Save leaves the stored record's uncovered bytes as they were on disk.
  EXPECT_EQ(test::Bytes(after.begin() + 12, after.begin() + 16), gap);
  // The added record's uncovered bytes, the last four of the file, are zeros rather than a copy of
  // the saved record's.
  EXPECT_EQ(test::Bytes(after.begin() + 24, after.end()), test::Bytes(4, 0));
}

}  // namespace
}  // namespace tbl
