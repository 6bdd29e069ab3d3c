// The bytes of an import file, read front to back through a bounded buffer
// so that an input of any size needs only that buffer in memory. A file is
// read through an Env; a text held in memory (the fuzzers, tests) reads the
// same way. Rewind starts again from the first byte, for a second pass.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "tablefile/Env.h"
#include "tablefile/PieceMemory.h"
#include "tablefile/RawFile.h"
#include "tablefile/Status.h"

namespace tbl {

class InputBytes {
 public:
  // Large enough that the system calls cost nothing next to the parsing,
  // and one large memory page where the system has them.
  static constexpr size_t kBufferBytes = size_t{2} << 20;

  // Opens the regular file at `path` for reading, `bufferBytes` at a time
  // (the tests choose a few bytes, so that reading crosses the buffer's
  // edge everywhere).
  static Status OpenFile(Env* env, const std::string& path, std::unique_ptr<InputBytes>* input,
                         size_t bufferBytes = kBufferBytes);
  // The bytes of `text`.
  static std::unique_ptr<InputBytes> OfText(std::string text);

  // The byte at the read position; only when !AtEnd().
  char Current() const { return data_[pos_]; }
  // Moves past the current byte.
  void Advance() { ++pos_; }
  // True when every byte has been read (or reading failed: see status()).
  bool AtEnd() { return pos_ == end_ && !Refill(); }

  // The bytes from the read position that are in the buffer now (at least
  // one unless AtEnd()), and moving past `n` of them.
  const char* Run() const { return data_ + pos_; }
  size_t RunLength() const { return end_ - pos_; }
  void Skip(size_t n) { pos_ += n; }

  // Makes at least `n` bytes from the read position lie in the buffer,
  // keeping them; false when the input ends first.
  bool Ensure(size_t n);

  // How many bytes lie before the read position.
  uint64_t Offset() const { return consumed_ + pos_; }

  // Keeps the bytes from `offset` (at most Offset()) on in the buffer while
  // reading goes on, growing it as needed, until the next Hold or Release:
  // so that a reader may point into a piece it has read. The bytes may
  // move; At finds them.
  void Hold(uint64_t offset) { hold_ = offset; }
  void Release() { hold_ = kNoHold; }
  // Moves the read position back to `offset`, which lies between the byte
  // last held and the read position.
  void MoveBack(uint64_t offset) { pos_ = static_cast<size_t>(offset - consumed_); }
  // The byte at `offset`, which lies between the one last held and the
  // read position.
  const char* At(uint64_t offset) const { return data_ + static_cast<size_t>(offset - consumed_); }

  // Starts again from the first byte.
  void Rewind();

  // Success, or why reading the file failed (reading then stops as if at
  // the end).
  const Status& status() const { return status_; }

 private:
  InputBytes() = default;
  bool Refill();
  char* Buffer() { return reinterpret_cast<char*>(buffer_.get()); }
  // A file's buffer of `capacity` bytes, with the first end_ bytes kept
  // (as many as fit).
  void Reallocate(size_t capacity);

  std::unique_ptr<RawFile> file_;  // null for a text in memory
  std::string text_;               // the whole text, for a text in memory
  PieceMemory buffer_;             // a file's buffer
  size_t capacity_ = 0;            // its size
  const char* data_ = nullptr;
  size_t pos_ = 0;
  size_t end_ = 0;
  uint64_t consumed_ = 0;  // bytes of the input before data_[0]
  static constexpr uint64_t kNoHold = ~uint64_t{0};
  uint64_t hold_ = kNoHold;  // the first byte a refill keeps, if any is held
  uint64_t fileOffset_ = 0;
  bool fileEnded_ = false;
  Status status_;
};

// Refuses input that starts with a UTF-16 or UTF-32 byte order mark (a
// spreadsheet's "Unicode text"), which no import reads: named, instead of
// showing its NUL bytes as column names.
Status RefuseWideText(InputBytes& input);

}  // namespace tbl
