/*
 * Copies a range from one open file to another in pieces of at most 4 MiB through one reused
 * buffer, each piece read in full and then written, stopping at the first failure.
 */
#include "tablefile/RawFile.h"

#include <algorithm>
#include <vector>

namespace tbl {

Status CopyThroughBuffer(RawFile& source, uint64_t from, RawFile& target, uint64_t to,
                         uint64_t length) {
  constexpr uint64_t kPieceBytes = uint64_t{4} << 20;
  // The buffer is never larger than the copy itself, so a zero length allocates nothing and skips
  // the loop.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(length, kPieceBytes)));
  for (uint64_t done = 0; done < length;) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - done));
    size_t got = 0;
    if (Status read = source.ReadAt(from + done, buffer.data(), piece, &got); !read.ok()) {
      return read;
    }
    // A short read means the source ends before from + length.
    if (got != piece) return Status::Failure(StatusCode::kShortRead);
    if (Status written = target.WriteAt(to + done, buffer.data(), piece); !written.ok()) {
      return written;
    }
    done += piece;
  }
  return Status::Ok();
}

}  // namespace tbl
