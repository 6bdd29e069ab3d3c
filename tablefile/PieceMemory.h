// Memory for the large buffers files are written from and read into, and
// output is gathered in: aligned to RawFile::kUncachedBlock, as uncached
// writes need, and where the platform allows, held in large memory pages.
// A buffer of a few megabytes in small pages costs a page fault and an
// address-translation entry per 4 KiB when it is first filled, and the
// system pins it page by page for each uncached write; large pages cost
// that once per 2 MiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tbl {

struct PieceMemoryDelete {
  void operator()(uint8_t* bytes) const;
};
using PieceMemory = std::unique_ptr<uint8_t[], PieceMemoryDelete>;

// `bytes` of memory, not zeroed; throws std::bad_alloc when there is none.
PieceMemory AllocatePieceMemory(size_t bytes);

}  // namespace tbl
