// A record as text for the clipboard: two lines of tab-separated cells, the
// fields' labels and then their box texts, so that it pastes into a
// spreadsheet as one row under its header. A cell holding a tab, a line
// break or a double quote is put in double quotes with each quote doubled,
// as spreadsheets read it. Each line ends with "\n".
#pragma once

#include <cstdint>
#include <string>

#include "schemas/TableSchema.h"

namespace tbl {

// `record` holds schema.recordSize bytes. A field without a label is headed
// by its box's name.
std::string RecordAsTabLines(const TableSchema& schema, const uint8_t* record);

}  // namespace tbl
