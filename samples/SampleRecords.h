// Made-up records for the sample table files: per table, a few records,
// each a list of (field label, box text) pairs. Fields a record leaves out
// get an empty box, which stores an empty text or the field's parse default.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tbl::samples {

using SampleRecord = std::vector<std::pair<std::string, std::string>>;

struct SampleTable {
  std::string name;  // the table's name, "NpcBase"
  std::vector<SampleRecord> records;
};

// One entry for each of the 26 tables.
const std::vector<SampleTable>& SampleTables();

}  // namespace tbl::samples
