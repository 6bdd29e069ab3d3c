// Fills four bytes of every record of a table in one change, as a fill of a
// column in the grid writes it: one journalled change of many small ranges
// in place. The kill campaign (kill-campaign.sh) kills it at random moments.
//
//   fill_column TABLE RECORD_SIZE OFFSET
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tablefile/TableFile.h"
#include "tablefile/TableLayout.h"
#include "words/Reasons.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s TABLE RECORD_SIZE OFFSET\n", argv[0]);
    return 2;
  }
  const auto recordSize = static_cast<uint32_t>(std::atol(argv[2]));
  const auto offset = static_cast<uint64_t>(std::atol(argv[3]));
  std::unique_ptr<tbl::TableFile> table;
  tbl::Status done = tbl::TableFile::Open(tbl::Env::Default(), argv[1], recordSize,
                                          tbl::Access::ReadWrite, &table);
  int64_t count = 0;
  if (done.ok()) done = table->CountRecords(&count);
  tbl::ByteRanges ranges;
  const tbl::TableLayout layout(recordSize);
  for (int64_t i = 0; i < count; ++i) ranges.Add(layout.RecordOffset(i) + offset, 4);
  const std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4, 0x5A);
  if (done.ok()) done = table->OverwriteRanges(ranges, bytes.data());
  if (done.ok()) done = table->Close();
  if (!done.ok()) {
    std::fprintf(stderr, "%s\n", tbl::Describe(done).c_str());
    return 1;
  }
  return 0;
}
