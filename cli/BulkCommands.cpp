// tbltool update and replace: one change to every record a condition picks,
// all or nothing. Every picked record is changed in memory first, a record
// at a time; a record that cannot take the change stops the command before
// anything is written. The new table is written beside the old one and
// renamed over it under one hold of the writer lock, as patch does, so that
// after a crash the table is the old one or the new one.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FileArgs.h"
#include "cli/Output.h"
#include "editor/FieldConversion.h"
#include "editor/RecordBoxes.h"
#include "exchange/BulkChange.h"
#include "exchange/Formats.h"
#include "schemas/FieldKinds.h"
#include "tablefile/TableFile.h"
#include "tablefile/TableWriter.h"
#include "words/Reasons.h"

namespace tbl::cli {
namespace {

// Heads every error report of update and replace. At most 20 problem lines are printed. Records
// are read 4096 at a time, both in the writing pass and in ReadRecords pieces.
constexpr char kUpdateFailed[] = "批量修改失败";
constexpr size_t kProblemsShown = 20;
constexpr int64_t kPiece = 4096;  // records read at a time

// Options of update and replace alike. update uses `assigns`, replace uses field, from, to and
// regex, and both use file, where and dryRun.
struct BulkOptions {
  FileArgs file;
  std::string where;
  bool dryRun = false;
  std::vector<std::string> assigns;  // update
  std::string field, from, to;       // replace
  bool regex = false;
};

// The sentence for a fault in what the command line says.
std::string FaultReason(const TableSchema& schema, const ExpressionFault& f) {
  using Kind = ExpressionFault::Kind;
  // kNone gives empty text. Every other kind names the offending text from the fault.
  switch (f.kind) {
    case Kind::kNone:
      return {};
    case Kind::kUnknownField:
      return "表 " + schema.name + " 没有字段“" + f.text + "”（运行 “tbltool schema " +
             schema.name + "” 查看字段）";
    case Kind::kNoOperator:
      return "“" + f.text + "”不是 字段=值、字段<值、字段~文本 之类的比较，也不是 and、or、not";
    case Kind::kBadNumber:
      return "“" + f.text + "”不是这个字段能存的数字";
    case Kind::kNotNumeric:
      return "字段“" + f.text + "”不是数字，不能比较大小或做算术";
    case Kind::kNotText:
      return "字段“" + f.text + "”不是文本字段";
    case Kind::kDoesNotFit:
      return "文本“" + f.text + "”放不进这个字段（太长，或含有代码页 936 没有的字符）";
    case Kind::kExpectedCondition:
      // Empty fault text means the expression ended where a condition was expected.
      return f.text.empty() ? "表达式不完整：这里应有一个条件" : "“" + f.text + "”处应有一个条件";
    case Kind::kUnclosedParen:
      return "括号没有配对";
    case Kind::kUnexpected:
      return "多余的“" + f.text + "”";
    case Kind::kUnclosedQuote:
      return "引号没有配对";
    case Kind::kBadRange:
      return "“" + f.text + "”不是 低..高 形式的数字范围（只能用于 =）";
    case Kind::kBadRegex:
      return "正则表达式“" + f.text + "”无法编译";
    case Kind::kFieldTwice:
      return "字段“" + f.text + "”给出了不止一次";
    case Kind::kEmptySearch:
      return "--from 不能是空文本";
  }
  return {};
}

// Names the row by its index and by the record's ID, shown from column 0 of the record's bytes
// before the change.
std::string ProblemLine(const TableSchema& schema, int64_t index, const uint8_t* record,
                        const ChangeProblem& p) {
  const FieldSpec& field = schema.fields[p.field];
  std::string line = "第 " + std::to_string(index) + " 行（编号 " +
                     DisplayField(ColumnPlace(schema, 0), record, LineMode::SingleLine) +
                     "）：字段“" + field.name() + "”：";
  switch (p.kind) {
    case ChangeProblem::Kind::kNone:
      break;
    case ChangeProblem::Kind::kOutOfRange:
      line += "结果 " + p.value + " 超出 " + KindWords(KindName(field.kind)) + "范围";
      break;
    case ChangeProblem::Kind::kNotANumber:
      line += "现有的值 " + p.value + " 不是数字";
      break;
    case ChangeProblem::Kind::kDoesNotFit:
      line += "替换后的文本“" + p.value + "”放不进这个字段（太长，或含有代码页 936 没有的字符）";
      break;
  }
  return line;
}

// What a run found: the records and cells that change, and the problems.
using Change = std::function<ChangeProblem(uint8_t* record, int64_t* cells)>;

// Counts the records and cells that change and the problems found. `shown` keeps only the first
// kProblemsShown problem lines, while `problems` counts them all.
struct Tally {
  int64_t records = 0;
  int64_t cells = 0;
  int64_t problems = 0;
  std::vector<std::string> shown;

