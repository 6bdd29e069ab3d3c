// The records of an import file (CSV or JSON) as box texts, one text per
// schema field, read front to back through a bounded buffer.
// Problems of the file's shape (unknown or repeated columns, malformed
// rows, values that are not texts) are collected, each with its place.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/Formats.h"
#include "exchange/ImportCheck.h"
#include "exchange/InputBytes.h"
#include "schemas/TableSchema.h"
#include "tablefile/Status.h"

namespace tbl {

// Where in an import file a problem lies.
struct ImportPlace {
  enum class Kind {
    kRow,     // a CSV row, the header being row 1
    kRecord,  // a JSON record, counted from 0
    kFile,    // the whole file
  };
  Kind kind = Kind::kRow;
  int64_t number = 0;  // the row or record
};

struct ImportProblem {
  ImportPlace place;
  std::string column;  // the column as the file names it; empty for the whole row
  Status problem;      // what is wrong (tablefile/Status.h lists the codes and their facts)
};

class ImportSource {
 public:
  virtual ~ImportSource() = default;

  // Reads the next record into *boxes, one text per schema field (a field
  // without a column gets an empty text; a LF alone in a UTF-8 memo text is
  // a CR LF line break, see editor/MemoText.h), and returns true; false
  // after the last record. The texts stay valid until the next call.
  // Problems of the record's shape are appended to *problems.
  virtual bool Next(std::vector<std::string_view>* boxes, std::vector<ImportProblem>* problems) = 0;

  // Reads the next record as Next does and builds it into `record` (all
  // zero beforehand) through `builder` as builder.Build does from its
  // boxes, with the same problems in *fieldProblems; false after the last
  // record. A source may build a record of the usual shape straight from
  // the input without making its boxes. `builder.layout()` must be ok.
  virtual bool NextBuilt(const RecordImport& builder, uint8_t* record,
                         std::vector<ImportProblem>* problems,
                         std::vector<FieldProblem>* fieldProblems);

  // Where the record last read lies, and the column that gave field `f`.
  virtual ImportPlace Where() const = 0;
  virtual std::string ColumnOf(size_t field) const = 0;

  // Success, or why reading the file failed; reading stops there as if the
  // file had ended.
  virtual const Status& status() const = 0;

  // True when the records read may not be the ones the file holds (a JSON
  // file read in one pass that turned out to be less simple): reading has
  // stopped, nothing read from this source counts, and the file is to be
  // read again through a source that checks it first.
  virtual bool ReadAgain() const { return false; }

 protected:
  std::vector<std::string_view> boxes_;  // NextBuilt's, kept for their room
};

// A CSV source over `input`. A leading UTF-8 BOM is dropped and means
// UTF-8; otherwise the text is UTF-8 unless `gbk`. The header row names the
// columns by label or control, in any order; its problems go to *problems
// at once. Fails with kCsvEmpty when the text has no header row, kWideText
// on a UTF-16 or UTF-32 byte order mark, or as reading the file fails.
Status OpenCsvSource(const TableSchema& schema, std::unique_ptr<InputBytes> input, bool gbk,
                     std::vector<ImportProblem>* problems, std::unique_ptr<ImportSource>* source);

// A JSON source over `input`: {"table": ..., "records": [{"label": "text", ...}, ...]}.
// Values are texts (an integer is taken as its decimal text). The whole
// document is checked when the source is opened, without being kept: fails
// with kJsonSyntax or kJsonNumberRange (with the line and column of the
// fault) when it is not JSON, kImportShape when it is not of that shape,
// kWideText on a UTF-16 or UTF-32 byte order mark, or as reading the file
// fails. A member that appears
// twice counts as its last appearance, as in a JSON object read whole.
Status OpenJsonSource(const TableSchema& schema, std::unique_ptr<InputBytes> input,
                      std::unique_ptr<ImportSource>* source);

// As OpenJsonSource, without the first pass over the document: the records
// are those of the first "records" member, and the document is checked as
// it is read. When it has another "records" member after the list, or
// anything the import does not expect (a fault, another shape), the source
// stops with ReadAgain(): read through OpenJsonSource, the file gives the
// right records or the fault's exact description.
Status OpenJsonSourceInOnePass(const TableSchema& schema, std::unique_ptr<InputBytes> input,
                               std::unique_ptr<ImportSource>* source);

}  // namespace tbl
