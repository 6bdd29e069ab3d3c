// The editor's outcome sentences and the common help text, shared by the
// window and the command-line tool.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tbl {

inline constexpr std::string_view kAddSucceeded = "增加成功";
inline constexpr std::string_view kAddFailed = "增加失败";
inline constexpr std::string_view kDeleteSucceeded = "删除成功";
inline constexpr std::string_view kDeleteFailed = "删除失败";
inline constexpr std::string_view kSaveSucceeded = "保存成功";
inline constexpr std::string_view kSaveFailed = "保存失败";
inline constexpr std::string_view kUndoSucceeded = "撤销成功";
inline constexpr std::string_view kUndoFailed = "撤销失败";
inline constexpr std::string_view kRedoSucceeded = "重做成功";
inline constexpr std::string_view kRedoFailed = "重做失败";

inline constexpr std::string_view kBulkFailed = "修改失败";

// A count with its thousands apart: 1,234,567.
inline std::string GroupedCount(int64_t n) {
  const std::string digits = std::to_string(n);
  const size_t sign = n < 0 ? 1 : 0;
  std::string grouped = digits.substr(0, sign);
  for (size_t i = sign; i < digits.size(); ++i) {
    if (i > sign && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}
// "N 条记录的 M 个单元格": what a change to many records touches.
inline std::string RecordsAndCells(int64_t records, int64_t cells) {
  return GroupedCount(records) + " 条记录的 " + GroupedCount(cells) + " 个单元格";
}

// The window's questions.
inline constexpr std::string_view kUnsavedQuestion = "记录已修改，保存吗？";
// "编号 N 已被第 k 条记录使用，仍要增加吗？", k counting records from 1.
inline std::string UsedIdQuestion(int64_t id, int64_t row) {
  return "编号 " + std::to_string(id) + " 已被第 " + std::to_string(row + 1) +
         " 条记录使用，仍要增加吗？";
}

// The 14 lines of the help memo every editor shows.
inline constexpr std::array<std::string_view, 14> kHelpLines = {
    "问：如何修改",
    "答：在相应的属性框内修改为",
    "你要的内容，再点击保存即可",
    "",
    "问：如何添加",
    "答：在编号属性框中输入新记",
    "录的编号，编号不能与其它记",
    "录重复，然后在其余属性框中",
    "输入相关内容，点击添加记录",
    "即可",
    "",
    "问：如何删除",
    "答：在“列表框”中选中要删",
    "除的记录，点击删除记录即可",
};

}  // namespace tbl
