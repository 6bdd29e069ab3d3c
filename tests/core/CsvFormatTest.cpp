// Comma-separated rows: quoting on the way out, and the reader's handling
// of quotes, line ends and malformed rows on the way in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "exchange/CsvFormat.h"
#include "exchange/InputBytes.h"
#include "support/TestFiles.h"
#include "tablefile/Env.h"
#include "words/Reasons.h"

namespace tbl {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The rows of `text` read from a file through the bounded buffer; the
// reader's row count at the end goes to *rowCount.
Rows ReadFileRows(const std::string& text, int64_t* rowCount) {
  test::TempDir dir;
  const std::string path = dir.File("rows.csv");
  test::WriteFileBytes(path, test::Bytes(text.begin(), text.end()));
  std::unique_ptr<InputBytes> input;
  if (!InputBytes::OpenFile(Env::Default(), path, &input).ok()) {
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  CsvReader reader(input.get());
  Rows read;
  std::vector<std::string> cells;
  Status problem;
  while (reader.Next(&cells, &problem)) {
    if (!problem.ok()) {
      ADD_FAILURE() << Describe(problem) << " in row " << reader.row();
      break;
    }
    read.push_back(cells);
  }
  EXPECT_TRUE(input->status().ok());
  *rowCount = reader.row();
  return read;
}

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
      {"empty cells and CRs before CR LF",
       ",a,,\r\r\n\r,\rb\r\n,\n",
       {{"", "a", "", "\r"}, {"\r", "\rb"}, {"", ""}},
       {}},
      {"doubled quotes and line ends in quoted cells",
       "\"a\"\"b\",\"\"\r\n\"c\r\nd\",\"\"\"\"\n\"e\"",
       {{"a\"b", ""}, {"c\r\nd", "\""}, {"e"}},
       {}},
      {"quoted cells with commas over more than 64 bytes",
       "\"" + std::string(150, ',') + "\",a,\"" + std::string(70, '\n') + "\"\r\nb,\"\"\r\n",
       {{std::string(150, ','), "a", std::string(70, '\n')}, {"b", ""}},
       {}},
      {"unquoted rows around quoted ones",
       "1,2\r\n\"3\",4\r\n5,6\r\n7\"\r\n8,9",
       {{"1", "2"}, {"3", "4"}, {"5", "6"}, {"8", "9"}},
       {4}},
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

// A file read through the bounded buffer gives the rows the same text gives
// in memory, with cells, quoted line ends and CR LF pairs that straddle the
// buffer's refills, and a cell far larger than the buffer.
TEST(CsvFormat, FileReadInPiecesGivesTheSameRows) {
  Rows rows;
  for (int i = 0; i < 40000; ++i) {
    rows.push_back({std::to_string(i), std::string(static_cast<size_t>(i % 97), 'x'),
                    i % 7 == 0 ? "say \"hi\",\r\nagain" : "名称" + std::to_string(i), "\r"});
  }
  rows.push_back({std::string(size_t{3} << 20, 'y'), "end"});
  std::string text;
  for (const auto& row : rows) AppendCsvRow(row, &text);
  int64_t rowCount = 0;
  EXPECT_EQ(ReadFileRows(text, &rowCount), rows);
}

// Unquoted rows through the bounded buffer read as written, with rows, CR LF
// pairs and lone CRs at the buffer's refills, whether a row lies whole in
// the buffer or not.
TEST(CsvFormat, UnquotedRowsReadInPiecesGiveTheSameRows) {
  std::string text;
  Rows rows;
  for (int i = 0; i < 60000; ++i) {
    // Lone CRs are cell bytes, one of them right before a comma.
    const std::vector<std::string> row = {std::to_string(i),
                                          std::string(static_cast<size_t>(i % 31), 'x'),
                                          i % 5 == 0 ? "a\rb\r" : "", "名称"};
    for (size_t c = 0; c < row.size(); ++c) text += (c > 0 ? "," : "") + row[c];
    text += i % 3 == 0 ? "\n" : "\r\n";
    rows.push_back(row);
  }
  int64_t rowCount = 0;
  EXPECT_EQ(ReadFileRows(text, &rowCount), rows);
  EXPECT_EQ(rowCount, 60000);
}

}  // namespace
}  // namespace tbl
