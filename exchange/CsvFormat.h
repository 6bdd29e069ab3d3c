// Comma-separated text as spreadsheets read and write it (RFC 4180): rows of
// cells separated by commas, each row ended by CR LF; a cell that holds a
// comma, a double quote, CR or LF is put in double quotes, with each quote
// inside doubled.
//
// Cells are byte strings. Only the ASCII bytes comma, quote, CR and LF have
// a meaning, and neither UTF-8 nor code page 936 uses them inside a
// character, so the same code serves both encodings: callers encode each
// cell before writing it and decode each cell after reading it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tablefile/Status.h"

namespace tbl {

// Appends one row (its cells, then CR LF) to *out.
void AppendCsvRow(const std::vector<std::string>& cells, std::string* out);

// Reads the rows of CSV text held in memory, front to back. A row may end
// with CR LF or with a lone LF, and the last row needs no line end. A CR
// that is not followed by LF is part of its cell.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  // Reads the next row into *cells and returns true, or returns false at
  // the end of the text. A malformed row (a quote inside an unquoted cell,
  // anything but a comma or the line end after a closing quote, a quoted
  // cell that is never closed) sets *problem to a failure naming the fault
  // and is skipped up to its line end; otherwise *problem is success.
  bool Next(std::vector<std::string>* cells, Status* problem);

  // The 1-based number of the row that Next read last (rows, not lines: a
  // quoted cell may span lines).
  int64_t row() const { return row_; }

 private:
  void SkipToLineEnd();

  std::string_view text_;
  size_t pos_ = 0;
  int64_t row_ = 0;
};

// True for a row that holds nothing: a blank line.
bool IsBlankCsvRow(const std::vector<std::string>& cells);

}  // namespace tbl
