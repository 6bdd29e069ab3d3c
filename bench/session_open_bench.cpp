// Times what an operator waits for on a huge table: opening an NpcBase file
// in the editing session (the rows counted from the file's length), showing
// the rows a view asks for, and add, save and delete. Prints the figures and
// the memory the rows take.
//
//   session_open_bench [records=50000] [folder=system temp folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditSession.h"
#include "editor/RecordBoxes.h"
#include "schemas/UnitNpcBase.h"
#include "tablefile/TableWriter.h"
#include "words/Reasons.h"

namespace {

// Resident memory of this process in KiB (Linux), or -1.
long ResidentKiB() {
  // Reads the kernel's per-process status file line by line, where the VmRSS line gives resident
  // memory in kB.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // rfind from position 0 tests only the prefix, and strtol skips the blanks after the six
    // characters of "VmRSS:" and stops at " kB". If the file cannot be opened or has no such line,
    // the loop ends and -1 is returned.
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Wall time of `step` on the steady clock, which never jumps back when the system clock is set.
double TimeMs(const std::function<void()>& step) {
  auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  // atoll gives 0 for text that is not a number, so the check below rejects it along with zero and
  // negatives.
  long long records = argc > 1 ? std::atoll(argv[1]) : 50000;
  if (records <= 0) {
    std::fprintf(stderr, "用法：%s [记录数=50000] [文件夹]\n", argv[0]);
    return 2;
  }
  std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
  std::string path = (folder / "session_open_bench_NpcBase.tbl").string();
  const tbl::TableSchema& schema = tbl::NpcBaseSchema();

  // One text box per schema field. Only boxes 0 and 1 are set for each record, and every other box
  // stays empty in all records.
  std::vector<std::string> boxes(schema.fields.size());
  tbl::Status written;
  double writeMs = TimeMs([&] {
    written = tbl::ReplaceTableFile(tbl::Env::Default(), path, schema.recordSize, records,
                                    [&](int64_t index, uint8_t* record) {
                                      // Box 0 holds IDs 1 to `records` and box 1 a name built from
                                      // the index. BoxesToRecord turns the boxes into the record's
                                      // bytes, and a failing status from it stops the write.
                                      boxes[0] = std::to_string(index + 1);
                                      boxes[1] = "怪物" + std::to_string(index);
                                      return tbl::BoxesToRecord(schema, boxes, record);
                                    });
  });
  if (!written.ok()) {
    std::fprintf(stderr, "写入失败：%s\n", Describe(written).c_str());
    return 1;
  }
  // Four bytes are added to the records' size, so 1000 records of 100 bytes print as (4 + 100000)
  // / 1e6 = 0.1 MB.
  std::printf("%10.1f ms  写入 %lld 条记录（%.1f MB）\n", writeMs, records,
              (4.0 + static_cast<double>(records) * schema.recordSize) / 1e6);

  // Resident memory before the open. The difference printed after it is taken as what the row list
  // costs. If /proc cannot be read, both readings are -1 and the difference is 0.
  long before = ResidentKiB();
  std::unique_ptr<tbl::EditSession> session;
  tbl::Status opened;
  double openMs = TimeMs([&] {
    opened =
        tbl::EditSession::Open(tbl::Env::Default(), schema, path, tbl::Access::ReadWrite, &session);
  });
  int status = 0;
  if (!opened.ok()) {
    std::fprintf(stderr, "打开失败：%s\n", Describe(opened).c_str());
    status = 1;
  } else {
    std::printf("%10.1f ms  打开，共 %lld 行（行列表约 %ld KiB）\n", openMs,
                static_cast<long long>(session->rowCount()), ResidentKiB() - before);
    size_t shown = 0;
    double viewMs = TimeMs([&] {
      // Forty rows from the middle. The inner bound skips rows past the end, so with 50 rows the
      // loop asks for 25 to 64 and reads only 25 to 49.
      for (int64_t row = session->rowCount() / 2; row < session->rowCount() / 2 + 40; ++row) {
        // The text lengths are summed and printed, so every fetched row is used.
        if (row < session->rowCount()) shown += session->rows().Text(row, 1).size();
      }
    });
    std::printf("%10.3f ms  显示一屏（40 行，%zu 字节）\n", viewMs, shown);
    // Add, then save and delete row 0 (selected since opening).
    const struct {
      const char* label;
      std::function<tbl::Outcome()> run;
    } edits[] = {
        {"增加", [&] { return session->Add(); }},
        {"保存第 0 行", [&] { return session->Save(); }},
        {"删除第 0 行", [&] { return session->Delete(); }},
    };
    // Add, save and delete run in that order. The first failure stops the rest, but the session is
    // still closed below.
    for (const auto& edit : edits) {
      tbl::Outcome outcome;
      double ms = TimeMs([&] { outcome = edit.run(); });
      if (!outcome.status.ok()) {
        std::fprintf(stderr, "%s：%s\n", edit.label, tbl::Describe(outcome.status).c_str());
        status = 1;
        break;
      }
      std::printf("%10.1f ms  %s\n", ms, edit.label);
    }
    if (tbl::Status closed = session->Close(); !closed.ok()) {
      std::fprintf(stderr, "关闭失败：%s\n", Describe(closed).c_str());
      status = 1;
    }
  }
  std::error_code ignored;
  // The file is removed after success and after failure alike. The error_code overload does not
  // throw, and its error is ignored.
  std::filesystem::remove(path, ignored);
  return status;
}
