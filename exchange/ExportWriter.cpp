#include "exchange/ExportWriter.h"

#include <nlohmann/json.hpp>

#include "editor/RecordBoxes.h"
#include "editor/TextCodec.h"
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
  for (size_t f = 0; f < columns_.size(); ++f) {
    if (f > 0) out->Append(',');
    if (TextBlock::PutsNumber(columns_[f].place.kind)) {
      // A number never needs quotes.
      out->Commit(TextBlock::PutNumber(out->Room(24), columns_[f].place, record));
    } else if (encoding_ == Encoding::Gbk) {
      out->AppendCsvFieldGbk(columns_[f].place, record);
    } else {
      out->AppendCsvField(columns_[f].place, record, columns_[f].mode);
    }
  }
  out->Append("\r\n");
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
    return Status::Invalid("记录 " + std::to_string(index) + " 无法写成 JSON：" + e.what());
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
