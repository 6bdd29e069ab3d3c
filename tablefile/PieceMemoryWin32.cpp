// Piece memory on Windows: aligned memory in ordinary pages. Large pages
// there need a privilege that operators' accounts do not hold.
#include <new>

#include "tablefile/PieceMemory.h"
#include "tablefile/RawFile.h"

namespace tbl {

void PieceMemoryDelete::operator()(uint8_t* bytes) const {
  ::operator delete[](bytes, std::align_val_t{RawFile::kUncachedBlock});
}

PieceMemory AllocatePieceMemory(size_t bytes) {
  return PieceMemory(new (std::align_val_t{RawFile::kUncachedBlock}) uint8_t[bytes]);
}

}  // namespace tbl
