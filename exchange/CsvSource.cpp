// The CSV side of ImportSource.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/MemoText.h"
#include "editor/RecordBoxes.h"
#include "editor/TextCodec.h"
#include "editor/Utf8.h"
#include "exchange/CsvFormat.h"
#include "exchange/Formats.h"
#include "exchange/ImportSource.h"
#include "tablefile/Reasons.h"

namespace tbl {
namespace {

constexpr size_t kNoField = static_cast<size_t>(-1);

std::string RowName(int64_t row) { return "第 " + std::to_string(row) + " 行"; }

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
      problems->push_back({Where(), "", Describe(malformed)});
      return true;
    }
    if (cells_.size() != fieldOfColumn_.size()) {
      problems->push_back({Where(), "",
                           "这一行有 " + std::to_string(cells_.size()) + " 个单元格，标题行有 " +
                               std::to_string(fieldOfColumn_.size()) + " 个"});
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

  std::string Where() const override { return RowName(reader_->row()); }
  std::string ColumnOf(size_t field) const override { return columnOfField_[field]; }

 private:
  bool ReadHeader(std::vector<ImportProblem>* problems) {
    std::vector<std::string> cells;
    Status malformed;
    if (!reader_->Next(&cells, &malformed)) return false;
    if (!malformed.ok()) problems->push_back({RowName(1), "", Describe(malformed)});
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
          problems->push_back({RowName(1), name, "表 " + schema_.name + " 没有这个字段"});
        }
      } else if (!columnOfField_[*field].empty()) {
        problems->push_back({RowName(1), name,
                             "与列“" + columnOfField_[*field] + "”是同一个字段“" +
                                 schema_.fields[*field].name() + "”"});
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
      problems->push_back(
          {RowName(1), "", "标题行不是 UTF-8 文本；GBK 编码的文件请加 --encoding gbk"});
    }
    return true;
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
};

}  // namespace

Status OpenCsvSource(const TableSchema& schema, std::unique_ptr<InputBytes> input, bool gbk,
                     std::vector<ImportProblem>* problems, std::unique_ptr<ImportSource>* source) {
  auto csv = std::make_unique<CsvSource>(schema, std::move(input), gbk);
  if (!csv->Open(problems)) {
    if (!csv->status().ok()) return csv->status();
    return Status::Invalid("CSV 文件是空的：没有标题行");
  }
  *source = std::move(csv);
  return Status::Ok();
}

}  // namespace tbl
