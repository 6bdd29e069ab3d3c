/*
 * Turns command-line words into a table schema, a row index, field assignments and a checked file
 * path, wording each failure as one line. ResolveTable hands the lookup to ResolveLayout and adds
 * a hint only to the not-found codes. ParseIndex, ParseAssignments and CheckExistingFile stand
 * alone, and none of them writes its output when it fails.
 */
#include "cli/Arguments.h"

#include <limits>

#include "editor/MemoText.h"
#include "exchange/Formats.h"
#include "tablefile/FileSteps.h"
#include "words/Reasons.h"

namespace tbl::cli {

Status ResolveTable(Env* env, const std::string& file, const std::string& tableOption,
                    const std::string& layoutOption, SchemaPtr* schema) {
  Status found = ResolveLayout(env, {file, tableOption, layoutOption}, schema);
  // Only an unknown table and an unknown file name get a hint. Every other status, success
  // included, is returned as it is.
  switch (found.code()) {
    case StatusCode::kUnknownTable:
      return Status::Invalid(Describe(found) + "（运行 “tbltool tables” 查看全部表名）");
    case StatusCode::kUnknownFileName:
      return Status::Invalid(Describe(found) + "，请用 --table 指定表，或用 --layout 给出布局文件");
    default:
      return found;
  }
}

Status ParseIndex(const std::string& text, int64_t* index) {
  const Status notAnIndex = Status::Of(StatusCode::kNotAnIndex, {text});
  if (text.empty()) return notAnIndex;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return notAnIndex;
    int digit = c - '0';
    // The value saturates. Once value × 10 + digit would exceed INT64_MAX, the value becomes
    // INT64_MAX and stays there for every later digit, so "9223372036854775808" gives INT64_MAX.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  *index = value;
  return Status::Ok();
}

std::string RowRangeError(const std::string& index, int64_t rows) {
  // With no rows there is no valid range to name. Otherwise, for example, 5 rows gives "0 到 4".
  if (rows == 0) return "序号 " + index + " 超出范围：文件中没有记录";
  return "序号 " + index + " 超出范围：文件中有 " + std::to_string(rows) + " 条记录，序号为 0 到 " +
         std::to_string(rows - 1);
}

Status ParseAssignments(const TableSchema& schema, const std::vector<std::string>& words,
                        std::vector<std::pair<size_t, std::string>>* assignments) {
  std::vector<std::pair<size_t, std::string>> result;
  // One flag per field, so that a field named twice is refused even when written once by label and
  // once by control name.
  std::vector<bool> named(schema.fields.size(), false);
  for (const std::string& word : words) {
    // The split is at the first '=', so the text may itself hold '='. For example, "名称=a=b" sets
    // the text "a=b".
    size_t eq = word.find('=');
    if (eq == std::string::npos) {
      return Status::Invalid("“" + word + "”不是 字段=文本 的形式");
    }
    std::string name = word.substr(0, eq);
    std::optional<size_t> field = FindField(schema, name);
    if (!field) {
      return Status::Invalid("表 " + schema.name + " 没有字段“" + name +
                             "”（运行 “tbltool schema " + schema.name + "” 查看字段）");
    }
    if (named[*field]) {
      return Status::Invalid("字段“" + schema.fields[*field].name() + "”给出了不止一次");
    }
    named[*field] = true;
    result.emplace_back(*field, BoxTextFromOutside(schema.fields[*field], word.substr(eq + 1)));
  }
  *assignments = std::move(result);
  return Status::Ok();
}

Status CheckExistingFile(Env* env, const std::string& path) {
  PathKind kind = PathKind::kMissing;
  // A failing KindOf is reported as a missing file, the same as a path that does not exist.
  if (!env->KindOf(path, &kind).ok() || kind == PathKind::kMissing) {
    return Status::Of(StatusCode::kFileMissing, {path});
  }
  if (kind != PathKind::kRegular) return Status::Of(StatusCode::kNotAFile, {path});
  return Status::Ok();
}

}  // namespace tbl::cli
