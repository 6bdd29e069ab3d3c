// check reports what is wrong with a table file, changes nothing, and exits
// 1 when it finds something.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "schemas/Catalogue.h"
#include "support/ToolFixtures.h"
#include "support/ToolRun.h"

namespace tbl::test {
namespace {

// Five faults are planted in one four-record file, and the report must list them in this order:
// the partial tail, the count mismatch, the row faults by row, then the repeated IDs. Each message
// only has to be non-empty; it is erased before the exact comparison.
TEST(Check, FindsEveryKindOfFaultInOnePass) {
  const TableSchema& hair = *FindTable("HairColour");  // 44 bytes: ID, 32-byte name, two int32
  Bytes bytes = EditorWrittenFile(
      hair,
      {Boxes(hair, {{"编号", "1"}, {"名称", "甲"}}), Boxes(hair, {{"编号", "2"}, {"名称", "乙"}}),
       Boxes(hair, {{"编号", "1"}, {"名称", "丙"}}), Boxes(hair, {{"编号", "1"}, {"名称", "丁"}})});
  PutInt32(bytes, 0, 9);                                    // count disagrees with 4 records
  // Record 1 starts at 4 + 44 = 48 and its name 4 bytes later, so bytes 52..83 are all 'n' and no
  // zero ends the text.
  PutText(bytes, 4 + 44 + 4, std::string(32, 'n'));         // row 1: no zero in the name
  // Record 2 starts at 4 + 2 * 44 = 92, so its name starts at 96. An 'a' is followed there by the
  // byte 0xFF.
  PutText(bytes, 4 + 2 * 44 + 4, std::string("a\xFF", 2));  // row 2: 0xFF is no character
  // The file is now 4 + 4 * 44 + 3 = 183 bytes: four whole records and a 3-byte tail.
  bytes.insert(bytes.end(), {1, 2, 3});                     // a 3-byte partial record
  TempDir dir;
  std::string file = dir.File("HairColour.tbl");
  WriteFileBytes(file, bytes);

  ToolResult r = RunTool({"check", file, "--json"});

  EXPECT_EQ(r.status, 1) << r.err;
  auto report = nlohmann::json::parse(r.out);
  EXPECT_EQ(report["records"], 4);
  // The reported size counts every byte, the 3-byte tail included.
  EXPECT_EQ(report["size"], bytes.size());
  std::vector<nlohmann::json> expected = {
      {{"kind", "partialTail"}, {"bytes", 3}},
      {{"kind", "countMismatch"}, {"countField", 9}, {"listed", 4}},
      {{"kind", "unterminatedText"}, {"row", 1}, {"field", "名称"}},
      {{"kind", "undecodableText"}, {"row", 2}, {"field", "名称"}, {"byte", 255}},
      {{"kind", "duplicateId"}, {"id", 1}, {"rows", {0, 2, 3}}},
  };
  // ASSERT, not EXPECT, so that the loop below never indexes past the problems the tool reported.
  ASSERT_EQ(report["problems"].size(), expected.size()) << r.out;
  for (size_t i = 0; i < expected.size(); ++i) {
    nlohmann::json problem = report["problems"][i];
    EXPECT_FALSE(problem["message"].get<std::string>().empty());
    problem.erase("message");
    EXPECT_EQ(problem, expected[i]) << i;
  }
  // The file must be unchanged byte for byte, because check never writes.
  EXPECT_EQ(ReadFileBytes(file), bytes);

  ToolResult plain = RunTool({"check", file});
  EXPECT_EQ(plain.status, 1);
  // Plain output names the repeated ID and joins its rows with "、".
  EXPECT_NE(plain.out.find("编号 1 重复出现在记录 0、2、3 中"), std::string::npos) << plain.out;
}

// File lengths around the 4-byte count field and around one record boundary. Each faulty length
// gives exactly one problem of a known kind.
TEST(Check, LengthsWithoutWholeRecords) {
  struct Case {
    Bytes bytes;
    int status;
    const char* kind;
    int64_t tail = 0;  // partialTail: its bytes
  };
  const uint32_t r = FindTable("HonorBase")->recordSize;
  // The count field says 1, and one record of r bytes filled with 0x11 follows. With extra = 1 the
  // file is 4 + r + 1 bytes, leaving a 1-byte tail.
  auto oneRecordAnd = [&](size_t extra) {
    Bytes b = {1, 0, 0, 0};
    b.resize(4 + r + extra, 0x11);
    return b;
  };
  // An empty file and a zero count with no records are clean. Two bytes is too short to hold the
  // count. A count of 1 with no records is a mismatch.
  for (const Case& c : std::vector<Case>{
           {{}, 0, nullptr},
           {{0, 0}, 1, "shortFile"},
           {{0, 0, 0, 0}, 0, nullptr},
           {{1, 0, 0, 0}, 1, "countMismatch"},
           {oneRecordAnd(0), 0, nullptr},
           {oneRecordAnd(1), 1, "partialTail", 1},
           {oneRecordAnd(r - 1), 1, "partialTail", static_cast<int64_t>(r) - 1},
       }) {
    TempDir dir;
    std::string file = dir.File("HonorBase.tbl");
    WriteFileBytes(file, c.bytes);
    // This r shadows the record size above; from here on, r is the tool's result.
    ToolResult r = RunTool({"check", file, "--json"});
    EXPECT_EQ(r.status, c.status) << c.bytes.size() << ": " << r.out;
    // The --json report parses and has a problems array even when the status is 0.
    auto report = nlohmann::json::parse(r.out);
    if (c.kind) {
      ASSERT_EQ(report["problems"].size(), 1u);
      EXPECT_EQ(report["problems"][0]["kind"], c.kind);
      // A tail of 0 means the case expects no byte count to compare.
      if (c.tail > 0) {
        EXPECT_EQ(report["problems"][0]["bytes"], c.tail);
      }
    } else {
      EXPECT_TRUE(report["problems"].empty());
    }
  }
}

// IDs in order, out of order and at the ends of the int32 range: every ID
// used twice is found with all its rows, ordered by its first row.
TEST(Check, FindsRepeatedIdsInAnyOrder) {
  std::vector<int32_t> scattered;
  // 7919 and 2000 share no factor, so i = 0..1999 covers every value from -1000 to 999 once, and i
  // = 2000..2999 repeats the first 1000. For example, i = 0 and i = 2000 both give -1000, so 1000
  // IDs each appear twice.
  for (int32_t i = 0; i < 3000; ++i) scattered.push_back(i * 7919 % 2000 - 1000);
  // In order, reversed, at the int32 limits, and with no repeat: {1, 2, 3, 4} expects status 0 and
  // an empty problem list.
  const std::vector<std::vector<int32_t>> cases = {
      {5, 6, 7, 10, 11, 6},
      {3, 2, 1, 2, 3},
      {INT32_MAX, INT32_MIN, INT32_MAX, -1, -1, INT32_MIN + 1, INT32_MIN},
      {1, 2, 3, 4},
      scattered,
  };
  const TableSchema& hair = *FindTable("HairColour");
  for (const std::vector<int32_t>& ids : cases) {
    // The records are all zero bytes except their IDs, and the count field matches, so a repeated
    // ID is the only possible fault.
    Bytes bytes(4 + ids.size() * hair.recordSize, 0);
    PutInt32(bytes, 0, static_cast<int32_t>(ids.size()));
    // Rows are pushed in file order, so each ID's rows come out ascending.
    std::map<int32_t, std::vector<int64_t>> rowsOf;
    for (size_t row = 0; row < ids.size(); ++row) {
      PutInt32(bytes, 4 + row * hair.recordSize, ids[row]);
      rowsOf[ids[row]].push_back(static_cast<int64_t>(row));
    }
    std::vector<nlohmann::json> expected;
    for (const auto& [id, rows] : rowsOf) {
      if (rows.size() > 1)
        expected.push_back({{"kind", "duplicateId"}, {"id", id}, {"rows", rows}});
    }
    // The map orders by ID, but the tool orders by first row. With {3, 2, 1, 2, 3}, the map gives
    // ID 2 (rows 1, 3) before ID 3 (rows 0, 4); the sort puts ID 3 first.
    std::sort(expected.begin(), expected.end(),
              [](const nlohmann::json& a, const nlohmann::json& b) {
                return a["rows"][0] < b["rows"][0];
              });
    TempDir dir;
    std::string file = dir.File("HairColour.tbl");
    WriteFileBytes(file, bytes);

    ToolResult r = RunTool({"check", file, "--json"});

    EXPECT_EQ(r.status, expected.empty() ? 0 : 1) << r.err;
    nlohmann::json problems = nlohmann::json::parse(r.out)["problems"];
    for (nlohmann::json& problem : problems) problem.erase("message");
    // Messages are removed so that only kind, id and rows are compared.
    EXPECT_EQ(problems, nlohmann::json(expected)) << ids.size() << " records from " << ids[0];
  }
}

}  // namespace
}  // namespace tbl::test
