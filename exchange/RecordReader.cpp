/*
 * Collects each record's ID and index block by block through a RecordReader, and sorts the list
 * only when the file's IDs did not already arrive in rising order.
 */
#include "exchange/RecordReader.h"

#include "exchange/TableDiff.h"

namespace tbl::versions {

Status ReadIds(RecordReader& reader, uint32_t recordSize, int64_t from,
               std::vector<IdEntry>* entries) {
  entries->clear();
  entries->reserve(static_cast<size_t>(reader.count() - from));
  bool sorted = true;
  for (int64_t first = from; first < reader.count();) {
    const uint8_t* block = nullptr;
    int64_t records = 0;
    if (Status s = reader.Block(first, &block, &records); !s.ok()) return s;
    for (int64_t k = 0; k < records; ++k) {
      int32_t id = RecordId(block + static_cast<size_t>(k) * recordSize, recordSize);
      // A single drop in ID, such as 5 read after 7, is enough to require the sort below.
      if (!entries->empty() && entries->back().id > id) sorted = false;
      entries->push_back({id, static_cast<uint32_t>(first + k)});
    }
    first += records;
  }
  if (!sorted) {
    std::sort(entries->begin(), entries->end(), [](const IdEntry& a, const IdEntry& b) {
      // Ties go by index, so records that share an ID keep their file order.
      return a.id != b.id ? a.id < b.id : a.index < b.index;
    });
  }
  return Status::Ok();
}

}  // namespace tbl::versions
