// Piece memory on POSIX: large pieces are asked for in large pages where
// the system has them (Linux's transparent huge pages, taken only where a
// program asks for them on many machines).
#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "tablefile/PieceMemory.h"
#include "tablefile/RawFile.h"

namespace tbl {
namespace {

constexpr size_t kLargePage = size_t{2} << 20;

}  // namespace

void PieceMemoryDelete::operator()(uint8_t* bytes) const { std::free(bytes); }

PieceMemory AllocatePieceMemory(size_t bytes) {
  // Pieces under a large page are not worth one; aligned_alloc wants a
  // multiple of the alignment.
  const size_t alignment = bytes >= kLargePage ? kLargePage : RawFile::kUncachedBlock;
  const size_t length = (bytes + alignment - 1) / alignment * alignment;
  void* memory = std::aligned_alloc(alignment, length == 0 ? alignment : length);
  if (memory == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only a wish: where the system says no, the pages are small. The part
  // past the last whole large page stays in small pages, which a few bytes
  // of use do not fill with a large one.
  if (alignment == kLargePage)
    (void)madvise(memory, bytes / kLargePage * kLargePage, MADV_HUGEPAGE);
#endif
  return PieceMemory(static_cast<uint8_t*>(memory));
}

}  // namespace tbl
