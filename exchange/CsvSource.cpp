// The CSV side of ImportSource.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/MemoText.h"
#include "editor/NumberSyntax.h"
#include "editor/RecordBoxes.h"
#include "editor/TextCodec.h"
#include "editor/Utf8.h"
#include "exchange/CsvFormat.h"
#include "exchange/Formats.h"
#include "exchange/ImportSource.h"

namespace tbl {
namespace {

constexpr size_t kNoField = static_cast<size_t>(-1);

ImportPlace Row(int64_t row) { return {ImportPlace::Kind::kRow, row}; }

class CsvSource : public ImportSource {
 public:
  CsvSource(const TableSchema& schema, std::unique_ptr<InputBytes> input, bool gbk)
      : schema_(schema),
        input_(std::move(input)),
        gbk_(gbk),
        reader_(std::make_unique<CsvReader>(input_.get())) {}

  // Reads the header row and stands before the first record; false if
  // there is no header row.
  bool Open(std::vector<ImportProblem>* problems) {
    if (reader_->SkipPrefix(kUtf8Bom)) gbk_ = false;
    return ReadHeader(problems);
  }

  const Status& status() const override { return input_->status(); }

  bool Next(std::vector<std::string_view>* boxes, std::vector<ImportProblem>* problems) override {
    // In a UTF-8 file with a column for every field in field order (as
    // export writes it), a well-formed row's cells are the boxes.
    std::vector<std::string_view>* cells = inFieldOrder_ ? boxes : &cells_;
    Status malformed;
    bool blank = false;
    do {
      if (!reader_->NextViews(cells, &malformed)) return false;
      blank = malformed.ok() && IsBlankCsvRow(*cells);
    } while (blank);
    if (cells == boxes) {
      if (malformed.ok() && boxes->size() == schema_.fields.size()) {
        for (size_t f : memoFields_) (*boxes)[f] = texts_[f] = MemoLineBreaks((*boxes)[f]);
        return true;
      }
      cells_.swap(*boxes);  // any other row is read the general way
    }
    boxes->assign(schema_.fields.size(), std::string_view());
    if (!malformed.ok()) {
      problems->push_back({Where(), "", std::move(malformed)});
      return true;
    }
    if (cells_.size() != fieldOfColumn_.size()) {
      problems->push_back(
          {Where(), "",
           Status::Of(StatusCode::kCsvCellCount,
                      {std::to_string(cells_.size()), std::to_string(fieldOfColumn_.size())})});
    }
    for (size_t c = 0; c < cells_.size() && c < fieldOfColumn_.size(); ++c) {
      size_t f = fieldOfColumn_[c];
      if (f == kNoField) continue;
      const FieldSpec& field = schema_.fields[f];
      // A GBK cell holds the table's own bytes, a lone LF among them; a
      // UTF-8 cell shows such bytes as placeholders, so its LF is a line break.
      if (gbk_) {
        (*boxes)[f] = texts_[f] = DecodeGbk(cells_[c], BoxLineMode(field));
      } else if (field.controlKind == ControlKind::Memo) {
        (*boxes)[f] = texts_[f] = MemoLineBreaks(cells_[c]);
      } else {
        (*boxes)[f] = cells_[c];  // the cell's text is the box text
      }
    }
    return true;
  }

  bool NextBuilt(const RecordImport& builder, uint8_t* record, std::vector<ImportProblem>* problems,
                 std::vector<FieldProblem>* fieldProblems) override {
    if (inFieldOrder_ && builder.FieldsApart() && !input_->AtEnd()) {
      if (BuildRow(builder, record)) return true;
      std::memset(record, 0, schema_.recordSize);
    }
    return ImportSource::NextBuilt(builder, record, problems, fieldProblems);
  }

  ImportPlace Where() const override { return Row(reader_->row()); }
  std::string ColumnOf(size_t field) const override { return columnOfField_[field]; }

 private:
  bool ReadHeader(std::vector<ImportProblem>* problems) {
    std::vector<std::string> cells;
    Status malformed;
    if (!reader_->Next(&cells, &malformed)) return false;
    if (!malformed.ok()) problems->push_back({Row(1), "", std::move(malformed)});
    columnOfField_.assign(schema_.fields.size(), std::string());
    texts_.resize(schema_.fields.size());
    bool anyForeign = false;
    for (const std::string& cell : cells) {
      std::string name = gbk_ ? DecodeGbk(cell, LineMode::SingleLine) : cell;
      std::optional<size_t> field = FindField(schema_, name);
      fieldOfColumn_.push_back(field ? *field : kNoField);
      if (!field) {
        // Names that are not UTF-8 all come under the one hint below.
        if (!gbk_ && !IsUtf8(name)) {
          anyForeign = true;
        } else {
          problems->push_back(
              {Row(1), name, Status::Of(StatusCode::kImportNoField, {schema_.name})});
        }
      } else if (!columnOfField_[*field].empty()) {
        problems->push_back({Row(1), name,
                             Status::Of(StatusCode::kImportSameColumn,
                                        {columnOfField_[*field], schema_.fields[*field].name()})});
        fieldOfColumn_.back() = kNoField;
      } else {
        columnOfField_[*field] = name;
      }
    }
    inFieldOrder_ = !gbk_ && fieldOfColumn_.size() == schema_.fields.size();
    for (size_t c = 0; c < fieldOfColumn_.size() && inFieldOrder_; ++c) {
      inFieldOrder_ = fieldOfColumn_[c] == c;
    }
    for (size_t f = 0; f < schema_.fields.size(); ++f) {
      if (schema_.fields[f].controlKind == ControlKind::Memo) memoFields_.push_back(f);
    }
    if (anyForeign) {
      problems->push_back({Row(1), "", Status::Of(StatusCode::kCsvHeaderNotUtf8, {})});
    }
    return true;
  }

