// Comma-separated rows: quoting on the way out, and the reader's handling
// of quotes, line ends and malformed rows on the way in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/CsvFormat.h"
#include "tablefile/Reasons.h"

namespace tbl {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(CsvFormat, QuotesOnlyCellsThatNeedIt) {
  std::string out;
  AppendCsvRow({"plain", "a,b", "say \"hi\"", "two\r\nlines", "lone\rcr", "lone\nlf", ""}, &out);
  EXPECT_EQ(out,
            "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",\"lone\rcr\",\"lone\nlf\",\r\n");
}

TEST(CsvFormat, ReadsBackWhatItWrites) {
  const Rows rows = {{"plain", "a,b", "\"", "x\r\ny", "\r", "\n", ""}, {""}, {"", ""}, {"末"}};
  std::string text;
  for (const auto& row : rows) AppendCsvRow(row, &text);
  CsvReader reader(text);
  Rows read;
  std::vector<std::string> cells;
  Status problem;
  while (reader.Next(&cells, &problem)) {
    ASSERT_TRUE(problem.ok()) << Describe(problem);
    read.push_back(cells);
  }
  EXPECT_EQ(read, rows);
  EXPECT_EQ(reader.row(), 4);
}

TEST(CsvFormat, ReaderCases) {
  struct Case {
    const char* name;
    std::string text;
    Rows rows;             // the rows read without a problem
    std::vector<int> bad;  // the rows (1-based) reported as malformed
  };
  const std::vector<Case> cases = {
      {"LF line ends and no final line end", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {}},
      {"lone CR is data", "a\rb,c\r\n", {{"a\rb", "c"}}, {}},
      {"blank line is one empty cell", "a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}, {}},
      {"quote in an unquoted cell", "a\"b,c\r\nd\r\n", {{"d"}}, {1}},
      {"text after a closing quote", "\"a\"b,c\r\nd\r\n", {{"d"}}, {1}},
      {"quoted cell never closed", "x\r\n\"a,b\r\nc\r\n", {{"x"}}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CsvReader reader(c.text);
    Rows good;
    std::vector<int> bad;
    std::vector<std::string> cells;
    Status problem;
    while (reader.Next(&cells, &problem)) {
      if (problem.ok()) {
        good.push_back(cells);
      } else {
        EXPECT_FALSE(Describe(problem).empty());
        bad.push_back(static_cast<int>(reader.row()));
      }
    }
    EXPECT_EQ(good, c.rows);
    EXPECT_EQ(bad, c.bad);
  }
}

}  // namespace
}  // namespace tbl
