/*
 * Reads an import file front to back through one buffer: Refill slides unread and held bytes to
 * the front, doubles the buffer only when full, then reads on from fileOffset_, and Ensure repeats
 * Refill until enough bytes lie ahead. A text in memory is its own buffer, already ended.
 * consumed_ plus pos_ gives the input offset that Hold, MoveBack and At use.
 */
#include "exchange/InputBytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tbl {

Status InputBytes::OpenFile(Env* env, const std::string& path, std::unique_ptr<InputBytes>* input,
                            size_t bufferBytes) {
  std::unique_ptr<RawFile> file;
  if (Status opened = env->OpenFile(path, Access::ReadOnly, &file); !opened.ok()) return opened;
  std::unique_ptr<InputBytes> bytes(new InputBytes());
  bytes->file_ = std::move(file);
  // At least one byte, so doubling a full buffer always grows it.
  bytes->capacity_ = std::max<size_t>(bufferBytes, 1);
  bytes->buffer_ = AllocatePieceMemory(bytes->capacity_);
  bytes->data_ = bytes->Buffer();
  *input = std::move(bytes);
  return Status::Ok();
}

std::unique_ptr<InputBytes> InputBytes::OfText(std::string text) {
  std::unique_ptr<InputBytes> bytes(new InputBytes());
  bytes->text_ = std::move(text);
  bytes->data_ = bytes->text_.data();
  bytes->end_ = bytes->text_.size();
  bytes->fileEnded_ = true;
  return bytes;
}

bool InputBytes::Refill() {
  if (fileEnded_) return pos_ < end_;
  // Keep the bytes not read yet (and the ones held), at the front.
  const size_t keepFrom =
      hold_ == kNoHold ? pos_ : std::min(pos_, static_cast<size_t>(hold_ - consumed_));
  if (keepFrom > 0) {
    std::memmove(Buffer(), Buffer() + keepFrom, end_ - keepFrom);
    consumed_ += keepFrom;
    pos_ -= keepFrom;
    end_ -= keepFrom;
  }
  // Doubling happens only when nothing could be dropped, so a held piece longer than the buffer
  // still stays whole.
  if (end_ == capacity_) Reallocate(capacity_ * 2);
  data_ = Buffer();
  size_t got = 0;
  Status read = file_->ReadAt(fileOffset_, Buffer() + end_, capacity_ - end_, &got);
  if (!read.ok()) {
    status_ = read;
    fileEnded_ = true;
    return pos_ < end_;
  }
  if (got == 0) fileEnded_ = true;
  fileOffset_ += got;
  end_ += got;
  return pos_ < end_;
}

bool InputBytes::Ensure(size_t n) {
  while (end_ - pos_ < n) {
    size_t before = end_ - pos_;
    if (fileEnded_) return false;
    Refill();
    // Gives up once a refill both ended the file and added nothing; a refill that added bytes
    // loops on.
    if (end_ - pos_ == before && fileEnded_) return false;
  }
  return true;
}

void InputBytes::Rewind() {
  if (!file_) {
    pos_ = 0;
    return;
  }
  pos_ = 0;
  end_ = 0;
  consumed_ = 0;
  hold_ = kNoHold;
  fileOffset_ = 0;
  // A file whose reading failed stays at its end with the failure kept, instead of being read
  // again.
  fileEnded_ = !status_.ok();
  if (capacity_ > kBufferBytes) Reallocate(kBufferBytes);
  data_ = Buffer();
}

void InputBytes::Reallocate(size_t capacity) {
  PieceMemory memory = AllocatePieceMemory(capacity);
  std::memcpy(memory.get(), buffer_.get(), std::min(end_, capacity));
  buffer_ = std::move(memory);
  capacity_ = capacity;
}

Status RefuseWideText(InputBytes& input) {
  if (!input.Ensure(2)) return Status::Ok();
  const bool four = input.Ensure(4);
  const auto* b = reinterpret_cast<const unsigned char*>(input.Run());
  // Checked before UTF-16, since the little-endian UTF-32 mark begins with the little-endian
  // UTF-16 one.
  if (four && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
    return Status::Of(StatusCode::kWideText, {"UTF-32"});
  }
  if (four && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
    return Status::Of(StatusCode::kWideText, {"UTF-32"});
  }
  if ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)) {
    return Status::Of(StatusCode::kWideText, {"UTF-16"});
  }
  return Status::Ok();
}

}  // namespace tbl
