// JSON import sources over any bytes, for a table chosen by the first byte:
// reading every record and checking its boxes never crashes, the tokens the
// import reads are the JSON library's own, a file read in one pass gives
// the records of the checked read unless it asks to be read again (and a
// file it refuses at once the checked read refuses too), and a
// space after every opening brace (which keeps any record from being read
// in place as written like the one before) changes no record or problem;
// and a source that builds records straight from the file builds what
// their boxes give.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "exchange/ImportCheck.h"
#include "exchange/ImportSource.h"
#include "schemas/Catalogue.h"
#include "support/BuiltAgrees.h"
#include "support/JsonTokensAgree.h"
#include "words/ImportWords.h"
#include "words/Reasons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto& tables = tbl::Catalogue();
  const tbl::TableSchema& schema = *tables[data[0] % tables.size()];
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (std::string differ = tbl::test::JsonTokensDisagree(text, tbl::InputBytes::OfText(text).get());
      !differ.empty()) {
    std::fprintf(stderr, "%s\n", differ.c_str());
    std::abort();
  }
  // What a source reads: every record's boxes and problems, and how it
  // ended.
  struct Read {
    bool opened = false;
    bool again = false;
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> problems;
    std::string status;
  };
  auto readAll = [&](bool onePass, const std::string& text) {
    Read read;
    std::unique_ptr<tbl::ImportSource> source;
    tbl::Status opened =
        onePass ? tbl::OpenJsonSourceInOnePass(schema, tbl::InputBytes::OfText(text), &source)
                : tbl::OpenJsonSource(schema, tbl::InputBytes::OfText(text), &source);
    read.opened = opened.ok();
    if (!read.opened) return read;
    // Each record is also built as the import builds it, from the views.
    const tbl::RecordImport builder(schema);
    std::vector<uint8_t> record(schema.recordSize);
    std::vector<tbl::FieldProblem> fieldProblems;
    std::vector<std::string_view> views;
    std::vector<tbl::ImportProblem> problems;
    for (int records = 0; records < 10000 && source->Next(&views, &problems); ++records) {
      const std::vector<std::string> boxes(views.begin(), views.end());
      tbl::CheckImportBoxes(schema, boxes);
      std::fill(record.begin(), record.end(), 0);
      fieldProblems.clear();
      builder.Build(views, record.data(), &fieldProblems);
      read.records.push_back(boxes);
      for (const tbl::ImportProblem& p : problems) {
        read.problems.push_back(tbl::DescribeImportProblem(p));
      }
      problems.clear();
    }
    read.again = source->ReadAgain();
    read.status = tbl::Describe(source->status());
    std::unique_ptr<tbl::ImportSource> boxed;
    std::unique_ptr<tbl::ImportSource> built;
    for (auto* made : {&boxed, &built}) {
      if (onePass) {
        tbl::OpenJsonSourceInOnePass(schema, tbl::InputBytes::OfText(text), made);
      } else {
        tbl::OpenJsonSource(schema, tbl::InputBytes::OfText(text), made);
      }
    }
    if (std::string differ = tbl::test::BuiltDisagrees(schema, *boxed, *built); !differ.empty()) {
      std::fprintf(stderr, "built straight from the file, %s differs\n", differ.c_str());
      std::abort();
    }
    return read;
  };
  // Read in one pass, a file gives what the checked read gives, or asks to
  // be read again.
  const Read checked = readAll(false, text);
  const Read onePass = readAll(true, text);
  if (checked.again) {
    std::fprintf(stderr, "a checked source asked to be read again\n");
    std::abort();
  }
  if (!onePass.opened) {
    // Refused before reading (a UTF-16 or UTF-32 byte order mark): the
    // checked read refuses it too.
    if (checked.opened) {
      std::fprintf(stderr, "refused in one pass, opened by the checked read\n");
      std::abort();
    }
  } else if (!onePass.again &&
             (!checked.opened || onePass.records != checked.records ||
              onePass.problems != checked.problems || onePass.status != checked.status)) {
    std::fprintf(stderr, "read in one pass, the records differ from the checked read\n");
    std::abort();
  }
  std::string spaced;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    spaced.push_back(c);
    if (inString) {
      inString = escaped || c != '"';
      escaped = !escaped && c == '\\';
    } else if (c == '"') {
      inString = true;
    } else if (c == '{') {
      spaced.push_back(' ');
    }
  }
  const Read apart = readAll(false, spaced);
  if (apart.opened != checked.opened || apart.records != checked.records ||
      apart.problems != checked.problems || apart.status.empty() != checked.status.empty()) {
    std::fprintf(stderr, "a space after each opening brace changed what was read\n");
    std::abort();
  }
  return 0;
}
