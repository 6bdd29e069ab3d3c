// Puts a record in front of record 0 of a table, as undoing the delete of
// record 0 does: every record moves up by one through the rollback journal.
// The kill campaign (kill-campaign.sh) kills it at random moments.
//
//   insert_first TABLE RECORD_SIZE
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tablefile/TableFile.h"
#include "words/Reasons.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TABLE RECORD_SIZE\n", argv[0]);
    return 2;
  }
  const auto recordSize = static_cast<uint32_t>(std::atol(argv[2]));
  std::unique_ptr<tbl::TableFile> table;
  tbl::Status done = tbl::TableFile::Open(tbl::Env::Default(), argv[1], recordSize,
                                          tbl::Access::ReadWrite, &table);
  int64_t count = 0;
  if (done.ok()) done = table->CountRecords(&count);
  std::vector<uint8_t> record(recordSize, 0xA5);
  if (done.ok()) done = table->InsertRecord(0, count, record.data());
  if (done.ok()) done = table->Close();
  if (!done.ok()) {
    std::fprintf(stderr, "%s\n", tbl::Describe(done).c_str());
    return 1;
  }
  return 0;
}
