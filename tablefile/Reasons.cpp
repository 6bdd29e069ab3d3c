/*
 * Turns a Status into one Chinese sentence for people. Reason picks the text by the status code
 * and fills in its detail, path, numbered facts and chained causes. Describe then puts a prefix
 * for the failed step, naming the file, in front of that reason. The two call each other through
 * causes: Because, Failures and the kLeftJournal case describe the nested Status with Describe, so
 * a chain reads from the outer failure to the inner one. Small helpers turn decimal facts into
 * hexadecimal and field kind names into words.
 */
#include "tablefile/Reasons.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tbl {

namespace {

// How to recover the table the status names (its path), or a table.
std::string RecoverHint(const Status& status) {
  // With an empty path the hint names no file. Otherwise the quoted command carries the path, so
  // path "a.tbl" gives the command "tbltool recover a.tbl".
  if (status.path().empty()) return "运行 tbltool recover 或用编辑器打开此表";
  return "运行 “tbltool recover " + status.path() + "” 或用编辑器打开此表";
}

// What failed on the way to a table that needs recovery: the rollback, or
// the change and then its rollback.
std::string Failures(const Status& status) {
  // With no cause this returns the detail. With one cause it gives the rollback failure alone.
  // With a longer chain it gives the first and the last cause, and links in between are left out.
  // For example, a chain status→A→B→C reads as A followed by "rollback also failed: C".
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
  // Fact 2 being "fixed" wins over a label, so a fixed field is always named by its offset (fact
  // 1). Other fields use their label (fact 0), or their offset when the label is empty.
  const std::string& label = status.fact(0);
  if (status.fact(2) == "fixed") return "偏移 " + status.fact(1) + " 处的固定字段";
  if (!label.empty()) return "字段“" + label + "”";
  return "偏移 " + status.fact(1) + " 处的字段";
}

// The sentence of the failure that led to `status`.
std::string Because(const Status& status) {
  // Returns an empty string when there is no cause, so the sentence simply ends after its own
  // part.
  return status.cause() ? Describe(*status.cause()) : std::string();
}

// A number given in decimal, in hexadecimal: "U+4E00" for a code point,
// "0xC3" for a byte.
std::string Hex(const std::string& decimal, const char* format) {
  // strtoul reads the decimal text, and text that is not a number gives 0. snprintf cuts the
  // result to fit the buffer. For example, "19968" with "U+%04lX" gives "U+4E00", and "195" with
  // "0x%02lX" gives "0xC3".
  char text[24];
  std::snprintf(text, sizeof text, format, std::strtoul(decimal.c_str(), nullptr, 10));
  return text;
}
std::string CodePoint(const std::string& decimal) { return Hex(decimal, "U+%04lX"); }
std::string HexByte(const std::string& decimal) { return Hex(decimal, "0x%02lX"); }

// A field kind's name as people read it ("8 位无符号整数" for uint8).
std::string KindWords(const std::string& kind) {
  // A plain linear search over the table. A kind that is not in the table yields "?".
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

// Each code has its own text. kOk gives an empty string. The return after the switch covers a code
// value outside the listed cases by falling back to the detail.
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
    case StatusCode::kEmptyPath:
      return "文件不存在";
    case StatusCode::kWriteInProgress:
      return "文件正在被写入，等待超时，请稍后再试";
    case StatusCode::kReadersBusy:
      return "文件正在被其他程序读取，等待超时，请稍后再试";
    case StatusCode::kLeftJournal:
      // The cause, when present, goes in parentheses before the recovery hint, so the reader
      // learns what kept the journal from being applied.
      return std::string("表有一次没有完成的写入，需要先恢复") +
             (status.cause() ? "（" + Describe(*status.cause()) + "）" : "") + "：" +
             RecoverHint(status);
    case StatusCode::kNeedsRecovery:
      // Names what failed (the change and/or the rollback) first, then says the table needs
      // recovery and how to recover it.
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
      return detail;
    case StatusCode::kOutOfMemory:
      return "内存不足";
    case StatusCode::kImportProblems:
      return "记录有错误";
    case StatusCode::kNotGbk:
      // The detail holds the character itself. Fact 1 holds its code point in decimal, shown as U+
      // hexadecimal.
      return "字符“" + detail + "”(" + CodePoint(status.fact(1)) + ")无法用 GBK 编码";
    case StatusCode::kBadUtf8:
      // The detail holds the bad byte's value in decimal, shown as 0x hexadecimal. Fact 1 holds
      // its position in the text.
      return "文本含有无效的 UTF-8 字节 " + HexByte(detail) + "（第 " + status.fact(1) + " 字节）";
    case StatusCode::kNoGbkConverter:
      return "系统不支持 GBK（代码页 936）转换，无法编码文本";
    case StatusCode::kFieldNotEncodable:
      return FieldNamed(status) + "：" + Because(status);
    case StatusCode::kFieldHasZero:
      return FieldNamed(status) + "含有空字符(U+0000)，无法保存";
    case StatusCode::kFieldTooLong:
      // Facts 0 to 2 name the field through FieldNamed. Fact 3 is the encoded length and fact 4
      // the maximum.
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
      // The detail is the kind. Facts 1 and 2 are the bounds, and fact 3 is the value that will be
      // stored instead.
      return "超出 " + detail + " 的范围 " + status.fact(1) + "～" + status.fact(2) +
             "，将保存为 " + status.fact(3);
    case StatusCode::kBoxNotNumber:
      return "不是有效的数字，将保存为 " + detail;
    case StatusCode::kBoxNotHex:
      return "不是有效的十六进制字节，将保存为 " + detail;
    case StatusCode::kInvalidInput:
      return detail;
  }
  return detail;
}

}  // namespace

// The step chooses a prefix naming the file in quotes. kNone gives the bare reason. Both read
// steps share one wording. The final return covers step values outside the listed cases.
std::string Describe(const Status& status) {
  std::string reason = Reason(status);
  const std::string& path = status.path();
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
      // For this step the path is the journal's path, not the table's.
      return "表旁的日志“" + path + "”没有应用，也没有删除：" + reason;
  }
  return reason;
}

}  // namespace tbl
