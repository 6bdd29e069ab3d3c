// The file formats and text encodings of export and import, and how their
// columns name the fields of a table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "schemas/TableSchema.h"
#include "tablefile/Status.h"

namespace tbl {

enum class Format { Csv, Json };
enum class Encoding { Utf8Bom, Utf8, Gbk };

// "csv" or "json"; fails with kUnknownFormat for anything else.
Status ParseFormat(const std::string& name, Format* format);
// The format that `path`'s extension names (.csv, .json, any case); absent
// for any other extension or none.
std::optional<Format> FormatOfPath(const std::string& path);
// "utf-8-bom", "utf-8" or "gbk"; fails with kUnknownEncoding for anything
// else.
Status ParseEncoding(const std::string& name, Encoding* encoding);

// The field whose control name ("Edit3") or label ("名称") is `name`, exactly.
std::optional<size_t> FindField(const TableSchema& schema, const std::string& name);

// The name of each field's column (CSV header cell, JSON key): its label,
// or its control name when the label is empty or another field has it too.
std::vector<std::string> ColumnNames(const TableSchema& schema);

inline constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

}  // namespace tbl
