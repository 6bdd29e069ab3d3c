// Import sources build records of the usual shape straight from the input;
// whatever the values and wherever the read buffer ends, what they build
// is what the records' boxes give through RecordImport::Build.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "exchange/ImportSource.h"
#include "exchange/InputBytes.h"
#include "schemas/Catalogue.h"
#include "support/BuiltAgrees.h"
#include "support/TestFiles.h"
#include "tablefile/Env.h"

namespace tbl::test {
namespace {

// Its fields: 编号, 名称 (32-byte text), 未知1, 未知2, 未知3, 说明 (memo), 未知4;
// and two fixed fields.
const TableSchema& States() { return *FindTable("CharacterStateBase"); }

using Record = std::vector<std::string>;  // one value per field, in field order

// Records of usual values with, one at a time, values that are not.
std::vector<Record> Records() {
  const Record usual = {"1", "名", "2", "-3", "4", "说明", "5"};
  const std::vector<std::pair<size_t, std::vector<std::string>>> odd = {
      {0,
       {"-0", "007", "2147483647", "-2147483648", "2147483648", "", "0x1F", " 5", "5 ", "-",
        "1234567890123456789", "x"}},
      {1,
       {"a,b", "say \"hi\"", "\"", "", std::string(31, 'f'), std::string(32, 'f'), "😀",
        "名\uF781称"}},
      {5, {"一\n二", "一\r\n二", "a\rb", ","}},
      {6, {"", "-9", "9x"}},
  };
  std::vector<Record> records(3, usual);
  for (const auto& [field, values] : odd) {
    for (const std::string& value : values) {
      Record record = usual;
      record[field] = value;
      records.push_back(record);
      records.push_back(usual);
    }
  }
  return records;
}

std::string Csv(const std::vector<Record>& records) {
  std::string text = "\xEF\xBB\xBF编号,名称,未知1,未知2,未知3,说明,未知4\r\n";
  for (const Record& record : records) {
    for (size_t k = 0; k < record.size(); ++k) {
      const std::string& value = record[k];
      std::string cell = value;
      if (value.find_first_of(",\"\r\n") != std::string::npos) {
        cell = "\"";
        for (char c : value) cell += c == '"' ? std::string("\"\"") : std::string(1, c);
        cell += "\"";
      }
      text += (k ? "," : "") + cell;
    }
    text += "\r\n";
  }
  return text + "\r\n1,2\r\n3";  // a blank line, a short row, a last row without a line end
}

std::string Json(const std::vector<Record>& records) {
  const std::vector<std::string> keys = {"编号",  "名称", "未知1", "未知2",
                                         "未知3", "说明", "未知4"};
  auto quoted = [](const std::string& value) {
    std::string text = "\"";
    for (char c : value) {
      if (c == '\n') {
        text += "\\n";
      } else if (c == '\r') {
        text += "\\r";
      } else {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
      }
    }
    return text + "\"";
  };
  std::string text = "{\"table\": \"CharacterStateBase\", \"records\": [\n";
  for (size_t r = 0; r < records.size(); ++r) {
    text += r ? ",\n{" : "{";
    for (size_t k = 0; k < keys.size(); ++k) {
      text += (k ? "," : "") + quoted(keys[k]) + ":" + quoted(records[r][k]);
    }
    text += "}";
  }
  // A record with a key of no field, one without some fields, one with
  // them in another order, and a number that is no text.
  return text + R"(,{"编号":"1","未知9":"2"},{"编号":"2"},{"名称":"乙","编号":"3"},{"编号":4}]})";
}

TEST(ImportSourceTest, RecordsBuiltStraightFromTheInputAreWhatTheirBoxesGive) {
  const std::vector<Record> records = Records();
  TempDir dir;
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "JSON" : "CSV");
    const std::string text = json ? Json(records) : Csv(records);
    const std::string file = dir.File(json ? "records.json" : "records.csv");
    WriteFileBytes(file, Bytes(text.begin(), text.end()));
    // A read buffer of a few bytes cuts rows and values everywhere.
    for (size_t bufferBytes : {1, 2, 3, 7, 64, 1000, 1 << 20}) {
      SCOPED_TRACE(bufferBytes);
      std::unique_ptr<ImportSource> sources[2];
      for (std::unique_ptr<ImportSource>& source : sources) {
        std::unique_ptr<InputBytes> input;
        ASSERT_TRUE(InputBytes::OpenFile(Env::Default(), file, &input, bufferBytes).ok());
        std::vector<ImportProblem> problems;
        ASSERT_TRUE((json ? OpenJsonSource(States(), std::move(input), &source)
                          : OpenCsvSource(States(), std::move(input), false, &problems, &source))
                        .ok());
      }
      EXPECT_EQ(BuiltDisagrees(States(), *sources[0], *sources[1]), "");
    }
  }
}

}  // namespace
}  // namespace tbl::test
