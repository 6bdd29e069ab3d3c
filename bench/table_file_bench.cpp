// Times the table file operations on a large temporary table: writing it,
// listing it, appending, overwriting and deleting the first record.
//
//   table_file_bench [megabytes=300] [record-size=7404] [folder=system temp folder]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tablefile/TableFile.h"
#include "tablefile/TableWriter.h"
#include "words/Reasons.h"

namespace {

// Removes the table file when the benchmark ends, however it ends.
struct RemoveOnExit {
  std::filesystem::path path;
  // The error_code overload of remove does not throw, so a failure while the stack unwinds only
  // prints a line. A file that was never created makes remove return false without an error.
  ~RemoveOnExit() {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error)
      std::fprintf(stderr, "无法删除 %s：%s\n", path.string().c_str(), error.message().c_str());
  }
};

// Runs `step`, prints its time, and tells whether it worked.
bool Timed(const char* label, const std::function<tbl::Status()>& step) {
  auto start = std::chrono::steady_clock::now();
  // Only `step` is inside the timing. Printing the failure is outside it.
  tbl::Status status = step();
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (!status.ok()) {
    std::fprintf(stderr, "%s失败：%s\n", label, Describe(status).c_str());
    return false;
  }
  std::printf("%10.1f ms  %s\n", took.count(), label);
  return true;
}

// Rejects empty text, trailing non-digits and zero: "12x", "" and "0" all fail, and *value is left
// as it was.
bool ParsePositive(const char* text, uint64_t* value) {
  char* end = nullptr;
  unsigned long long parsed = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || parsed == 0) return false;
  *value = parsed;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t megabytes = 300;
  uint64_t recordSize = 7404;
  if ((argc > 1 && !ParsePositive(argv[1], &megabytes)) ||
      (argc > 2 && (!ParsePositive(argv[2], &recordSize) || recordSize > UINT32_MAX))) {
    std::fprintf(stderr, "用法：%s [兆字节=300] [记录大小=7404] [文件夹]\n", argv[0]);
    return 2;
  }
  std::filesystem::path folder =
      argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::temp_directory_path();
  const auto r = static_cast<uint32_t>(recordSize);
  // The megabytes are turned into bytes and divided by the record size. For example, 300 × 1000000
  // / 7404 = 40518 records. The count is capped one below kMaxRecords, so the append further down
  // still has room.
  const int64_t count = static_cast<int64_t>(
      std::min<uint64_t>(megabytes * 1000000 / recordSize, tbl::TableFile::kMaxRecords - 1));

  std::random_device random;
  // A random number in the name keeps two runs in one folder apart. Because `table` is declared
  // before `file`, it is destroyed after it, so the file is closed before it is removed.
  RemoveOnExit table{folder / ("table_file_bench-" + std::to_string(random()) + ".tbl")};
  const std::string path = table.path.string();
  std::printf("%lld 条记录 × %u 字节 = %.1f MB：%s\n", static_cast<long long>(count), r,
              (4.0 + static_cast<double>(count) * r) / 1e6, path.c_str());

  bool ok = Timed("写入", [&] {
    return tbl::ReplaceTableFile(tbl::Env::Default(), path, r, count,
                                 [r](int64_t index, uint8_t* record) {
                                   // Only the first bytes of each record are set, to its index. A
                                   // record shorter than 8 bytes gets only as many bytes as it
                                   // has.
                                   std::memcpy(record, &index, std::min<size_t>(sizeof index, r));
                                   return tbl::Status::Ok();
                                 });
  });
  std::unique_ptr<tbl::TableFile> file;
  // `ok &&` skips every later step once one fails, so `file` is never used when the write or the
  // open failed.
  ok = ok && Timed("打开", [&] {
         return tbl::TableFile::Open(tbl::Env::Default(), path, r, tbl::Access::ReadWrite, &file);
       });

  int64_t listed = 0;
  uint64_t checksum = 0;
  ok = ok && Timed("列出", [&] {
         // Adding each record's first byte makes the listing touch every record. `listed` receives
         // the number of records.
         return file->ListRecords([&](int64_t, const uint8_t* record) { checksum += record[0]; },
                                  &listed);
       });
  std::vector<uint8_t> record(r, 0x42);
  // Appends at position `listed`, after the last record. The delete then passes listed + 1 as the
  // count, which includes the appended record.
  ok = ok && Timed("增加", [&] { return file->AppendRecord(listed, record.data()); });
  ok = ok && Timed("覆盖第一条", [&] { return file->OverwriteRecord(0, record.data()); });
  ok = ok && Timed("删除第一条", [&] { return file->DeleteRecord(0, listed + 1); });
  ok = ok && Timed("关闭", [&] { return file->Close(); });
  std::printf("（校验和 %llu）\n", static_cast<unsigned long long>(checksum));
  return ok ? 0 : 1;
}
