/*
 * Turns export and import names into formats and encodings, and finds and names a table's fields
 * for column headers. Each parse sets its output and succeeds, or leaves the output alone and
 * fails naming the text it was given.
 */
#include "exchange/Formats.h"

#include <algorithm>
#include <cctype>

#include "tablefile/FileSteps.h"

namespace tbl {

Status ParseFormat(const std::string& name, Format* format) {
  // Names match exactly, so "CSV" fails here, though FormatOfPath takes it.
  if (name == "csv") {
    *format = Format::Csv;
  } else if (name == "json") {
    *format = Format::Json;
  } else {
    return Status::Of(StatusCode::kUnknownFormat, {name});
  }
  return Status::Ok();
}

std::optional<Format> FormatOfPath(const std::string& path) {
  std::string ext = ExtensionOf(path);
  // Lowercased first, so "Data.JSON" gives Json; the extension is compared with its dot.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".csv") return Format::Csv;
  if (ext == ".json") return Format::Json;
  return std::nullopt;
}

Status ParseEncoding(const std::string& name, Encoding* encoding) {
  if (name == "utf-8-bom") {
    *encoding = Encoding::Utf8Bom;
  } else if (name == "utf-8") {
    *encoding = Encoding::Utf8;
  } else if (name == "gbk") {
    *encoding = Encoding::Gbk;
  } else {
    return Status::Of(StatusCode::kUnknownEncoding, {name});
  }
  return Status::Ok();
}

std::optional<size_t> FindField(const TableSchema& schema, const std::string& name) {
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    const FieldSpec& field = schema.fields[f];
    // The first field in order wins, and an empty label never matches.
    if (field.control == name || (!field.label.empty() && field.label == name)) return f;
  }
  return std::nullopt;
}

std::vector<std::string> ColumnNames(const TableSchema& schema) {
  std::vector<std::string> names;
  for (const FieldSpec& field : schema.fields) {
    // The count includes the field itself, so more than one means a repeated label: two fields
    // labelled "Name" both take their control names.
    size_t sameLabel = std::count_if(schema.fields.begin(), schema.fields.end(),
                                     [&](const FieldSpec& f) { return f.label == field.label; });
    names.push_back(field.label.empty() || sameLabel > 1 ? field.control : field.label);
  }
  return names;
}

}  // namespace tbl
