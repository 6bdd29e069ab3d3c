#include "tablefile/Reasons.h"

namespace tbl {

namespace {

// How to recover the table the status names (its path), or a table.
std::string RecoverHint(const Status& status) {
  if (status.path().empty()) return "运行 tbltool recover 或用编辑器打开此表";
  return "运行 “tbltool recover " + status.path() + "” 或用编辑器打开此表";
}

// What failed on the way to a table that needs recovery: the rollback, or
// the change and then its rollback.
std::string Failures(const Status& status) {
  const Status* first = status.cause();
  if (first == nullptr) return status.detail();
  const Status* last = first;
  while (last->cause() != nullptr) last = last->cause();
  if (last == first) return "复原失败：" + Describe(*first);
  return Describe(*first) + "；复原也失败：" + Describe(*last);
}

// What led to `status`, for a failure that names only where it happened.
std::string Because(const Status& status) {
  return status.cause() ? Describe(*status.cause()) : std::string();
}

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
      return std::string("表有一次没有完成的写入，需要先恢复") +
             (status.cause() ? "（" + Describe(*status.cause()) + "）" : "") + "：" +
             RecoverHint(status);
    case StatusCode::kNeedsRecovery:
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
    case StatusCode::kFileMissing:
      return "文件“" + detail + "”不存在";
    case StatusCode::kNotAFile:
      return "“" + detail + "”不是普通文件";
    case StatusCode::kLengthNotOfTable:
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
    case StatusCode::kInvalidInput:
      return detail;
  }
  return detail;
}

}  // namespace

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
      return "表旁的日志“" + path + "”没有应用，也没有删除：" + reason;
  }
  return reason;
}

}  // namespace tbl
