// CSV import sources over any bytes, for a table chosen by the first byte:
// reading every record and checking its boxes never crashes, and a source
// that builds records straight from the file builds what their boxes give.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto& tables = tbl::Catalogue();
  const tbl::TableSchema& schema = *tables[data[0] % tables.size()];
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (bool gbk : {false, true}) {
    std::vector<tbl::ImportProblem> problems;
    std::unique_ptr<tbl::ImportSource> source;
    if (!tbl::OpenCsvSource(schema, tbl::InputBytes::OfText(text), gbk, &problems, &source).ok()) {
      continue;
    }
    // Each record is also built as the import builds it, from the views.
    const tbl::RecordImport builder(schema);
    std::vector<uint8_t> record(schema.recordSize);
    std::vector<tbl::FieldProblem> fieldProblems;
    std::vector<std::string_view> views;
    for (int records = 0; records < 10000 && source->Next(&views, &problems); ++records) {
      const std::vector<std::string> boxes(views.begin(), views.end());
      tbl::CheckImportBoxes(schema, boxes);
      std::fill(record.begin(), record.end(), 0);
      fieldProblems.clear();
      builder.Build(views, record.data(), &fieldProblems);
    }
    std::unique_ptr<tbl::ImportSource> boxed;
    std::unique_ptr<tbl::ImportSource> built;
    problems.clear();
    if (tbl::OpenCsvSource(schema, tbl::InputBytes::OfText(text), gbk, &problems, &boxed).ok() &&
        tbl::OpenCsvSource(schema, tbl::InputBytes::OfText(text), gbk, &problems, &built).ok()) {
      if (std::string differ = tbl::test::BuiltDisagrees(schema, *boxed, *built); !differ.empty()) {
        std::fprintf(stderr, "built straight from the file, %s differs\n", differ.c_str());
        std::abort();
      }
    }
  }
  return 0;
}
