// make_samples <folder>: writes a small sample file of every table of the
// catalogue into <folder>, named after the table's file name. Each record is
// built from box texts the way the editor's add builds it, so the samples
// hold exactly what typing those texts would store.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "editor/RecordBoxes.h"
#include "samples/SampleRecords.h"
#include "schemas/Catalogue.h"
#include "tablefile/Env.h"
#include "tablefile/Status.h"
#include "tablefile/TableWriter.h"
#include "words/Reasons.h"

namespace tbl::samples {
namespace {

// The box texts of `record` in field order; fields it leaves out stay empty.
Status BoxesOf(const TableSchema& schema, const SampleRecord& record,
               std::vector<std::string>* boxes) {
  boxes->assign(schema.fields.size(), std::string());
  std::vector<bool> given(schema.fields.size(), false);
  for (const auto& [label, text] : record) {
    size_t found = schema.fields.size();
    for (size_t i = 0; i < schema.fields.size(); ++i) {
      if (schema.fields[i].label != label) continue;
      if (found != schema.fields.size()) {
        return Status::Invalid("表“" + schema.name + "”有多个字段叫“" + label + "”");
      }
      found = i;
    }
    if (found == schema.fields.size()) {
      return Status::Invalid("表“" + schema.name + "”没有字段“" + label + "”");
    }
    if (given[found]) {
      return Status::Invalid("表“" + schema.name + "”的字段“" + label + "”给了两次");
    }
    given[found] = true;
    (*boxes)[found] = text;
  }
  return Status::Ok();
}

// Appends the record built from `boxes` to `bytes`. A non-empty text that is
// not a number in a numeric field is a mistake in the sample data.
Status AppendRecord(const TableSchema& schema, const std::vector<std::string>& boxes,
                    std::vector<uint8_t>* bytes) {
  std::vector<uint8_t> record(schema.recordSize);
  std::vector<size_t> defaulted;
  Status s = BoxesToRecord(schema, boxes, record.data(), &defaulted);
  if (!s.ok()) return Status::Invalid("表“" + schema.name + "”：" + Describe(s));
  for (size_t i : defaulted) {
    if (!boxes[i].empty()) {
      return Status::Invalid("表“" + schema.name + "”的字段“" + schema.fields[i].label +
                             "”不是数字：" + boxes[i]);
    }
  }
  bytes->insert(bytes->end(), record.begin(), record.end());
  return Status::Ok();
}

Status WriteSample(Env* env, const TableSchema& schema, const std::string& folder) {
  const SampleTable* sample = nullptr;
  for (const SampleTable& t : SampleTables()) {
    if (t.name == schema.name) sample = &t;
  }
  if (sample == nullptr) return Status::Invalid("表“" + schema.name + "”没有样本记录");

  std::vector<uint8_t> records;
  for (const SampleRecord& record : sample->records) {
    std::vector<std::string> boxes;
    Status s = BoxesOf(schema, record, &boxes);
    if (s.ok()) s = AppendRecord(schema, boxes, &records);
    if (!s.ok()) return s;
  }
  // The file layer writes the count field and puts the file in place whole.
  const size_t size = schema.recordSize;
  return ReplaceTableFile(
      env, folder + "/" + schema.fileName, schema.recordSize,
      static_cast<int64_t>(sample->records.size()), [&](int64_t index, uint8_t* record) {
        std::memcpy(record, records.data() + static_cast<size_t>(index) * size, size);
        return Status::Ok();
      });
}

}  // namespace
}  // namespace tbl::samples

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "用法：make_samples <目标文件夹>\n";
    return 2;
  }
  const std::string folder(argv[1]);
  tbl::Env* env = tbl::Env::Default();
  if (tbl::Status made = env->MakeFolders(folder); !made.ok()) {
    std::cerr << "无法创建文件夹“" << folder << "”：" << tbl::Describe(made) << "\n";
    return 1;
  }
  for (const tbl::TableSchema* schema : tbl::Catalogue()) {
    tbl::Status s = tbl::samples::WriteSample(env, *schema, folder);
    if (!s.ok()) {
      std::cerr << tbl::Describe(s) << "\n";
      return 1;
    }
    std::cout << schema->fileName << "\n";
  }
  return 0;
}
