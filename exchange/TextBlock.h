// A large output buffer that the tools write their text into field by
// field: numbers with std::to_chars and code page 936 text decoded through
// the codec's tables straight into the buffer, quoted or escaped for CSV or
// JSON as it goes, so that no string is built per cell. The caller hands
// the buffer on in big blocks (see full()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "editor/FieldConversion.h"
#include "editor/TextCodec.h"

namespace tbl {

class TextBlock {
 public:
  // The size at which full() says to hand the bytes on.
  static constexpr size_t kBlockBytes = size_t{1} << 20;

  TextBlock();

  std::string_view view() const { return {data_.get(), size_}; }
  bool full() const { return size_ >= kBlockBytes; }
  void Clear() { size_ = 0; }

  void Append(std::string_view bytes);
  void Append(char c) { *Room(1) = c, ++size_; }
  // Decimal, as std::to_string writes it.
  void AppendNumber(int64_t value);

  // The box text of the field at `place` in `record` (as DisplayField), as it is.
  void AppendField(const FieldPlace& place, const uint8_t* record, LineMode mode);
  // The same as a JSON string, escaped as the JSON library writes it
  // (UTF-8 kept, only '"', '\' and control characters escaped).
  void AppendJsonField(const FieldPlace& place, const uint8_t* record, LineMode mode);
  // The same as a CSV cell: in double quotes, quotes doubled, when it holds
  // a comma, a quote, CR or LF.
  void AppendCsvField(const FieldPlace& place, const uint8_t* record, LineMode mode);
  // The same as a CSV cell in code page 936: the field's own bytes.
  void AppendCsvFieldGbk(const FieldPlace& place, const uint8_t* record);
  // UTF-8 text as a JSON string.
  void AppendJsonString(std::string_view utf8);

 private:
  // Makes room for `n` more bytes and returns where they go.
  char* Room(size_t n);
  void AppendNumberField(const FieldPlace& place, const uint8_t* record);
  // Rewrites the bytes from `start` to the end as a JSON string's inside or a quoted CSV cell.
  void EscapeJsonFrom(size_t start);
  void QuoteCsvFrom(size_t start);

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace tbl
