#include "editor/RowList.h"

#include <cstring>
#include <string>

#include "editor/RecordBoxes.h"
#include "editor/TextCodec.h"
#include "editor/TextField.h"
#include "tablefile/LittleEndian.h"

namespace tbl {
RowList::RowList(const TableSchema& schema) : second_(ColumnPlace(schema, 1)) {}

void RowList::Clear() {
  ids_.clear();
  numbers_.clear();
  texts_.clear();
  textEnds_.clear();
}

std::string_view RowList::RawTextOf(const uint8_t* record) const {
  return TextFieldBytes(record + second_.offset, second_.width);
}

void RowList::Append(const uint8_t* record) {
  ids_.push_back(LoadInt32(record));
  switch (second_.kind) {
    case FieldKind::Int32:
      numbers_.push_back(LoadInt32(record + second_.offset));
      break;
    case FieldKind::Int64:
      numbers_.push_back(LoadInt64(record + second_.offset));
      break;
    case FieldKind::Text:
      texts_.append(RawTextOf(record));
      textEnds_.push_back(texts_.size());
      break;
  }
}

void RowList::Replace(int64_t row, const uint8_t* record) {
  auto r = static_cast<size_t>(row);
  ids_[r] = LoadInt32(record);
  switch (second_.kind) {
    case FieldKind::Int32:
      numbers_[r] = LoadInt32(record + second_.offset);
      break;
    case FieldKind::Int64:
      numbers_[r] = LoadInt64(record + second_.offset);
      break;
    case FieldKind::Text: {
      uint64_t begin = r == 0 ? 0 : textEnds_[r - 1];
      std::string_view text = RawTextOf(record);
      int64_t delta =
          static_cast<int64_t>(text.size()) - static_cast<int64_t>(textEnds_[r] - begin);
      texts_.replace(begin, textEnds_[r] - begin, text);
      for (size_t i = r; i < textEnds_.size(); ++i) textEnds_[i] += delta;
      break;
    }
  }
}

void RowList::Remove(int64_t row) {
  auto r = static_cast<size_t>(row);
  ids_.erase(ids_.begin() + row);
  if (second_.kind != FieldKind::Text) {
    numbers_.erase(numbers_.begin() + row);
    return;
  }
  uint64_t begin = r == 0 ? 0 : textEnds_[r - 1];
  uint64_t length = textEnds_[r] - begin;
  texts_.erase(begin, length);
  textEnds_.erase(textEnds_.begin() + row);
  for (size_t i = r; i < textEnds_.size(); ++i) textEnds_[i] -= length;
}

std::string_view RowList::RawText(int64_t row) const {
  auto r = static_cast<size_t>(row);
  uint64_t begin = r == 0 ? 0 : textEnds_[r - 1];
  return std::string_view(texts_).substr(begin, textEnds_[r] - begin);
}

std::string RowList::Text(int64_t row, int column) const {
  if (column == 0) return std::to_string(ids_[static_cast<size_t>(row)]);
  if (second_.kind == FieldKind::Text) return DecodeGbk(RawText(row), LineMode::SingleLine);
  return std::to_string(numbers_[static_cast<size_t>(row)]);
}

}  // namespace tbl
