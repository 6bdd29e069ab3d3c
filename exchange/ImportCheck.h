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
#include "tablefile/LittleEndian.h"
#include "tablefile/Status.h"

namespace tbl {

struct FieldProblem {
  size_t field = 0;  // index into schema.fields
  Status problem;    // why its text cannot be stored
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

  // A fault of the layout itself that no record can be built with (a fixed
  // field whose constant cannot be stored, a field of no known kind), found
  // when the RecordImport was made; success otherwise. Records are to be
  // built only when there is none.
  const Status& layout() const { return layout_; }

  // Builds `record` (schema.recordSize bytes, all zero beforehand) from
  // `boxes` as BoxesToRecord does, reading each text once, and appends to
  // *problems what CheckImportBoxes would find; the record is to be written
  // only when none was appended.
  void Build(const std::vector<std::string_view>& boxes, uint8_t* record,
             std::vector<FieldProblem>* problems) const;

  // For a reader that builds a record itself, a field at a time: whether
  // no two fields or fixed fields share a byte, so that the fields may be
  // stored in any order and the fixed ones after them, giving what Build
  // gives.
  bool FieldsApart() const { return apart_; }
  // Stores `text` in field `field` of `record` (whose bytes of that field
  // are all zero) as Build stores its box, and returns true, when that
  // makes no problem; otherwise returns false, and the field may hold
  // anything: the record is then to be built again through Build.
  bool StoreQuietly(size_t field, std::string_view text, uint8_t* record) const;
  // Stores the fixed fields as Build does; false on a fault of the layout.
  bool StoreFixedQuietly(uint8_t* record) const;
  // Whether field `field` is an integer field, whose usual text a reader
  // may take itself for StoreNumber.
  bool IsInteger(size_t field) const { return steps_[stepOfField_[field]].integer.has_value(); }
  // For an integer field: as StoreQuietly with the text that
  // IntegerSyntax::ReadPlain read as `minus` and `magnitude`; false
  // (nothing stored) when out of range.
  bool StoreNumber(size_t field, bool minus, uint64_t magnitude, uint8_t* record) const {
    const Step& step = steps_[stepOfField_[field]];
    uint64_t pattern = 0;
    if (!step.integer->Within(minus, magnitude, &pattern)) return false;
    StoreInteger(pattern, step.bytes, record + step.offset);
    return true;
  }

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

  // StoreLittleEndian with a size known where it is inlined, which
  // compilers turn into one store.
  static void StoreInteger(uint64_t value, uint32_t bytes, uint8_t* at) {
    switch (bytes) {
      case 1:
        StoreLittleEndian(value, 1, at);
        break;
      case 2:
        StoreLittleEndian(value, 2, at);
        break;
      case 4:
        StoreLittleEndian(value, 4, at);
        break;
      default:
        StoreLittleEndian(value, static_cast<int>(bytes), at);
        break;
    }
  }

  // Stores the box `text` of field step `step` as Build does, and returns
  // whether that made no problem; the problem goes to *problem when given.
  // A field of no known kind (which layout() reports) is left as it was.
  bool StoreBox(const Step& step, std::string_view text, uint8_t* record, Status* problem) const;

  const TableSchema& schema_;
  std::vector<Step> steps_;
  std::vector<size_t> stepOfField_;  // per field: its step
  bool apart_ = false;
  Status layout_;
};

}  // namespace tbl
