// The grid's changes to many cells at once, made into one BulkEdit that
// the session writes as one change: a fill of a value or of arithmetic, a
// find and replace in text cells, a pasted block of texts. Every cell is
// checked first; a cell the field would not take is listed and nothing is
// changed. Records are read a piece at a time, so that a column over a
// million records costs a few bytes a record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/BoxCheck.h"
#include "editor/BulkEdit.h"
#include "editor/EditSession.h"
#include "exchange/BulkChange.h"
#include "tablefile/Status.h"

namespace tbl {

// One cell: a record and a field (an index into schema.fields).
struct GridCell {
  int64_t record = 0;
  uint32_t field = 0;
  friend bool operator<(const GridCell& a, const GridCell& b) {
    return a.record != b.record ? a.record < b.record : a.field < b.field;
  }
  friend bool operator==(const GridCell& a, const GridCell& b) = default;
};

// A cell that cannot take the change, and why: `problem` for arithmetic or
// a replaced text, `why` (the box check's) for a pasted text.
struct RefusedCell {
  GridCell cell;
  ChangeProblem problem;
  Status why;
};

// What a change came to: the edit to apply, or the refused cells (the
// first `kListed` of them, and how many there were in all).
struct GridChange {
  static constexpr size_t kListed = 50;
  BulkEdit edit;
  std::vector<RefusedCell> refused;
  int64_t refusedCount = 0;
  explicit GridChange(uint32_t recordSize) : edit(recordSize) {}
};

// How a fill's text reads: "+5", "-3", "*1.1" are arithmetic, "=X" sets X,
// anything else sets itself. Parsed against each field of `fields`; a text
// that is no number for a number field (or arithmetic on a text field) is
// the fault, naming that field.
ExpressionFault ParseFill(const TableSchema& schema, const std::vector<uint32_t>& fields,
                          const std::string& text, std::vector<FieldAssignment>* perField);

// The fill over `cells` (sorted, each once): perField[i] is the assignment
// for fields[i] as ParseFill made it.
Status MakeFill(const EditSession& session, const std::vector<GridCell>& cells,
                const std::vector<uint32_t>& fields, const std::vector<FieldAssignment>& perField,
                GridChange* change);

// The replacement over `cells` (sorted, each once); cells of fields that
// hold no text are passed over. *matched counts the cells that change.
Status MakeReplace(const EditSession& session, const std::vector<GridCell>& cells,
                   const std::string& from, const std::string& to, bool regex,
                   ExpressionFault* fault, GridChange* change);

// A pasted text for each of `cells` (sorted, each once; texts[i] for
// cells[i], as a box holds it): every text is checked as a box checks it,
// and one stored as a default or refused is a refused cell.
Status MakePaste(const EditSession& session, const std::vector<GridCell>& cells,
                 const std::vector<std::string>& texts, GridChange* change);

// Records to append after the table's last, one per row of `rows`: texts
// for the fields from `firstField` on, the other fields as add stores empty
// boxes. Each text is checked as a pasted one; a refused cell names the
// record it would have been. Added to change->edit after whatever it holds.
void MakeAppend(const EditSession& session, uint32_t firstField,
                const std::vector<std::vector<std::string>>& rows, GridChange* change);

}  // namespace tbl
