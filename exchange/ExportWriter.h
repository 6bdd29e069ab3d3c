// Export's bytes: a table's records, each as its boxes show it, written
// as CSV (a header row of column names, then one row per record; UTF-8 with
// or without BOM, or GBK) or as one streamed JSON document
// ({"table": ..., "records": [{"column": "text", ...}, ...]}).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/FieldConversion.h"
#include "editor/TextCodec.h"
#include "exchange/Formats.h"
#include "exchange/TextBlock.h"
#include "schemas/TableSchema.h"
#include "tablefile/Status.h"

namespace tbl {

class ExportWriter {
 public:
  ExportWriter(const TableSchema& schema, Format format, Encoding encoding);

  // The bytes before the first record.
  Status Head(std::string* bytes) const;
  // The bytes of record `index` made of `boxes` (one text per field), into
  // *bytes, which the caller empties beforehand.
  Status Record(int64_t index, const std::vector<std::string>& boxes, std::string* bytes) const;
  // The same bytes for the record itself (schema.recordSize bytes), written
  // straight into `out`; this never fails.
  void Record(int64_t index, const uint8_t* record, TextBlock* out) const;
  // The bytes after the last of `count` records.
  std::string Tail(int64_t count) const;

 private:
  Status CsvLine(const std::vector<std::string>& texts, std::string* bytes) const;

  struct Column {
    FieldPlace place;
    LineMode mode;
  };

  // How a CSV cell is written, decided once per column.
  enum class CsvCell : uint8_t { Int32, Int64, Text, TextGbk, Other };
  struct CsvColumn {
    FieldPlace place;
    LineMode mode;
    CsvCell cell;
  };
  void CsvRecord(const uint8_t* record, TextBlock* out) const;

  const TableSchema& schema_;
  std::vector<CsvColumn> csvColumns_;
  size_t csvBound_ = 2;          // the most bytes a CSV row can take, but for cells of kind Other
  std::vector<Column> columns_;  // per field: where it is and how its box takes lines
  std::vector<std::string> names_;
  std::vector<std::string> keys_;  // per field: "{" or "," then its name as a JSON string and ":"
  Format format_;
  Encoding encoding_;
};

}  // namespace tbl
