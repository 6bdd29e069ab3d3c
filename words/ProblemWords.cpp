/*
 * Puts each TableProblem kind into one sentence built from the facts that kind carries; a kind not
 * in the switch gives an empty string. A duplicate ID lists at most kRowsInSentence rows. The
 * journal kinds tell the user which tbltool recover command to run on the table, and
 * RefusedJournal reuses the Status sentence from Reasons.
 */
#include "words/ProblemWords.h"

#include "words/Reasons.h"

namespace tbl {

namespace {

// The sentence names this many rows of an ID; the problem's `rows` has them all.
constexpr size_t kRowsInSentence = 20;

// Gives the row and the field's label; the callers append the problem with no space between.
std::string Where(const TableProblem& p) {
  return "记录 " + std::to_string(p.row) + " 的字段“" + p.field + "”";
}

std::string HexByte(int byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Only the low eight bits are shown, always as two uppercase digits: 195 has high nibble 12 and
  // low nibble 3, which gives "0xC3".
  return std::string("0x") + kDigits[(byte >> 4) & 0xF] + kDigits[byte & 0xF];
}

std::string Duplicates(const TableProblem& p) {
  const size_t n = p.rows.size();
  std::string rowList;
  // With 25 rows the sentence gives the count 25, lists the first 20 and ends with "等". With 20 or
  // fewer rows it lists all of them and gives no count.
  for (size_t k = 0; k < n && k < kRowsInSentence; ++k) {
    rowList += (k > 0 ? "、" : "") + std::to_string(p.rows[k]);
  }
  const std::string id = "编号 " + std::to_string(p.id);
  return n > kRowsInSentence
             ? id + " 重复出现在 " + std::to_string(n) + " 条记录中：记录 " + rowList + " 等"
             : id + " 重复出现在记录 " + rowList + " 中";
}

}  // namespace

std::string DescribeProblem(const TableProblem& p) {
  switch (p.kind) {
    case ProblemKind::ShortFile:
      return "文件只有 " + std::to_string(p.bytes) + " 字节，连记录数都放不下";
    case ProblemKind::PartialTail:
      return "文件长度 " + std::to_string(p.size) + " 字节不是 4 加记录大小 " +
             std::to_string(p.recordSize) + " 的整数倍：末尾有 " + std::to_string(p.bytes) +
             " 字节的残缺记录";
    case ProblemKind::CountMismatch:
      return "文件头的记录数是 " + std::to_string(p.countField) + "，而文件中有 " +
             std::to_string(p.listed) + " 条完整记录";
    case ProblemKind::DuplicateId:
      return Duplicates(p);
    case ProblemKind::UnterminatedText:
      return Where(p) + "在 " + std::to_string(p.width) + " 字节内没有结尾的零字节";
    case ProblemKind::UndecodableText:
      return Where(p) + "含有无法按 GBK 解码的字节 " + HexByte(p.badByte);
    case ProblemKind::LeftJournal:
      return "表旁留有一次没有完成的写入的日志“" + p.journal +
             "”，表需要恢复：运行 “tbltool recover " + p.table + "”";
    case ProblemKind::TornJournal:
      return "表旁留有一份没写完的日志“" + p.journal + "”，表本身完好；运行 “tbltool recover " +
             p.table + "” 可将其删除";
    case ProblemKind::RefusedJournal:
      // The refusal's own sentence comes from Describe, and the discard hint follows it.
      return Describe(p.refusal) + "；确认不再需要后可运行 “tbltool recover --discard " + p.table +
             "” 删除它";
  }
  return {};
}

}  // namespace tbl
