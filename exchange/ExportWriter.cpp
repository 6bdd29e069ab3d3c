#include "exchange/ExportWriter.h"

#include <cstring>
#include <nlohmann/json.hpp>

#include "editor/RecordBoxes.h"
#include "editor/TextCodec.h"
#include "editor/TextField.h"
#include "exchange/CsvFormat.h"
#include "exchange/JsonStream.h"

namespace tbl {

ExportWriter::ExportWriter(const TableSchema& schema, Format format, Encoding encoding)
    : schema_(schema), names_(ColumnNames(schema)), format_(format), encoding_(encoding) {
  for (size_t f = 0; f < names_.size(); ++f) {
    keys_.push_back((f == 0 ? "{" : ",") + JsonString(names_[f]) + ":");
  }
  for (const FieldSpec& field : schema.fields) {
    columns_.push_back({{field.offset, field.width, field.kind}, BoxLineMode(field)});
  }
  for (const Column& column : columns_) {
    CsvCell cell = CsvCell::Other;
    size_t bound = 0;  // a cell of kind Other asks the block for its own room
    switch (column.place.kind) {
      case FieldKind::Int32:
        cell = CsvCell::Int32, bound = 11;
        break;
      case FieldKind::Int64:
        cell = CsvCell::Int64, bound = 20;
        break;
      case FieldKind::Text:
        // Decoded, each byte takes at most 3; quoted, each of those at most 2, and 2 quotes.
        cell = encoding_ == Encoding::Gbk ? CsvCell::TextGbk : CsvCell::Text;
        bound = (cell == CsvCell::Text ? 6 : 2) * size_t{column.place.width} + 2;
        break;
      default:
        break;
    }
    csvColumns_.push_back({column.place, column.mode, cell});
    csvBound_ += bound + 1;  // and its comma
  }
}

void ExportWriter::CsvRecord(const uint8_t* record, TextBlock* out) const {
  if (csvColumns_.empty()) return out->Append("\r\n");
  // Cell by cell at a pointer into room for the whole row, each followed by
  // a comma; the last comma becomes the line end.
  char* at = out->Room(csvBound_);
  for (const CsvColumn& column : csvColumns_) {
    switch (column.cell) {
      case CsvCell::Int32:
      case CsvCell::Int64:
        // A number never needs quotes.
        at = TextBlock::PutNumber(at, column.place, record);
        break;
      case CsvCell::Text: {
        std::string_view bytes = TextFieldBytes(record + column.place.offset, column.place.width);
        char* const start = at;
        bool quote = false;
        at = DecodeGbkTo(bytes, column.mode, at, &TextBlock::CsvQuoted(), &quote);
        if (quote) at = TextBlock::QuoteCsvInPlace(start, at);
        break;
      }
      case CsvCell::TextGbk: {
        // Decoding and encoding again gives back the field's bytes, and no
        // byte inside a code page 936 character is a comma, quote, CR or LF.
        std::string_view bytes = TextFieldBytes(record + column.place.offset, column.place.width);
        std::memcpy(at, bytes.data(), bytes.size());
        char* const start = at;
        at += bytes.size();
        for (char c : bytes) {
          if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            at = TextBlock::QuoteCsvInPlace(start, at);
            break;
          }
        }
        break;
      }
      case CsvCell::Other:
        out->Commit(at);
        out->AppendCsvField(column.place, record, column.mode);
        at = out->Room(csvBound_);
        break;
    }
    *at++ = ',';
  }
  at[-1] = '\r';
  *at++ = '\n';
  out->Commit(at);
}

void ExportWriter::Record(int64_t index, const uint8_t* record, TextBlock* out) const {
  if (format_ == Format::Json) {
    out->Append(JsonItemStart(index));
    for (size_t f = 0; f < columns_.size(); ++f) {
      out->Append(keys_[f]);
      out->AppendJsonField(columns_[f].place, record, columns_[f].mode);
    }
    out->Append(columns_.empty() ? "{}" : "}");
    return;
  }
  CsvRecord(record, out);
}

Status ExportWriter::Head(std::string* bytes) const {
  if (format_ == Format::Json) {
    *bytes = JsonListHead(schema_.name, "records");
    return Status::Ok();
  }
  if (encoding_ == Encoding::Utf8Bom) *bytes = kUtf8Bom;
  return CsvLine(names_, bytes);
}

Status ExportWriter::Record(int64_t index, const std::vector<std::string>& boxes,
                            std::string* bytes) const {
  if (format_ == Format::Csv) return CsvLine(boxes, bytes);
  // One object keyed by column name in field order, written key by key:
  // the same bytes as dumping an ordered object, without building one.
  *bytes = JsonItemStart(index);
  try {
    for (size_t f = 0; f < boxes.size(); ++f) *bytes += keys_[f] + JsonString(boxes[f]);
  } catch (const nlohmann::json::exception& e) {
    return Status::Of(StatusCode::kRecordNotJson, {std::to_string(index), e.what()});
  }
  *bytes += boxes.empty() ? "{}" : "}";
  return Status::Ok();
}

std::string ExportWriter::Tail(int64_t count) const {
  if (format_ == Format::Csv) return {};
  return std::string(JsonListEnd(count)) + kJsonDocumentEnd;
}

Status ExportWriter::CsvLine(const std::vector<std::string>& texts, std::string* bytes) const {
  std::string line;
  if (encoding_ != Encoding::Gbk) {
    AppendCsvRow(texts, &line);
  } else {
    std::vector<std::string> cells(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      if (Status s = EncodeGbk(texts[i], &cells[i]); !s.ok()) return s;
    }
    AppendCsvRow(cells, &line);
  }
  bytes->append(line);
  return Status::Ok();
}

}  // namespace tbl
