/*
 * Turns a Status into one Chinese sentence for the window and tbltool. Reason picks the sentence
 * by status code and fills it in from the detail string, the numbered facts and, for wrapping
 * codes, the sentence of the cause. Describe then puts the failed step and its path in front,
 * while DescribeAlone gives the bare reason. The helpers format facts that arrive as decimal text:
 * code points and bytes in hex, line and column places, JSON pointers into layout and rules files,
 * and byte counts doubled into counts of hex digits. A code the switch does not name falls back to
 * its detail text.
 */
#include "words/Reasons.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tbl {

namespace {

// How to recover the table the status names (its path), or a table.
std::string RecoverHint(const Status& status) {
  // Without a path the hint cannot name a table, so it gives the bare command.
  if (status.path().empty()) return "运行 tbltool recover 或用编辑器打开此表";
  return "运行 “tbltool recover " + status.path() + "” 或用编辑器打开此表";
}

// What failed on the way to a table that needs recovery: the rollback, or
// the change and then its rollback.
std::string Failures(const Status& status) {
  // The immediate cause is taken as the failed change and the deepest cause as the failed
  // rollback; links in between are not described. With a single cause it reads "复原失败：<cause>".
  // With status→A→B it reads "<A>；复原也失败：<B>". With no cause it falls back to the detail text.
  const Status* first = status.cause();
  if (first == nullptr) return status.detail();
  const Status* last = first;
  while (last->cause() != nullptr) last = last->cause();
  if (last == first) return "复原失败：" + Describe(*first);
  return Describe(*first) + "；复原也失败：" + Describe(*last);
}

// How a failure about a field names it (facts 0-2): by its label, or by its
// offset when it has none.
std::string FieldNamed(const Status& status) {
  const std::string& label = status.fact(0);
  // The "fixed" marker in fact 2 is checked before the label, so a fixed field is named by its
  // offset (fact 1) even when it has a label.
  if (status.fact(2) == "fixed") return "偏移 " + status.fact(1) + " 处的固定字段";
  if (!label.empty()) return "字段“" + label + "”";
  return "偏移 " + status.fact(1) + " 处的字段";
}

// The sentence of the failure that led to `status`.
std::string Because(const Status& status) {
  // Empty when there is no cause, so the wrapping sentences then end at their colon.
  return status.cause() ? Describe(*status.cause()) : std::string();
}

// A number given in decimal, in hexadecimal: "U+4E00" for a code point,
// "0xC3" for a byte.
std::string Hex(const std::string& decimal, const char* format) {
  char text[24];
  // strtoul reads the leading digits and gives 0 for text that is not a number. "19968" with
  // "U+%04lX" gives "U+4E00", and "195" with "0x%02lX" gives "0xC3"; snprintf cuts anything longer
  // than the 24-byte buffer.
  std::snprintf(text, sizeof text, format, std::strtoul(decimal.c_str(), nullptr, 10));
  return text;
}
std::string CodePoint(const std::string& decimal) { return Hex(decimal, "U+%04lX"); }
std::string HexByte(const std::string& decimal) { return Hex(decimal, "0x%02lX"); }

// "第 L 行第 C 列：" from a line and column given as facts; empty without them.
std::string LinePlace(const std::string& line, const std::string& column) {
  // Only the line is checked; a place with a line and no column still prints both parts.
  if (line.empty()) return {};
  return "第 " + line + " 行第 " + column + " 列：";
}

// What is wrong at the JSON pointer that is fact 0 of a layout's or rules
// file's fault: "/fields/3/width：<what>", or <what> alone for the whole file.
std::string Placed(const Status& status, const std::string& what) {
  const std::string& pointer = status.fact(0);
  // An empty pointer means the fault is in the file as a whole, so no place goes in front.
  return pointer.empty() ? what : pointer + "：" + what;
}

// Twice the number in `fact` (a count of bytes written in decimal).
std::string Twice(const std::string& fact) {
  unsigned long long n = 0;
  for (char c : fact) {
    // A fact with any non-digit gives "?", and an empty fact gives "0". "4" gives "8": four bytes
    // need eight hex digits.
    if (c < '0' || c > '9') return "?";
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return std::to_string(2 * n);
}

// Each case turns the code, detail and facts into one clause; the step and path are left to
// Describe.
std::string Reason(const Status& status) {
  const std::string& detail = status.detail();
  switch (status.code()) {
    case StatusCode::kOk:
      return {};
    case StatusCode::kNotFound:
      return "文件不存在";
    case StatusCode::kNoAccess:
      return "没有访问权限";
    case StatusCode::kLocked:
      return "文件正被其他程序写入";
    case StatusCode::kNoSpace:
      return "磁盘已满";
    case StatusCode::kIoError:
      // An empty system message becomes "未知错误", and the error number is always appended.
      return "系统错误：" + (detail.empty() ? std::string("未知错误") : detail) + "（错误码 " +
             std::to_string(status.errorNumber()) + "）";
    case StatusCode::kReadOnly:
      return "文件以只读方式打开";
    case StatusCode::kStillReading:
      return "只有不在读取中的只读表才能重新打开";
    case StatusCode::kNotRegular:
      return "不是普通文件";
    case StatusCode::kClosed:
      return "文件已关闭";
    case StatusCode::kOffsetTooLarge:
      return "文件位置超出范围";
    case StatusCode::kWriteStalled:
      return "写入未完成：系统没有接受任何数据";
    case StatusCode::kShortRead:
      return "文件比预期的短，读取不完整";
    case StatusCode::kBadRecordSize:
      return "记录大小无效";
    case StatusCode::kNoSuchRecord:
      return "文件中没有这条完整的记录";
    case StatusCode::kTableFull:
      // 2147483647 is the largest signed 32-bit value, the limit the code gives for the record
      // count.
      return "表已满：最多 2147483647 条记录";
    case StatusCode::kTooManyRecords:
      return "记录数超出表的上限 2147483647 条";
    case StatusCode::kLengthChanged:
      return "文件长度与列出的记录数不符，可能已被其他程序改动，请重新打开";
    case StatusCode::kDanglingLink:
      return "链接“" + detail + "”指向的文件不存在";
    case StatusCode::kNoTemporaryName:
      return "找不到未被占用的临时文件名";
    case StatusCode::kPathNotUtf8:
      return "文件名不是有效的 UTF-8 文本";
    case StatusCode::kBadPath:
      return "文件名无效";
    case StatusCode::kPathTooLong:
      return "文件名过长";
    // An empty path is worded the same as a missing file.
    case StatusCode::kEmptyPath:
      return "文件不存在";
    case StatusCode::kWriteInProgress:
      return "文件正在被写入，等待超时，请稍后再试";
    case StatusCode::kReadersBusy:
      return "文件正在被其他程序读取，等待超时，请稍后再试";
    case StatusCode::kLeftJournal:
      // The cause, when there is one, goes in parentheses before the recovery hint.
      return std::string("表有一次没有完成的写入，需要先恢复") +
             (status.cause() ? "（" + Describe(*status.cause()) + "）" : "") + "：" +
             RecoverHint(status);
    case StatusCode::kNeedsRecovery:
      // Whatever failed, the change, the rollback or both, comes first, then the hint to recover
      // once the disk is fine.
      return Failures(status) + "。表需要恢复：磁盘恢复正常后" + RecoverHint(status);
    case StatusCode::kJournalDamaged:
      return "日志写完后已损坏（校验不符），里面的旧数据不可信";
    case StatusCode::kJournalOldFormat:
      return "日志是旧版本的程序写的，无法确认它属于这个表";
    case StatusCode::kNotAJournal:
      return "这不是本程序写的日志";
    case StatusCode::kJournalRecordSize:
      return "日志是记录大小为 " + detail + " 字节的表的，不属于这个表";
    case StatusCode::kJournalLength:
      return "表的长度既不是日志记下的改动前的长度，也不是改动后的长度，日志不属于这个表";
    case StatusCode::kJournalContent:
      return "表在偏移 " + detail +
             " 处的字节既不是日志记下的改动前的，也不是改动后的，日志不属于这个表";
    case StatusCode::kJournalWithoutTable:
      return "表文件不存在，日志是一个已不在的表留下的；新建的表不能与它同在";
    case StatusCode::kBadTableLength:
      return "文件长度 " + detail +
             " 字节不是 4 加记录大小的整数倍（末尾有残缺的记录），为免丢失数据不做改动；请先用 "
             "tbltool check 检查";
    case StatusCode::kBadCountField:
      return "文件头的记录数 " + detail +
             " 与文件中完整记录的条数不符，为免丢失数据不做改动；请先用 tbltool check 检查";
    case StatusCode::kUnknownTable:
      return "未知的表“" + detail + "”";
    case StatusCode::kUnknownFileName:
      return "文件名“" + detail + "”不是已知的表文件名";
    case StatusCode::kWrongUsage:
      // For this code the detail text is the whole sentence.
      return detail;
    case StatusCode::kOutOfMemory:
      return "内存不足";
    case StatusCode::kImportProblems:
      return "记录有错误";
    case StatusCode::kFileMissing:
      return "文件“" + detail + "”不存在";
    case StatusCode::kNotAFile:
      return "“" + detail + "”不是普通文件";
    case StatusCode::kLengthNotOfTable:
      // The detail text is the file, fact 1 its length, fact 2 the table and fact 3 that table's
      // record size.
      return "文件“" + detail + "”的长度（" + status.fact(1) + " 字节）不合表 " + status.fact(2) +
             "：记录大小是 " + status.fact(3) + " 字节";
    case StatusCode::kTwoTables:
      return "两个文件不是同一个表：“" + detail + "”是 " + status.fact(1) + "，“" + status.fact(2) +
             "”是 " + status.fact(3);
    case StatusCode::kTableNotNamed:
      return "文件名认不出表，请用 --table 指定表";
    case StatusCode::kTooManyToCompare:
      return "记录太多，无法比较";
    case StatusCode::kBytesOutsideRecord:
      return "偏移 " + detail + " 处的 " + status.fact(1) + " 字节超出了记录（" + status.fact(2) +
             " 字节）";
    case StatusCode::kInRecord:
      // The record number goes in front of the cause's sentence, which carries what went wrong.
      return "记录 " + detail + "：" + Because(status);
    case StatusCode::kInAddedRecord:
      return "新增的第 " + detail + " 条记录：" + Because(status);
    case StatusCode::kStopped:
      return "操作已停止";
    case StatusCode::kUndecidedConflict:
      return "第 " + detail + " 处冲突还没有选择";
    case StatusCode::kChoiceWidth:
      return "第 " + detail + " 处冲突是 " + status.fact(1) + " 个字节，选的却是 " +
             status.fact(2) + " 个";
    case StatusCode::kCountShrank:
      return "读取记录数时文件变短了";
    case StatusCode::kNotAnIndex:
      return "序号“" + detail + "”不是非负整数";
    case StatusCode::kUnknownFormat:
      return "未知的格式“" + detail + "”：只能是 csv 或 json";
    case StatusCode::kUnknownEncoding:
      return "未知的编码“" + detail + "”：只能是 utf-8-bom、utf-8 或 gbk";
    case StatusCode::kNotJson:
      // Line "3" and column "7" give "第 3 行第 7 列：不是有效的 JSON"; without a line only the complaint is
      // left.
      return LinePlace(status.fact(0), status.fact(1)) + "不是有效的 JSON";
    case StatusCode::kJsonTooDeep:
      return LinePlace(status.fact(0), status.fact(1)) + "嵌套超过 " + status.fact(2) + " 层";
    case StatusCode::kLayoutTooLarge:
      return Placed(status, "文件过大（" + status.fact(1) + " 字节，最多 1 MiB）");
    case StatusCode::kLayoutUnreadable:
      // The underlying read failure is given in full, or nothing when no cause is attached.
      return Placed(status, "无法读取：" + (status.cause() ? Describe(*status.cause()) : ""));
    case StatusCode::kLayoutUnknownKey:
      return Placed(status, "未知的键“" + status.fact(1) + "”");
    case StatusCode::kLayoutMissingKey:
      return Placed(status, "缺少必需的键“" + status.fact(1) + "”");
    case StatusCode::kLayoutNotObject:
      return Placed(status, "应为 JSON 对象");
    case StatusCode::kLayoutNotUnsigned:
      return Placed(status, "应为非负整数");
    case StatusCode::kLayoutNotInteger:
      return Placed(status, "应为整数");
    case StatusCode::kLayoutNotString:
      return Placed(status, "应为字符串");
    case StatusCode::kLayoutNotBool:
      return Placed(status, "应为 true 或 false");
    case StatusCode::kLayoutNotArray:
      return Placed(status, "应为数组");
    case StatusCode::kLayoutNotLines:
      return Placed(status, "应为字符串数组（每行一个）");
    case StatusCode::kLayoutNotKindName:
      return Placed(status, "应为类型名（字符串）");
    case StatusCode::kLayoutNumberTooLarge:
      return Placed(status, status.fact(1) + " 太大，最多 " + status.fact(2));
    case StatusCode::kLayoutUnknownKind:
      return Placed(status, "未知的类型“" + status.fact(1) +
                                "”（可用：int8、uint8、int16、uint16、int32、uint32、int64、"
                                "uint64、float32、float64、text、bytes）");
    case StatusCode::kLayoutWidthOfKind:
      return Placed(status, "宽度 " + status.fact(1) + " 不符合类型 " + status.fact(2) + "（应为 " +
                                status.fact(3) + "）");
    case StatusCode::kLayoutZeroWidth:
      return Placed(status, "宽度不能为 0");
    case StatusCode::kLayoutNotHex:
      // Fact 1 is the byte count and Twice turns it into hex digits: 4 bytes ask for 8 digits.
      return Placed(status, "应为 " + status.fact(1) + " 字节的十六进制数据（" +
                                Twice(status.fact(1)) + " 位十六进制数字）");
    case StatusCode::kLayoutOutOfRange:
      // Fact 2, the value that is out of range, is optional and goes in front when present; fact 1
      // is the kind, put into words by KindWords.
      return Placed(status, (status.fact(2).empty() ? "" : status.fact(2) + " ") + "超出 " +
                                KindWords(status.fact(1)) + "范围");
    case StatusCode::kLayoutNotReal:
      return Placed(status, "应为数字，或 \"inf\"、\"-inf\"、\"nan\"");
    case StatusCode::kLayoutPastRecord:
      return Placed(status, "偏移 " + status.fact(1) + " 加宽度 " + status.fact(2) +
                                " 超出记录大小 " + status.fact(3));
    case StatusCode::kLayoutNotBox:
      return Placed(status, "应为 \"edit\" 或 \"memo\"");
    case StatusCode::kLayoutMemoNotText:
      return Placed(status, "只有 text 字段可以用多行框");
    case StatusCode::kLayoutEmptyControl:
      return Placed(status, "控件名不能为空");
    case StatusCode::kLayoutBytesDefault:
      return Placed(status, "bytes 字段的默认值只能是 0");
    case StatusCode::kLayoutOffScreen:
      return Placed(status, "超出屏幕坐标范围");
    case StatusCode::kLayoutHalfSize:
      return Placed(status, "宽度和高度须同时给出（都不给则自动排列窗口）");
    case StatusCode::kLayoutNotTwoColumns:
      return Placed(status, "应为两列的数组");
    case StatusCode::kLayoutNoColumnField:
      return Placed(status, "偏移 " + status.fact(1) + " 处没有 " + status.fact(2) + " 字段");
    case StatusCode::kLayoutZeroRecordSize:
      return Placed(status, "记录大小不能为 0");
    case StatusCode::kLayoutEmptyTable:
      return Placed(status, "表名不能为空");
    case StatusCode::kLayoutNoFields:
      return Placed(status, "应为至少有一个字段的数组");
    case StatusCode::kLayoutSameLabel:
      return Placed(status, "标签“" + status.fact(1) + "”与 /fields/" + status.fact(2) + " 重复");
    case StatusCode::kLayoutSameControl:
      return Placed(status, "控件名“" + status.fact(1) + "”与 /fields/" + status.fact(2) + " 重复");
    case StatusCode::kLayoutOverlap:
      return Placed(status, "与 " + status.fact(1) + "（偏移 " + status.fact(2) + "，宽度 " +
                                status.fact(3) + "）重叠");
    case StatusCode::kRulesUnknownKey:
      return Placed(status, "不认识的键");
    case StatusCode::kRulesWrongType: {
      const std::string& type = status.fact(1);
      // The four known type names are put into words; any other name is shown as given.
      return Placed(status, std::string("应是") + (type == "object"    ? "对象"
                                                   : type == "text"    ? "文本"
                                                   : type == "number"  ? "数"
                                                   : type == "boolean" ? "true 或 false"
                                                                       : type));
    }
    case StatusCode::kRulesUnknownTable:
      return Placed(status, "没有表“" + status.fact(1) + "”");
    case StatusCode::kRulesUnknownField:
      return Placed(status, "表 " + status.fact(2) + " 没有字段“" + status.fact(1) + "”");
    case StatusCode::kRulesNotNumeric:
      return Placed(status, "字段“" + status.fact(1) + "”不是整数，不能有范围、枚举或标志");
    case StatusCode::kRulesRefToText:
      return Placed(status, "字段“" + status.fact(1) + "”既不是整数也不是文本，不能引用");
    case StatusCode::kRulesSeparatorNotText:
      return Placed(status, "字段“" + status.fact(1) + "”不是文本，不能有分隔符");
    case StatusCode::kRulesBadValue:
      return Placed(status, "“" + status.fact(1) + "”不是这里可用的整数");
    case StatusCode::kRulesRepeatedValue:
      return Placed(status, "值 " + status.fact(1) + " 给出了不止一次");
    case StatusCode::kRulesLoop: {
      std::string loop;
      // Facts from 1 onward are the links of the loop until the first empty one. Facts a, b, a
      // give "a → b → a".
      for (size_t i = 1; !status.fact(i).empty(); ++i) {
        loop += (i == 1 ? "" : " → ") + status.fact(i);
      }
      return Placed(status, "引用绕成了圈：" + loop);
    }
    case StatusCode::kWideText:
      return "文件以 " + detail + " 字节顺序标记开头：请另存为 UTF-8 或 GBK 再导入";
    case StatusCode::kJsonSyntax:
      return "不是有效的 JSON：" + LinePlace(status.fact(0), status.fact(1)) + status.fact(2);
    case StatusCode::kJsonNumberRange:
      return "不是有效的 JSON：" + LinePlace(status.fact(0), status.fact(1)) + "数值超出范围（" +
             status.fact(2) + "）";
    case StatusCode::kImportShape:
      return "JSON 应是 {\"table\": …, \"records\": [{\"标签\": \"文本\", …}, …]} 的形式";
    case StatusCode::kInputChanged:
      return "读取时文件被改动了";
    case StatusCode::kCsvEmpty:
      return "CSV 文件是空的：没有标题行";
    case StatusCode::kCsvOpenQuote:
      return "引号没有闭合";
    case StatusCode::kCsvAfterQuote:
      return "闭合的引号后面还有字符";
    case StatusCode::kCsvStrayQuote:
      return "没有引号的单元格中含有引号";
    case StatusCode::kCsvCellCount:
      return "这一行有 " + status.fact(0) + " 个单元格，标题行有 " + status.fact(1) + " 个";
    case StatusCode::kCsvHeaderNotUtf8:
      return "标题行不是 UTF-8 文本；GBK 编码的文件请加 --encoding gbk";
    case StatusCode::kImportNoField:
      return "表 " + detail + " 没有这个字段";
    case StatusCode::kImportSameKey:
      return "与键“" + status.fact(0) + "”是同一个字段“" + status.fact(1) + "”";
    case StatusCode::kImportSameColumn:
      return "与列“" + status.fact(0) + "”是同一个字段“" + status.fact(1) + "”";
    case StatusCode::kImportRepeatedKey:
      return "这个键在记录中出现了不止一次";
    case StatusCode::kImportNotObject:
      return "记录应是一个 {\"标签\": \"文本\", …} 对象";
    case StatusCode::kImportNotText:
      return "值应是文本（或整数），而不是 " + detail;
    case StatusCode::kImportOtherTable:
      // A non-empty fact 2 means the "table" value was not text. Otherwise fact 0 names the table
      // it claimed, and fact 1 is always the table being imported into.
      return "“table”说记录属于" +
             (status.fact(2).empty() ? "表 " + status.fact(0) : std::string("不是文本的表名")) +
             "，不是表 " + status.fact(1);
    case StatusCode::kImportNotOfKind: {
      // A non-empty fact 1 means the cell text in fact 0 was cut short, so an ellipsis follows it.
      // Fact 2 is the kind, and fact 3 the width that bytes fields need.
      const std::string cell = "“" + status.fact(0) + (status.fact(1).empty() ? "" : "…") + "”";
      if (status.fact(2) == "bytes") {
        return cell + "不是 " + status.fact(3) + " 字节的十六进制数据（每字节两位十六进制数字）";
      }
      return cell + "不是 " + KindWords(status.fact(2));
    }
    case StatusCode::kRecordNotJson:
      return "记录 " + status.fact(0) + " 无法写成 JSON：" + status.fact(1);
    case StatusCode::kNotGbk:
      // The detail text is the character itself; fact 1 is its code point in decimal, shown as U+
      // hex.
      return "字符“" + detail + "”(" + CodePoint(status.fact(1)) + ")无法用 GBK 编码";
    case StatusCode::kBadUtf8:
      // The detail text is the bad byte in decimal, shown as hex, and fact 1 its position.
      return "文本含有无效的 UTF-8 字节 " + HexByte(detail) + "（第 " + status.fact(1) + " 字节）";
    case StatusCode::kNoGbkConverter:
      return "系统不支持 GBK（代码页 936）转换，无法编码文本";
    case StatusCode::kFieldNotEncodable:
      // The field is named from facts 0 to 2, and the cause gives why it cannot be encoded.
      return FieldNamed(status) + "：" + Because(status);
    case StatusCode::kFieldHasZero:
      return FieldNamed(status) + "含有空字符(U+0000)，无法保存";
    case StatusCode::kFieldTooLong:
      // Facts 3 and 4 follow FieldNamed's three: the encoded length and the field's limit.
      return FieldNamed(status) + "过长：" + status.fact(3) + " 字节，最多 " + status.fact(4) +
             " 字节";
    case StatusCode::kFieldKindUnknown:
      return FieldNamed(status) + "的类型未知";
    case StatusCode::kFixedNotHex:
      return FieldNamed(status) + "的常量“" + status.fact(3) + "”不是 " + status.fact(4) +
             " 字节的十六进制数据";
    case StatusCode::kFixedOutOfRange:
      return FieldNamed(status) + "的常量 " + status.fact(3) + " 超出 " +
             KindWords(status.fact(4)) + "范围";
    case StatusCode::kRangesOutOfOrder:
      return "改动的字节范围次序不对";
    case StatusCode::kRowsOutOfStep:
      return "文件中的记录数与列表不符";
    case StatusCode::kNoSuchRow:
      return "没有第 " + detail + " 行记录";
    case StatusCode::kNoRecordSelected:
      return "没有选中的记录";
    case StatusCode::kNothingToUndo:
      return "没有可撤销的改动";
    case StatusCode::kNothingToRedo:
      return "没有可重做的改动";
    case StatusCode::kChangeMoved:
      return "改动所涉及的记录已不在原处";
    case StatusCode::kRecordGone:
      return "第 " + detail + " 条记录已不在文件中";
    case StatusCode::kRecordMoved:
      return "第 " + detail + " 条记录已不在原处";
    case StatusCode::kRecordNoPlace:
      return "第 " + detail + " 条记录无法放回原处";
    case StatusCode::kNoFreeId:
      return "没有比最大编号更大的编号可用";
    case StatusCode::kBoxNotEncodable:
      return Because(status) + "，无法保存";
    case StatusCode::kBoxHasZero:
      return "含有空字符(U+0000)，无法保存";
    case StatusCode::kBoxTooLong:
      return "超出长度：" + detail + " 字节，最多 " + status.fact(1) + " 字节";
    case StatusCode::kBoxOutOfRange:
      // The detail text is the kind, facts 1 and 2 the bounds, and fact 3 the value stored in
      // place of the one typed.
      return "超出 " + detail + " 的范围 " + status.fact(1) + "～" + status.fact(2) +
             "，将保存为 " + status.fact(3);
    case StatusCode::kBoxNotNumber:
      return "不是有效的数字，将保存为 " + detail;
    case StatusCode::kBoxNotHex:
      return "不是有效的十六进制字节，将保存为 " + detail;
    case StatusCode::kInvalidInput:
      return detail;
  }
  // A code outside the switch is described by its detail text alone.
  return detail;
}

}  // namespace

std::string KindWords(const std::string& kind) {
  // A linear lookup of the layout's kind names, used by the out-of-range and not-of-kind
  // sentences; an unknown kind gives "?".
  static const std::pair<const char*, const char*> kWords[] = {
      {"int8", "8 位整数"},       {"uint8", "8 位无符号整数"},
      {"int16", "16 位整数"},     {"uint16", "16 位无符号整数"},
      {"int32", "32 位整数"},     {"uint32", "32 位无符号整数"},
      {"int64", "64 位整数"},     {"uint64", "64 位无符号整数"},
      {"float32", "32 位浮点数"}, {"float64", "64 位浮点数"},
      {"text", "文本"},           {"bytes", "十六进制字节"},
  };
  for (const auto& [name, words] : kWords) {
    if (kind == name) return words;
  }
  return "?";
}

// The reason alone, without the step and path that Describe puts in front.
std::string DescribeAlone(const Status& status) { return Reason(status); }

std::string Describe(const Status& status) {
  std::string reason = Reason(status);
  const std::string& path = status.path();
  // The step decides the prefix. kOpenFile with path "a.dat" and code kNotFound gives
  // "无法打开文件“a.dat”：文件不存在". kReadInput shares kReadFile's wording, and kWriteStdout names no path.
  switch (status.step()) {
    case StatusStep::kNone:
      return reason;
    case StatusStep::kOpenFile:
      return "无法打开文件“" + path + "”：" + reason;
    case StatusStep::kReadFile:
    case StatusStep::kReadInput:
      return "无法读取文件“" + path + "”：" + reason;
    case StatusStep::kCreateFile:
      return "无法创建文件“" + path + "”：" + reason;
    case StatusStep::kWriteFile:
      return "写入文件“" + path + "”失败：" + reason;
    case StatusStep::kWriteStdout:
      return "写入标准输出失败：" + reason;
    case StatusStep::kUseJournal:
      // The journal step names the journal file, which was neither applied nor deleted.
      return "表旁的日志“" + path + "”没有应用，也没有删除：" + reason;
    case StatusStep::kLayoutFile:
      return "布局文件“" + path + "”：" + reason;
    case StatusStep::kRulesFile:
      return "规则文件“" + path + "”：" + reason;
  }
  return reason;
}

}  // namespace tbl
