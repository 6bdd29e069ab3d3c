// Times the editor's find over a table file as the find bar runs it: the
// core search stepped a few thousand records at a time. For each query it
// prints, as "key value" pairs on one line, when the first match was known,
// when a screenful (40) was, when the whole table was scanned, and how
// many records matched; the medians of several runs.
//
//   search_bench TABLE.tbl [runs=5] [query ...]
//
// The table is taken by its file name (PetBase.tbl, NpcBase.tbl, ...). A
// query that starts with "*" searches every field (the "所有字段" box).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/EditSession.h"
#include "editor/RecordSearch.h"
#include "schemas/Catalogue.h"
#include "words/Reasons.h"

namespace {

// Records per step: what the find bar reads between looks at the clock.
constexpr int64_t kStep = 4096;
constexpr int64_t kScreenful = 40;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TABLE.tbl [runs=5] [query ...]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::vector<std::string> queries(argv + std::min(argc, 3), argv + argc);
  if (queries.empty()) queries = {"77", "500000", "*99999"};

  const tbl::TableSchema* schema = tbl::FindTable(std::filesystem::path(path).filename().string());
  if (schema == nullptr) {
    std::fprintf(stderr, "%s: not a known table's file name\n", path.c_str());
    return 2;
  }
  std::unique_ptr<tbl::EditSession> session;
  tbl::Status opened =
      tbl::EditSession::Open(tbl::Env::Default(), *schema, path, tbl::Access::ReadOnly, &session);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", tbl::Describe(opened).c_str());
    return 1;
  }
  const tbl::EditSession* reader = session.get();
  for (const std::string& query : queries) {
    const bool allFields = !query.empty() && query[0] == '*';
    const tbl::SearchQuery asked{allFields ? query.substr(1) : query, allFields};
    std::vector<double> first, screen, full;
    int64_t matches = 0;
    for (int run = 0; run <= runs; ++run) {  // run 0 warms the page cache
      const Clock::time_point start = Clock::now();
      tbl::RecordSearch search(*schema, asked, reader->rowCount(),
                               [reader](int64_t from, int64_t count, uint8_t* buffer) {
                                 return reader->ReadRecords(from, count, buffer);
                               });
      double firstMs = -1;
      double screenMs = -1;
      while (!search.done()) {
        if (tbl::Status stepped = search.Step(kStep); !stepped.ok()) {
          std::fprintf(stderr, "%s\n", tbl::Describe(stepped).c_str());
          return 1;
        }
        if (firstMs < 0 && search.size() > 0) firstMs = Ms(start);
        if (screenMs < 0 && search.size() >= kScreenful) screenMs = Ms(start);
      }
      const double fullMs = Ms(start);
      if (run == 0) continue;
      first.push_back(firstMs < 0 ? fullMs : firstMs);
      screen.push_back(screenMs < 0 ? fullMs : screenMs);
      full.push_back(fullMs);
      matches = search.size();
    }
    std::printf("query %s first_ms %.2f screen_ms %.2f full_ms %.2f matches %lld rows %lld\n",
                query.c_str(), Median(first), Median(screen), Median(full),
                static_cast<long long>(matches), static_cast<long long>(reader->rowCount()));
  }
  return 0;
}
