// The JSON side of ImportSource.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "editor/MemoText.h"
#include "editor/Utf8.h"
#include "exchange/Formats.h"
#include "exchange/ImportSource.h"

namespace tbl {
namespace {

using Json = nlohmann::ordered_json;

class JsonSource : public ImportSource {
 public:
  JsonSource(const TableSchema& schema, Json records)
      : schema_(schema), records_(std::move(records)) {}

  void Rewind() override { next_ = 0; }

  bool Next(std::vector<std::string>* boxes, std::vector<ImportProblem>* problems) override {
    if (next_ >= records_.size()) return false;
    current_ = next_++;
    boxes->assign(schema_.fields.size(), std::string());
    keyOfField_.assign(schema_.fields.size(), std::string());
    const Json& record = records_[current_];
    if (!record.is_object()) {
      problems->push_back({Where(), "", "记录应是一个 {\"标签\": \"文本\", …} 对象"});
      return true;
    }
    for (const auto& [key, value] : record.items()) {
      std::optional<size_t> field = FindField(schema_, key);
      if (!field) {
        problems->push_back({Where(), key, "表 " + schema_.name + " 没有这个字段"});
        continue;
      }
      if (!keyOfField_[*field].empty()) {
        problems->push_back({Where(), key,
                             "与键“" + keyOfField_[*field] + "”是同一个字段“" +
                                 schema_.fields[*field].name() + "”"});
        continue;
      }
      keyOfField_[*field] = key;
      if (value.is_string()) {
        (*boxes)[*field] = BoxTextFromOutside(schema_.fields[*field], value.get<std::string>());
      } else if (value.is_number_integer()) {
        (*boxes)[*field] = value.dump();
      } else {
        problems->push_back(
            {Where(), key, "值应是文本（或整数），而不是 " + std::string(value.type_name())});
      }
    }
    return true;
  }

  std::string Where() const override { return "记录 " + std::to_string(current_); }
  std::string ColumnOf(size_t field) const override {
    return keyOfField_[field].empty() ? schema_.fields[field].name() : keyOfField_[field];
  }

 private:
  const TableSchema& schema_;
  Json records_;
  size_t next_ = 0;
  size_t current_ = 0;
  std::vector<std::string> keyOfField_;  // per field: the key that gave it in the current record
};

}  // namespace

Status OpenJsonSource(const TableSchema& schema, const std::string& text,
                      std::unique_ptr<ImportSource>* source) {
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const Json::parse_error& e) {
    return Status::Invalid("不是有效的 JSON：" + LineAndColumn(text, e.byte == 0 ? 0 : e.byte - 1) +
                           "：" + e.what());
  } catch (const Json::exception& e) {
    // A number beyond what a double holds, and the like: the parser names the
    // literal, which gives the place.
    std::string message = e.what();
    size_t at = std::string::npos;
    if (size_t open = message.find('\''); open != std::string::npos) {
      size_t close = message.find('\'', open + 1);
      if (close != std::string::npos) at = text.find(message.substr(open + 1, close - open - 1));
    }
    return Status::Invalid(
        "不是有效的 JSON：" +
        (at == std::string::npos ? std::string() : LineAndColumn(text, at) + "：") +
        (e.id == 406 ? "数值超出范围（" + message + "）" : message));
  }
  if (!doc.is_object() || !doc.contains("records") || !doc["records"].is_array()) {
    return Status::Invalid(
        "JSON 应是 {\"table\": …, \"records\": [{\"标签\": \"文本\", …}, …]} 的形式");
  }
  *source = std::make_unique<JsonSource>(schema, std::move(doc["records"]));
  return Status::Ok();
}

}  // namespace tbl
