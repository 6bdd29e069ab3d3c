// A record through the boxes and back, for a table chosen by the first
// byte: the boxes a record shows build a record that shows the same boxes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/RecordBoxes.h"
#include "schemas/Catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto& tables = tbl::Catalogue();
  const tbl::TableSchema& schema = *tables[data[0] % tables.size()];
  std::vector<uint8_t> record(schema.recordSize, 0);
  for (size_t i = 1; i < size && i - 1 < record.size(); ++i) record[i - 1] = data[i];
  std::vector<std::string> boxes = tbl::RecordToBoxes(schema, record.data());
  std::vector<uint8_t> rebuilt(schema.recordSize, 0);
  if (!tbl::BoxesToRecord(schema, boxes, rebuilt.data()).ok()) return 0;  // e.g. text too long
  if (tbl::RecordToBoxes(schema, rebuilt.data()) != boxes) std::abort();
  return 0;
}
