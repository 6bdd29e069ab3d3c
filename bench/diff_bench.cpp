// Times comparing two versions of a large PetBase table that differ in 1%
// of their records (changed, added and removed), against reading both files
// front to back, and prints the ratio (the comparison aims at no more than
// 3 times the reading) and how much memory the comparison took per record.
//
//   diff_bench [records=1000000] [folder=system temp folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editor/RecordBoxes.h"
#include "exchange/TableDiff.h"
#include "schemas/UnitPetBase.h"
#include "tablefile/LittleEndian.h"
#include "tablefile/TableWriter.h"
#include "words/Reasons.h"

namespace {

// A line of /proc/self/status in KiB (Linux), or -1.
long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  }
  return -1;
}

struct RemoveOnExit {
  std::vector<std::filesystem::path> paths;
  ~RemoveOnExit() {
    for (const auto& path : paths) {
      std::error_code error;
      std::filesystem::remove(path, error);
    }
  }
};

double Millis(const std::function<bool()>& step) {
  auto start = std::chrono::steady_clock::now();
  if (!step()) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Reads the file in large blocks and throws the bytes away, as copying it
// to nowhere would.
bool ReadThrough(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
  }
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  int64_t count = argc > 1 ? std::atoll(argv[1]) : 1000000;
  if (count < 100) {
    std::fprintf(stderr, "用法：%s [记录数=1000000] [文件夹]\n", argv[0]);
    return 2;
  }
  std::filesystem::path folder =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
  tbl::Env* env = tbl::Env::Default();
  const tbl::TableSchema& schema = tbl::PetBaseSchema();
  const uint32_t size = schema.recordSize;
  std::random_device random;
  const std::string tag = std::to_string(random());
  RemoveOnExit files{
      {folder / ("diff_bench-old-" + tag + ".tbl"), folder / ("diff_bench-new-" + tag + ".tbl")}};
  const std::string oldPath = files.paths[0].string();
  const std::string newPath = files.paths[1].string();

  // Record i: ID i, level i % 100, the rest a pattern. In the new file
  // every 200th record has a new level, every 400th (offset by 100) is
  // gone and every 400th gets a new record after it: 1% differ.
  auto make = [&](int64_t id, int32_t level, uint8_t* record) {
    for (uint32_t b = 8; b < size; ++b) record[b] = static_cast<uint8_t>(id * 7 + b);
    tbl::StoreLittleEndian(static_cast<uint64_t>(id), 4, record);
    tbl::StoreLittleEndian(static_cast<uint32_t>(level), 4, record + 4);
  };
  std::vector<int64_t> newIds;
  for (int64_t i = 0; i < count; ++i) {
    if (i % 400 == 100) continue;
    newIds.push_back(i);
    if (i % 400 == 300) newIds.push_back(count + i);
  }
  tbl::Status written =
      tbl::ReplaceTableFile(env, oldPath, size, count, [&](int64_t i, uint8_t* r) {
        make(i, static_cast<int32_t>(i % 100), r);
        return tbl::Status::Ok();
      });
  if (written.ok()) {
    written = tbl::ReplaceTableFile(
        env, newPath, size, static_cast<int64_t>(newIds.size()), [&](int64_t j, uint8_t* r) {
          int64_t id = newIds[static_cast<size_t>(j)];
          make(id, static_cast<int32_t>(id % 200 == 0 ? 1000 : id % 100), r);
          return tbl::Status::Ok();
        });
  }
  if (!written.ok()) {
    std::fprintf(stderr, "无法写入测试文件：%s\n", tbl::Describe(written).c_str());
    return 1;
  }
  newIds = {};
  std::printf("%lld 条 PetBase 记录 × %u 字节，两个文件\n", static_cast<long long>(count), size);

  auto readBoth = [&] { return ReadThrough(oldPath) && ReadThrough(newPath); };
  readBoth();  // both files in the cache, for both timings alike
  const long hwmBefore = StatusKiB("VmHWM:");
  tbl::TableDifferences d;
  // What the text report does: every changed field and the names of the
  // records, the added and changed ones as the comparison meets them.
  struct Decode : tbl::DiffVisitor {
    const tbl::TableSchema& schema;
    size_t fields = 0;
    size_t names = 0;
    explicit Decode(const tbl::TableSchema& s) : schema(s) {}
    tbl::Status Added(int64_t, const uint8_t* record) override {
      names += tbl::RecordName(schema, record).size();
      return tbl::Status::Ok();
    }
    tbl::Status Changed(const tbl::RecordPair&, const uint8_t* a, const uint8_t* b) override {
      names += tbl::RecordName(schema, a).size();
      fields += tbl::CompareRecords(schema, a, b).size();
      return tbl::Status::Ok();
    }
  };
  size_t fields = 0;
  auto compare = [&] {
    Decode decode(schema);
    tbl::Status s =
        tbl::DiffTableFiles(env, oldPath, newPath, size, tbl::DiffMatch::ById, &d, &decode);
    if (s.ok()) {
      s = tbl::VisitRecords(env, oldPath, size, d.removed, [&](int64_t, const uint8_t* record) {
        decode.names += tbl::RecordName(schema, record).size();
        return tbl::Status::Ok();
      });
    }
    if (!s.ok()) {
      std::fprintf(stderr, "比较失败：%s\n", tbl::Describe(s).c_str());
      return false;
    }
    fields = decode.fields;
    return true;
  };
  // Best of several rounds, the two taken in turn, so that other work on
  // the machine weighs on both alike.
  double best = 1e300;
  double read = 1e300;
  double matchOnly = 1e300;
  for (int round = 0; round < 7; ++round) {
    double took = Millis(compare);
    if (took < 0) return 1;
    best = std::min(best, took);
    read = std::min(read, Millis(readBoth));
    matchOnly = std::min(
        matchOnly, Millis([&] {
          return tbl::DiffTableFiles(env, oldPath, newPath, size, tbl::DiffMatch::ById, &d).ok();
        }));
  }
  const long hwmAfter = StatusKiB("VmHWM:");

  std::printf("新增 %zu 条，删除 %zu 条，修改 %zu 条（%zu 个字段）\n", d.added.size(),
              d.removed.size(), d.changed.size(), fields);
  std::printf("%10.1f ms  读完两个文件\n", read);
  std::printf("%10.1f ms  比较（含文字报告要解码的字段和名称）\n", best);
  std::printf("%10.1f ms  其中只找出不同的记录\n", matchOnly);
  std::printf("%10.2f 倍  比较 / 读完两个文件（目标 ≤ 3）\n", best / read);
  if (hwmBefore >= 0 && hwmAfter >= 0) {
    std::printf("%10.1f 字节  比较占用的内存峰值，每条旧记录（目标 ≤ 32）\n",
                static_cast<double>(hwmAfter - hwmBefore) * 1024.0 / static_cast<double>(count));
  }
  return 0;
}
