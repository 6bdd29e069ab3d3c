// Whether an import source that builds records itself (NextBuilt) gives
// what reading their boxes (Next) and building each from them gives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ImportCheck.h"
#include "exchange/ImportSource.h"
#include "words/Reasons.h"

namespace tbl::test {

inline bool SamePlace(const ImportPlace& a, const ImportPlace& b) {
  return a.kind == b.kind && a.number == b.number;
}

// Reads up to `most` records of `boxed` through Next and RecordImport::Build
// and of `built`, a source over the same bytes opened the same way, through
// NextBuilt. Returns what differs first (a record's bytes, its problems,
// its place, how reading ended), or "" when nothing does.
inline std::string BuiltDisagrees(const TableSchema& schema, ImportSource& boxed,
                                  ImportSource& built, int most = 10000) {
  const RecordImport builder(schema);
  std::vector<uint8_t> fromBoxes(schema.recordSize);
  std::vector<uint8_t> straight(schema.recordSize);
  std::vector<std::string_view> boxes;
  std::vector<ImportProblem> problems[2];
  std::vector<FieldProblem> fieldProblems[2];
  auto same = [](const std::vector<ImportProblem>& a, const std::vector<ImportProblem>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
      return SamePlace(x.place, y.place) && x.column == y.column &&
             Describe(x.problem) == Describe(y.problem);
    });
  };
  for (int record = 0; record < most; ++record) {
    std::fill(fromBoxes.begin(), fromBoxes.end(), 0);
    std::fill(straight.begin(), straight.end(), 0);
    fieldProblems[0].clear();
    fieldProblems[1].clear();
    const bool read = boxed.Next(&boxes, &problems[0]);
    if (read != built.NextBuilt(builder, straight.data(), &problems[1], &fieldProblems[1])) {
      return "record " + std::to_string(record) + ": only one source has it";
    }
    if (!same(problems[0], problems[1])) return "record " + std::to_string(record) + ": problems";
    if (!read) break;
    builder.Build(boxes, fromBoxes.data(), &fieldProblems[0]);
    if (fromBoxes != straight) return "record " + std::to_string(record) + ": its bytes";
    if (!std::equal(fieldProblems[0].begin(), fieldProblems[0].end(), fieldProblems[1].begin(),
                    fieldProblems[1].end(), [](const FieldProblem& x, const FieldProblem& y) {
                      return x.field == y.field && Describe(x.problem) == Describe(y.problem);
                    })) {
      return "record " + std::to_string(record) + ": its field problems";
    }
    if (!SamePlace(boxed.Where(), built.Where()))
      return "record " + std::to_string(record) + ": its place";
  }
  if (boxed.status().ok() != built.status().ok() || boxed.ReadAgain() != built.ReadAgain()) {
    return "how reading ended";
  }
  return "";
}

}  // namespace tbl::test
