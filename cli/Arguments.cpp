#include "cli/Arguments.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "cli/PathText.h"
#include "editor/MemoText.h"
#include "schemas/Catalogue.h"

namespace tbl::cli {

const TableSchema* ResolveTable(const std::string& file, const std::string& tableOption,
                                std::string* error) {
  if (!tableOption.empty()) {
    const TableSchema* schema = FindTable(tableOption);
    if (!schema) *error = "未知的表“" + tableOption + "”（运行 “tbltool tables” 查看全部表名）";
    return schema;
  }
  std::string name = Utf8FromPath(PathFromUtf8(file).filename());
  const TableSchema* schema = FindTable(name);
  if (!schema) {
    *error = "文件名“" + name + "”不是已知的表文件名，请用 --table 指定表";
  }
  return schema;
}

std::optional<size_t> FindField(const TableSchema& schema, const std::string& name) {
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    const FieldSpec& field = schema.fields[f];
    if (field.control == name || (!field.label.empty() && field.label == name)) return f;
  }
  return std::nullopt;
}

std::optional<int64_t> ParseIndex(const std::string& text) {
  if (text.empty()) return std::nullopt;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

std::string RowRangeError(const std::string& index, int64_t rows) {
  if (rows == 0) return "序号 " + index + " 超出范围：文件中没有记录";
  return "序号 " + index + " 超出范围：文件中有 " + std::to_string(rows) + " 条记录，序号为 0 到 " +
         std::to_string(rows - 1);
}

std::optional<std::vector<std::pair<size_t, std::string>>> ParseAssignments(
    const TableSchema& schema, const std::vector<std::string>& words, std::string* error) {
  std::vector<std::pair<size_t, std::string>> result;
  std::vector<bool> named(schema.fields.size(), false);
  for (const std::string& word : words) {
    size_t eq = word.find('=');
    if (eq == std::string::npos) {
      *error = "“" + word + "”不是 字段=文本 的形式";
      return std::nullopt;
    }
    std::string name = word.substr(0, eq);
    std::optional<size_t> field = FindField(schema, name);
    if (!field) {
      *error = "表 " + schema.name + " 没有字段“" + name + "”（运行 “tbltool schema " +
               schema.name + "” 查看字段）";
      return std::nullopt;
    }
    if (named[*field]) {
      *error = "字段“" + schema.fields[*field].name() + "”给出了不止一次";
      return std::nullopt;
    }
    named[*field] = true;
    result.emplace_back(*field, BoxTextFromOutside(schema.fields[*field], word.substr(eq + 1)));
  }
  return result;
}

std::string MissingFileError(const std::string& path) {
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(PathFromUtf8(path), ec);
  if (!std::filesystem::exists(status)) return "文件“" + path + "”不存在";
  if (!std::filesystem::is_regular_file(status)) return "“" + path + "”不是普通文件";
  return {};
}

}  // namespace tbl::cli