  // Builds `record` straight from the row at the read position, in a
  // UTF-8 file with a column for every field in field order, and moves past
  // the row, when the row lies whole in the buffer, is well formed, has a
  // cell for every field and gives every field and fixed field without a
  // problem: what Next and RecordImport::Build would make of it. Reads
  // nothing otherwise, and the record (which may hold anything then) is to
  // be built the general way.
  bool BuildRow(const RecordImport& builder, uint8_t* record) {
    const char* const start = input_->Run();
    const char* const limit = start + input_->RunLength();
    const char* at = start;
    if (at != limit && (*at == '\r' || *at == '\n')) return false;  // a blank row is skipped
    const size_t fields = schema_.fields.size();
    for (size_t f = 0; f < fields; ++f) {
      if (at == limit) return false;  // the row goes on past the buffer
      const char* end = nullptr;      // the comma or line end after the cell
      if (builder.IsInteger(f)) {
        // The usual number is taken as its digits are read.
        bool minus = false;
        uint64_t magnitude = 0;
        const char* p =
            at + IntegerSyntax::ReadPlain(at, static_cast<size_t>(limit - at), &minus, &magnitude);
        if (p != at && p < limit && (*p == ',' || *p == '\r' || *p == '\n') &&
            builder.StoreNumber(f, minus, magnitude, record)) {
          end = p;
        }
      }
      if (end == nullptr) {
        std::string_view cell;
        if (*at == '"') {
          if (!TakeQuoted(at, limit, &cell, &end)) return false;
          if (std::binary_search(memoFields_.begin(), memoFields_.end(), f)) {
            lineBroken_ = MemoLineBreaks(cell);
            cell = lineBroken_;
          }
        } else {
          end = at + CsvPlainBytes(at, static_cast<size_t>(limit - at));
          // Cut by the buffer, or a quote inside the cell.
          if (end == limit || *end == '"') return false;
          cell = std::string_view(at, static_cast<size_t>(end - at));
        }
        if (!builder.StoreQuietly(f, cell, record)) return false;
      }
      if (f + 1 < fields) {
        if (*end != ',') return false;
        at = end + 1;
      } else if (*end == '\n') {
        at = end + 1;
      } else if (*end == '\r' && end + 1 != limit && end[1] == '\n') {
        at = end + 2;
      } else {
        return false;
      }
    }
    if (!builder.StoreFixedQuietly(record)) return false;
    reader_->TookRow(static_cast<size_t>(at - start));
    return true;
  }

  // The text of the quoted cell at `at` (its opening quote) into *cell,
  // and the byte after its closing quote into *end; false when the closing
  // quote is not before `limit` with a byte after it.
  bool TakeQuoted(const char* at, const char* limit, std::string_view* cell, const char** end) {
    const char* p = at + 1;
    bool doubled = false;  // the cell has doubled quotes, put together in unquoted_
    for (;;) {
      const auto* quote =
          static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(limit - p)));
      if (quote == nullptr || quote + 1 == limit) return false;
      if (quote[1] != '"') {
        if (doubled) {
          unquoted_.append(p, quote);
          *cell = unquoted_;
        } else {
          *cell = std::string_view(p, static_cast<size_t>(quote - p));
        }
        *end = quote + 1;
        return true;
      }
      if (!doubled) unquoted_.clear();
      doubled = true;
      unquoted_.append(p, quote + 1);  // with one of the two quotes
      p = quote + 2;
    }
  }

  const TableSchema& schema_;
  std::unique_ptr<InputBytes> input_;
  bool gbk_;
  std::unique_ptr<CsvReader> reader_;
  std::vector<std::string_view> cells_;     // the cells of the row last read
  std::vector<std::string> texts_;          // per field: its box text, where it is no cell's own
  std::vector<size_t> fieldOfColumn_;       // per header cell: the field, or kNoField
  std::vector<std::string> columnOfField_;  // per field: its header cell, or empty
  bool inFieldOrder_ = false;               // UTF-8, and column c gives field c, for all fields
  std::vector<size_t> memoFields_;          // the fields of memo boxes
  std::string unquoted_;                    // BuildRow's cell with doubled quotes
  std::string lineBroken_;                  // BuildRow's memo cell with its line breaks
};

}  // namespace

Status OpenCsvSource(const TableSchema& schema, std::unique_ptr<InputBytes> input, bool gbk,
                     std::vector<ImportProblem>* problems, std::unique_ptr<ImportSource>* source) {
  if (Status wide = RefuseWideText(*input); !wide.ok()) return wide;
  auto csv = std::make_unique<CsvSource>(schema, std::move(input), gbk);
  if (!csv->Open(problems)) {
    if (!csv->status().ok()) return csv->status();
    return Status::Of(StatusCode::kCsvEmpty, {});
  }
  *source = std::move(csv);
  return Status::Ok();
}

}  // namespace tbl
