#include "exchange/Formats.h"

#include <algorithm>
#include <cctype>

#include "tablefile/FileSteps.h"

namespace tbl {

std::optional<Format> ParseFormat(const std::string& name) {
  if (name == "csv") return Format::Csv;
  if (name == "json") return Format::Json;
  return std::nullopt;
}

std::optional<Format> FormatOfPath(const std::string& path) {
  std::string ext = ExtensionOf(path);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".csv") return Format::Csv;
  if (ext == ".json") return Format::Json;
  return std::nullopt;
}

std::optional<Encoding> ParseEncoding(const std::string& name) {
  if (name == "utf-8-bom") return Encoding::Utf8Bom;
  if (name == "utf-8") return Encoding::Utf8;
  if (name == "gbk") return Encoding::Gbk;
  return std::nullopt;
}

std::optional<size_t> FindField(const TableSchema& schema, const std::string& name) {
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    const FieldSpec& field = schema.fields[f];
    if (field.control == name || (!field.label.empty() && field.label == name)) return f;
  }
  return std::nullopt;
}

std::vector<std::string> ColumnNames(const TableSchema& schema) {
  std::vector<std::string> names;
  for (const FieldSpec& field : schema.fields) {
    size_t sameLabel = std::count_if(schema.fields.begin(), schema.fields.end(),
                                     [&](const FieldSpec& f) { return f.label == field.label; });
    names.push_back(field.label.empty() || sameLabel > 1 ? field.control : field.label);
  }
  return names;
}

}  // namespace tbl
