/*
 * Makes sample box texts for any schema, turns rows of them into the bytes the editor would write,
 * and runs tbltool inside the test process. SampleRows cycles four variants per row: ordinary text
 * and small numbers, texts one byte short of the field and the integer minimums, empty boxes, and
 * special characters with the maximums. SampleBoxes trims each text until its code page 936 form
 * fits the field less one byte; RunInProcess captures both output streams around a single RunTool
 * call.
 */
#include "support/ToolFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "cli/Tool.h"
#include "editor/RecordBoxes.h"
#include "editor/TextCodec.h"
#include "words/Reasons.h"

namespace tbl::test {
namespace {

// Drops whole UTF-8 characters from the end until the code page 936 form
// fits in `bytes`.
std::string Fit(std::string text, size_t bytes) {
  std::string encoded;
  while (true) {
    // Encoding on every round makes a text that cannot be encoded throw instead of looping; an
    // empty text always fits, so the cut below never starts at a negative position.
    if (!EncodeGbk(text, &encoded).ok()) throw std::runtime_error("fixture text not encodable");
    if (encoded.size() <= bytes) return text;
    // Steps back over continuation bytes (top bits 10) to the lead byte and erases from there, so
    // one whole character goes per round: for "名称" and 3 bytes, the cut moves from 5 back to 3,
    // leaving "名".
    size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.erase(cut);
  }
}

constexpr char kPlaceholderFF[] = "\xEF\x9F\xBF";  // the byte 0xFF, no character
constexpr char kPlaceholderCR[] = "\xEF\x9C\x8D";  // a CR byte in a single-line box
constexpr char kPlaceholderLF[] = "\xEF\x9C\x8A";  // an LF byte (a lone one in a memo)

// Variant 0 appends the field's index, so the texts of different fields in one row differ.
std::string SampleText(const FieldSpec& field, size_t index, int r) {
  bool memo = field.controlKind == ControlKind::Memo;
  switch (r) {
    case 0:
      return memo ? "第一行，\"甲\"\r\n第二行," + std::to_string(index)
                  : " 名,\"甲\"" + std::to_string(index);
    case 1:
      // One byte short of the field width; plain ASCII, so Fit leaves it whole.
      return std::string(field.width - 1, memo ? 'm' : 'x');
    case 2:
      return "";
    default:
      return memo
                 ? std::string("a\r\nb") + kPlaceholderLF + "c" + kPlaceholderFF
                 : std::string("a") + kPlaceholderCR + kPlaceholderLF + "b" + kPlaceholderFF + "\"";
  }
}

std::string SampleNumber(const FieldSpec& field, size_t index, int r) {
  bool wide = field.kind == FieldKind::Int64;
  switch (r) {
    case 0:
      return std::to_string(7 + index);
    case 1:
      // The smallest value of the field's width; the default case gives the largest.
      return wide ? "-9223372036854775808" : "-2147483648";
    case 2:
      return "";  // the parse default
    default:
      return wide ? "9223372036854775807" : "2147483647";
  }
}

}  // namespace

std::vector<std::string> SampleBoxes(const TableSchema& schema, int r) {
  std::vector<std::string> boxes;
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    const FieldSpec& field = schema.fields[f];
    // Text fields are fitted to width - 1 bytes; number fields keep their text as it is.
    boxes.push_back(field.kind == FieldKind::Text ? Fit(SampleText(field, f, r), field.width - 1)
                                                  : SampleNumber(field, f, r));
  }
  return boxes;
}

BoxRows SampleRows(const TableSchema& schema, int count) {
  BoxRows rows;
  // r % 4 repeats the variants, so row 4 is built like row 0.
  for (int r = 0; r < count; ++r) rows.push_back(SampleBoxes(schema, r % 4));
  return rows;
}

Bytes EditorWrittenFile(const TableSchema& schema, const BoxRows& rows) {
  // Zero-filled, so any byte BoxesToRecord leaves alone stays zero, and the count field always
  // equals the number of rows.
  Bytes bytes(4 + rows.size() * schema.recordSize, 0);
  PutInt32(bytes, 0, static_cast<int32_t>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    Status built = BoxesToRecord(schema, rows[i], bytes.data() + 4 + i * schema.recordSize);
    if (!built.ok()) throw std::runtime_error("fixture record: " + Describe(built));
  }
  return bytes;
}

std::vector<std::string> Boxes(const TableSchema& schema,
                               const std::vector<std::pair<std::string, std::string>>& named) {
  std::vector<std::string> boxes(schema.fields.size());
  for (const auto& [name, text] : named) {
    bool found = false;
    for (size_t f = 0; f < schema.fields.size(); ++f) {
      // A name may match a label or a control name; every field it matches gets the text, fields
      // not named stay empty, and a name matching nothing throws.
      if (schema.fields[f].label == name || schema.fields[f].control == name) {
        boxes[f] = text;
        found = true;
      }
    }
    if (!found) throw std::runtime_error("no field " + name);
  }
  return boxes;
}

InProcessRun RunInProcess(Env* env, std::vector<std::string> args) {
  // The program name becomes argv[0]; the pointers point into args, which lives until RunTool
  // returns, and argv ends with a null entry as main's argv does.
  args.insert(args.begin(), "tbltool");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  InProcessRun run;
  run.status = cli::RunTool(static_cast<int>(args.size()), argv.data(), env);
  ::testing::internal::GetCapturedStdout();
  run.err = ::testing::internal::GetCapturedStderr();
  return run;
}

}  // namespace tbl::test
