// JSON import sources over any bytes, for a table chosen by the first byte:
// reading every record and checking its boxes never crashes, and the
// tokens the import reads are the JSON library's own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "exchange/ImportCheck.h"
#include "exchange/ImportSource.h"
#include "schemas/Catalogue.h"
#include "support/JsonTokensAgree.h"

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
  {
    std::vector<tbl::ImportProblem> problems;
    std::unique_ptr<tbl::ImportSource> source;
    if (!tbl::OpenJsonSource(schema, tbl::InputBytes::OfText(text), &source).ok()) return 0;
    std::vector<std::string> boxes;
    for (int records = 0; records < 10000 && source->Next(&boxes, &problems); ++records) {
      tbl::CheckImportBoxes(schema, boxes);
    }
  }
  return 0;
}
