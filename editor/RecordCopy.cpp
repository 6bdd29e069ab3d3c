/*
 * Builds the clipboard text of one record: a line of the schema fields' names, then a line of the
 * box texts from RecordToBoxes, each cell passed through AppendCell.
 */
#include "editor/RecordCopy.h"

#include <vector>

#include "editor/RecordBoxes.h"

namespace tbl {

namespace {

void AppendCell(const std::string& cell, std::string* out) {
  if (cell.find_first_of("\t\r\n\"") == std::string::npos) {
    *out += cell;
    return;
  }
  *out += '"';
  for (char c : cell) {
    // Example: a"b becomes "a""b", with each quote written twice inside the surrounding quotes.
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

void AppendLine(const std::vector<std::string>& cells, std::string* out) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) *out += '\t';
    AppendCell(cells[i], out);
  }
  *out += '\n';
}

}  // namespace

std::string RecordAsTabLines(const TableSchema& schema, const uint8_t* record) {
  std::vector<std::string> labels;
  labels.reserve(schema.fields.size());
  for (const FieldSpec& field : schema.fields) labels.push_back(field.name());
  std::string text;
  AppendLine(labels, &text);
  AppendLine(RecordToBoxes(schema, record), &text);
  return text;
}

}  // namespace tbl
