#include "editor/RowList.h"

#include <cstring>
#include <string>

#include "editor/RecordBoxes.h"
#include "editor/TextCodec.h"
#include "editor/TextField.h"

namespace tbl {

RowList::RowList(const TableSchema& schema) {
  for (int c = 0; c < 2; ++c) columns_[static_cast<size_t>(c)].place = ColumnPlace(schema, c);
}

void RowList::Clear() {
  for (Column& column : columns_) {
    column.bytes.clear();
    column.ends.clear();
  }
  size_ = 0;
}

void RowList::Append(const uint8_t* record) {
  for (Column& column : columns_) column.Append(record);
  ++size_;
}

void RowList::Replace(int64_t row, const uint8_t* record) {
  for (Column& column : columns_) column.Replace(static_cast<size_t>(row), record);
}

void RowList::Remove(int64_t row) {
  for (Column& column : columns_) column.Remove(static_cast<size_t>(row));
  --size_;
}

std::string RowList::Text(int64_t row, int column) const {
  const Column& c = columns_[static_cast<size_t>(column)];
  std::string_view raw = c.Row(static_cast<size_t>(row));
  if (c.text()) return DecodeGbk(raw, LineMode::SingleLine);
  FieldPlace at{0, c.place.width, c.place.kind};
  return DisplayField(at, reinterpret_cast<const uint8_t*>(raw.data()), LineMode::SingleLine);
}

std::string_view RowList::Column::Of(const uint8_t* record) const {
  const char* start = reinterpret_cast<const char*>(record + place.offset);
  if (!text()) return std::string_view(start, place.width);
  return TextFieldBytes(record + place.offset, place.width);
}

std::string_view RowList::Column::Row(size_t row) const {
  if (!text()) return std::string_view(bytes).substr(row * place.width, place.width);
  uint64_t begin = row == 0 ? 0 : ends[row - 1];
  return std::string_view(bytes).substr(begin, ends[row] - begin);
}

void RowList::Column::Append(const uint8_t* record) {
  bytes.append(Of(record));
  if (text()) ends.push_back(bytes.size());
}

void RowList::Column::Replace(size_t row, const uint8_t* record) {
  std::string_view value = Of(record);
  if (!text()) {
    bytes.replace(row * place.width, place.width, value);
    return;
  }
  uint64_t begin = row == 0 ? 0 : ends[row - 1];
  int64_t delta = static_cast<int64_t>(value.size()) - static_cast<int64_t>(ends[row] - begin);
  bytes.replace(begin, ends[row] - begin, value);
  for (size_t i = row; i < ends.size(); ++i) ends[i] += delta;
}

void RowList::Column::Remove(size_t row) {
  if (!text()) {
    bytes.erase(row * place.width, place.width);
    return;
  }
  uint64_t begin = row == 0 ? 0 : ends[row - 1];
  uint64_t length = ends[row] - begin;
  bytes.erase(begin, length);
  ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(row));
  for (size_t i = row; i < ends.size(); ++i) ends[i] -= length;
}

}  // namespace tbl
