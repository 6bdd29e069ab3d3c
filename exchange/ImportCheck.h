// The stricter check that a bulk import makes of one record's box texts
// before anything is written. The editor stores a numeric text that is not
// a number as the field's parse default; an import of many rows must not do
// that silently, so here a non-empty numeric text that the number syntax
// does not accept is a problem (an empty one still means the parse
// default). Texts must fit their field and be encodable, as in the editor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/NumberSyntax.h"
#include "schemas/TableSchema.h"
#include "tablefile/Status.h"

namespace tbl {

struct FieldProblem {
  size_t field = 0;    // index into schema.fields
  std::string reason;  // Chinese sentence
};

// Every problem of `boxes` (one text per schema field, in field order), in
// field order; empty when BoxesToRecord would build the record faithfully.
std::vector<FieldProblem> CheckImportBoxes(const TableSchema& schema,
                                           const std::vector<std::string>& boxes);

// Builds records of one table from box texts, with what each field needs
// worked out once.
class RecordImport {
 public:
  // `schema` must outlive the RecordImport.
  explicit RecordImport(const TableSchema& schema);

  // Builds `record` (schema.recordSize bytes, all zero beforehand) from
  // `boxes` as BoxesToRecord does, reading each text once, and appends to
  // *problems what CheckImportBoxes would find; the record is to be written
  // only when none was appended. Fails only for a fault of the layout
  // itself (a fixed field whose constant cannot be stored, a field of no
  // known kind).
  Status Build(const std::vector<std::string_view>& boxes, uint8_t* record,
               std::vector<FieldProblem>* problems) const;

 private:
  // One field or fixed field, in record order.
  struct Step {
    bool fixed = false;
    size_t index = 0;  // into schema.fields or schema.fixed
    // For an integer field: its syntax.
    std::optional<IntegerSyntax> integer;
    bool text = false;  // a text field
    // For an integer or text field: its place and width in bytes.
    uint32_t offset = 0;
    uint32_t bytes = 0;
  };

  const TableSchema& schema_;
  std::vector<Step> steps_;
};

// `text` in quotation marks for a problem line, cut after 64 characters
// with "…" so that a huge cell does not flood the report.
std::string QuotedCell(std::string_view text);

}  // namespace tbl