  // Makes `change` of `record` (row `index`, whose bytes before the change
  // are `old`) if `where` picks it, and counts what it did.
  void Take(const TableSchema& schema, const RecordCondition& where, const Change& change,
            int64_t index, const uint8_t* old, uint8_t* record) {
    // The condition is tested on the old bytes, so a change cannot affect whether its own record
    // is picked.
    if (!where.Matches(old)) return;
    int64_t changed = 0;
    // A ChangeProblem that tests true is a problem. A record counts as changed only when it
    // changed at least one cell. A picked record with nothing to change adds nothing.
    if (ChangeProblem p = change(record, &changed); p) {
      if (shown.size() < kProblemsShown) shown.push_back(ProblemLine(schema, index, old, p));
      ++problems;
    } else if (changed > 0) {
      ++records;
      cells += changed;
    }
  }
};

// Runs `change` over every record of `table` that `where` picks, without
// writing anything.
Status Count(const TableSchema& schema, TableFile& table, const RecordCondition& where,
             const Change& change, Tally* tally) {
  // Each record is copied into a scratch buffer, because `change` writes into it while the
  // condition and problem line read the untouched bytes.
  std::vector<uint8_t> record(schema.recordSize);
  int64_t count = 0;
  return table.ListRecordPieces(
      [&](int64_t first, int64_t records, const uint8_t* bytes) {
        for (int64_t i = 0; i < records; ++i) {
          const uint8_t* at = bytes + static_cast<size_t>(i) * schema.recordSize;
          std::copy_n(at, schema.recordSize, record.data());
          tally->Take(schema, where, change, first + i, at, record.data());
        }
      },
      &count);
}

int RunBulk(Env* env, const BulkOptions& o, const TableSchema& schema, const RecordCondition& where,
            const Change& change) {
  const std::string& path = o.file.file;
  Tally tally;
  auto report = [&]() {
    ErrorLine(kUpdateFailed);
    for (const std::string& line : tally.shown) ErrorLine(line);
    if (tally.problems > static_cast<int64_t>(tally.shown.size())) {
      ErrorLine("……还有 " +
                std::to_string(tally.problems - static_cast<int64_t>(tally.shown.size())) + " 处");
    }
    ErrorLine("共 " + std::to_string(tally.problems) + " 处错误，文件没有改动");
    return kExitFailed;
  };
  auto summary = [&]() {
    return std::to_string(tally.records) + " 条记录的 " + std::to_string(tally.cells) + " 个单元格";
  };

  // The dry run opens the file read-only and runs every change in memory between BeginRead and
  // EndRead, writing nothing.
  if (o.dryRun) {
    std::unique_ptr<TableFile> table;
    Status opened = TableFile::Open(env, path, schema.recordSize, Access::ReadOnly, &table);
    if (!opened.ok())
      return Failed(kUpdateFailed, Describe(opened.In(StatusStep::kOpenFile, path)));
    if (Status read = table->BeginRead(); !read.ok()) {
      return Failed(kUpdateFailed, Describe(read.In(StatusStep::kReadFile, path)));
    }
    Status counted = Count(schema, *table, where, change, &tally);
    // EndRead comes before the result is checked, so the read is ended on failure as well.
    table->EndRead();
    if (!counted.ok())
      return Failed(kUpdateFailed, Describe(counted.In(StatusStep::kReadFile, path)));
    if (tally.problems > 0) return report();
    return PrintDone("将修改 " + summary() + "（--dry-run：文件没有改动）");
  }

  // One pass: every record is changed as the new table is written; a
  // problem in any record, or no change at all, stops the writing at the
  // last record, and the old table stays.
  bool stopped = false;    // by problems
  bool unchanged = false;  // nothing to change: nothing written
  Status later;
  const uint32_t size = schema.recordSize;
  std::vector<uint8_t> piece;
  int64_t pieceFirst = -1;
  TableFile* current = nullptr;
  Status written = RewriteTableFile(
      env, path, size,
      [&](TableFile& table, int64_t* count, RecordProducer* produce) -> Status {
        // The producer reads from the same table as the count taken here.
        if (Status n = table.CountRecords(count); !n.ok()) return n.In(StatusStep::kReadFile, path);
        // An empty table stops the rewrite at once. kStopped is a failure, so nothing replaces the
        // old table, and the flag turns it into the "nothing to change" message.
        if (*count == 0) {
          unchanged = true;
          return Status::Failure(StatusCode::kStopped);
        }
        current = &table;
        const int64_t total = *count;
        *produce = [&, total](int64_t index, uint8_t* record) -> Status {
          if (pieceFirst < 0 || index >= pieceFirst + kPiece) {
            pieceFirst = index;
            const int64_t n = std::min(kPiece, total - pieceFirst);
            piece.resize(static_cast<size_t>(n) * size);
            if (Status read = current->ReadRecords(pieceFirst, n, piece.data()); !read.ok()) {
              return read.In(StatusStep::kReadFile, path);
            }
          }
          const uint8_t* old = piece.data() + static_cast<size_t>(index - pieceFirst) * size;
          std::copy_n(old, size, record);
          tally.Take(schema, where, change, index, old, record);
          // The decision comes only at the last record, after every record has gone through Take.
          // Problems set `stopped`, and no changed cell sets `unchanged`. Either way kStopped
          // fails the write, so the old table stays.
          if (index == total - 1 && (tally.problems > 0 || tally.cells == 0)) {
            (tally.problems > 0 ? stopped : unchanged) = true;
            return Status::Failure(StatusCode::kStopped);
          }
          return Status::Ok();
        };
        return Status::Ok();
      },
      &later);
  // The flags are checked before `written`, since a stopped rewrite also fails with kStopped and
  // must not be reported as a write failure.
  if (stopped) return report();
  if (unchanged) return PrintDone("没有需要修改的记录，文件没有改动");
  if (!written.ok()) return Failed(kUpdateFailed, Describe(written));
  // The table has already been replaced, so a status reported afterwards is only a warning, and
  // the command still succeeds.
  if (!later.ok()) ErrorLine("警告：文件已替换，但之后" + Describe(later));
  return PrintDone("已修改 " + summary());
}

// Parses --where, printing the usage line for a fault.
bool ParseWhere(const TableSchema& schema, const std::string& text, RecordCondition* where) {
  // A fault carries the column where parsing stopped, which is printed in front of its reason.
  if (ExpressionFault fault = RecordCondition::Parse(schema, text, where); fault) {
    UsageError("--where 第 " + std::to_string(fault.column) + " 列：" + FaultReason(schema, fault));
    return false;
  }
  return true;
}

int RunUpdate(Env* env, const BulkOptions& o) {
  SchemaPtr schema = TableOf(env, o.file, true);
  if (!schema) return kExitUsage;
  RecordCondition where;
  if (!ParseWhere(*schema, o.where, &where)) return kExitUsage;
  std::vector<FieldAssignment> assignments;
  if (ExpressionFault fault = ParseFieldAssignments(*schema, o.assigns, &assignments); fault) {
    return UsageError(FaultReason(*schema, fault));
  }
  // Each assignment is applied to the record in memory, and `cells` receives how many cells it
  // changed.
  return RunBulk(env, o, *schema, where, [&](uint8_t* record, int64_t* cells) {
    return ApplyAssignments(*schema, assignments, record, cells);
  });
}

int RunReplace(Env* env, const BulkOptions& o) {
  SchemaPtr schema = TableOf(env, o.file, true);
  if (!schema) return kExitUsage;
  RecordCondition where;
  if (!ParseWhere(*schema, o.where, &where)) return kExitUsage;
  TextReplacement replacement;
  if (ExpressionFault fault =
          ParseTextReplacement(*schema, o.field, o.from, o.to, o.regex, &replacement);
      fault) {
    return UsageError(FaultReason(*schema, fault));
  }
  // The replacement in the one text field, with its own count of changed cells.
  return RunBulk(env, o, *schema, where, [&](uint8_t* record, int64_t* cells) {
    return ApplyReplacement(*schema, replacement, record, cells);
  });
}

constexpr char kWhereHelp[] =
    "只改符合条件的记录：字段=值、字段!=值、字段<值、字段<=值、字段>值、字段>=值、"
    "字段=低..高、字段~文本（包含），用 and、or、not 和括号连接";

constexpr char kBulkFooter[] =
    "\n所有被选中的记录先在内存中改好，有一条改不了就什么也不写（逐条列出原因）；"
    "新表写在旧表旁边再换上，中途崩溃时表是旧的或新的。\n"
    "退出状态：0 完成；1 操作失败，文件不变（原因见标准错误）；2 用法错误。\n";

}  // namespace

// The options live in shared_ptrs, so the callbacks that run after parsing still reach the values
// CLI11 filled in.
void AddBulkCommands(CLI::App& app, Runner* run) {
  auto update = std::make_shared<BulkOptions>();
  CLI::App* sub = NewSubcommand(
      app, "update", "批量修改：把赋值用到每条符合 --where 的记录上（没有 --where 则是所有记录）");
  sub->footer(std::string(kBulkFooter) +
              "\n赋值：字段=值、字段+=N、字段-=N、字段*=X（整数字段的乘积四舍五入）。\n"
              "\n示例：\n"
              "  tbltool update NpcBase.tbl --where '名称~狼 and 等级<10' 等级+=5\n"
              "  tbltool update NpcBase.tbl --where '编号=100..199' 经验*=1.1 --dry-run");
  AddFileArgs(sub, &update->file);
  // The assignments are required positional words, each parsed later by ParseFieldAssignments.
  sub->add_option("ASSIGNMENT", update->assigns, "字段=值、字段+=N、字段-=N 或 字段*=X")
      ->required()
      ->type_name("");
  sub->add_option("--where", update->where, kWhereHelp)->type_name("EXPR");
  sub->add_flag("--dry-run", update->dryRun, "只说会改多少条记录和单元格，不写文件");
  // The command runs with the options only once this subcommand is chosen, after parsing has
  // filled them.
  OnChosen(sub, run, [update](Env* env) { return RunUpdate(env, *update); });

  auto replace = std::make_shared<BulkOptions>();
  sub = NewSubcommand(app, "replace",
                      "查找替换：把文本字段中的 --from 换成 --to，用于每条符合 --where 的记录");
  sub->footer(std::string(kBulkFooter) +
              "\n示例：\n"
              "  tbltool replace NpcBase.tbl --field 名称 --from 野狼 --to 灰狼\n"
              "  tbltool replace NpcBase.tbl --field 名称 --from '^(.*)狼$' --to '$1犬' --regex");
  AddFileArgs(sub, &replace->file);
  sub->add_option("--field", replace->field, "文本字段（标签或控件名）")
      ->required()
      ->type_name("FIELD");
  sub->add_option("--from", replace->from, "要找的文本")->required()->type_name("TEXT");
  sub->add_option("--to", replace->to, "换成的文本（可以为空）")->required()->type_name("TEXT");
  sub->add_flag("--regex", replace->regex, "--from 是正则表达式（ECMAScript），--to 中可用 $1 …");
  sub->add_option("--where", replace->where, kWhereHelp)->type_name("EXPR");
  sub->add_flag("--dry-run", replace->dryRun, "只说会改多少条记录和单元格，不写文件");
  // Same as update, but it runs RunReplace on the replace options.
  OnChosen(sub, run, [replace](Env* env) { return RunReplace(env, *replace); });
}

}  // namespace tbl::cli
