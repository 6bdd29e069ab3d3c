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
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/InputBytes.h"
#include "tablefile/Status.h"

namespace tbl {

// Appends one row (its cells, then CR LF) to *out.
void AppendCsvRow(const std::vector<std::string>& cells, std::string* out);

// Reads the rows of CSV text front to back, from memory or through an
// InputBytes' bounded buffer. A row may end with CR LF or with a lone LF,
// and the last row needs no line end. A CR that is not followed by LF is
// part of its cell.
class CsvReader {
 public:
  // Reads `text`, which must outlive the reader.
  explicit CsvReader(std::string_view text);
  // Reads from the read position of *input, which must outlive the reader.
  explicit CsvReader(InputBytes* input) : input_(input) {}
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Reads the next row into *cells and returns true, or returns false at
  // the end of the text. A malformed row (a quote inside an unquoted cell,
  // anything but a comma or the line end after a closing quote, a quoted
  // cell that is never closed) sets *problem to a failure naming the fault
  // and is skipped up to its line end; otherwise *problem is success.
  bool Next(std::vector<std::string>* cells, Status* problem);
  // As Next, with each cell as a view that stays valid until the next call
  // of Next or NextViews: into the reader's buffer where the row lies whole
  // in it, else into texts the reader keeps.
  bool NextViews(std::vector<std::string_view>* cells, Status* problem);

  // Moves past `prefix` if the text continues with it; true if it did.
  bool SkipPrefix(std::string_view prefix);

  // Moves past a row of `bytes` bytes (line end included) that the caller
  // read from the input itself, counting it as Next would.
  void TookRow(size_t bytes) {
    input_->Skip(bytes);
    ++row_;
  }

  // The 1-based number of the row that Next read last (rows, not lines: a
  // quoted cell may span lines).
  int64_t row() const { return row_; }

 private:
  void SkipToLineEnd();
  // Reads the row at the read position into *cells and returns true when it
  // lies whole in the buffer, line end included, and is well formed with no
  // lone CR; otherwise returns false, having moved past nothing (*cells may
  // have changed). A cell is a view into the buffer, or into unquoted_ when
  // it has doubled quotes.
  bool NextRowInBuffer(std::vector<std::string_view>* cells);

  std::unique_ptr<InputBytes> owned_;  // the bytes of a text given whole
  InputBytes* input_ = nullptr;
  int64_t row_ = 0;
  std::vector<std::string_view> views_;  // the cells of the row last read in the buffer
  // Per cell: its text, where it has doubled quotes; a deque, so that
  // growing it moves none of the texts views were made of.
  std::deque<std::string> unquoted_;
  std::vector<std::string> kept_;  // the cells of a row NextViews read the long way
};

// The number of bytes before the first comma, quote, CR or LF of the `n`
// at `at`: the whole of an unquoted cell that starts there, if it ends
// within them.
size_t CsvPlainBytes(const char* at, size_t n);

// True for a row that holds nothing: a blank line.
bool IsBlankCsvRow(const std::vector<std::string>& cells);
bool IsBlankCsvRow(const std::vector<std::string_view>& cells);

}  // namespace tbl
