// tbltool import: replaces every record of a table file with the records of
// a CSV or JSON file through the importer (exchange/Importer.h); here only
// the arguments are read and the outcome printed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FileArgs.h"
#include "cli/Output.h"
#include "exchange/Formats.h"
#include "exchange/Importer.h"
#include "tablefile/TableFile.h"
#include "words/ImportWords.h"
#include "words/Reasons.h"

namespace tbl::cli {
namespace {

// This is the first line of every import failure.
constexpr char kImportFailed[] = "导入失败";

struct ImportOptions {
  FileArgs file;
  std::string from;
  std::string format;
  std::string encoding;
  bool force = false;
};

// Whether `code` says that the file imported is not one of its format,
// rather than that it could not be read.
bool IsContentFault(StatusCode code) {
  // kStopped counts as a content fault here too, so the input's name is followed by the status's
  // own description.
  switch (code) {
    case StatusCode::kWideText:
    case StatusCode::kJsonSyntax:
    case StatusCode::kJsonNumberRange:
    case StatusCode::kImportShape:
    case StatusCode::kInputChanged:
    case StatusCode::kCsvEmpty:
    case StatusCode::kStopped:
      return true;
    default:
      return false;
  }
}

int RunImport(Env* env, const ImportOptions& o) {
  // The table file need not exist, because import creates it when it is missing.
  SchemaPtr schema = TableOf(env, o.file, false);
  if (!schema) return kExitUsage;
  // Only the input must already exist.
  if (Status exists = CheckExistingFile(env, o.from); !exists.ok()) {
    return UsageError(Describe(exists));
  }
  Format format = Format::Csv;
  if (!o.format.empty()) {
    if (Status s = ParseFormat(o.format, &format); !s.ok()) return UsageError(Describe(s));
  } else if (std::optional<Format> named = FormatOfPath(o.from); named) {
    format = *named;
  } else {
    return UsageError("无法从“" + o.from + "”的扩展名看出格式，请用 --format 指定 csv 或 json");
  }
  // As a redirect would: the table replaced must be one the user may write,
  // through a link only where the system lets them follow it.
  PathKind kind = PathKind::kMissing;
  // Writability is checked only for an existing regular table without --force. A missing file,
  // another kind of path or a failed lookup skips the check.
  if (env->KindOf(o.file.file, &kind).ok() && kind == PathKind::kRegular && !o.force) {
    if (Status writable = env->CheckWritable(o.file.file); !writable.ok()) {
      return Failed(kImportFailed, Describe(writable.In(StatusStep::kOpenFile, o.file.file)) +
                                       "（--force 可替换没有写权限的表文件）");
    }
  }
  // The input is read as UTF-8 unless --encoding gbk says otherwise.
  ImportInput input{o.from, format, false};
  if (!o.encoding.empty()) {
    Encoding encoding = Encoding::Utf8;
    // utf-8-bom is a valid name for export but is refused here, because reading only tells UTF-8
    // from GBK.
    if (!ParseEncoding(o.encoding, &encoding).ok() || encoding == Encoding::Utf8Bom) {
      return UsageError("未知的编码“" + o.encoding + "”：只能是 utf-8 或 gbk");
    }
    input.gbk = encoding == Encoding::Gbk;
    if (input.gbk && format == Format::Json)
      return UsageError("JSON 总是 UTF-8 编码，--encoding gbk 只用于 CSV");
  }

  Importer importer(env, *schema);
  ImportResult result;
  const Status imported = importer.Run(o.file.file, input, &result);
  // The step tells faults of the input apart from faults writing the table. For the input, a
  // content fault names what is wrong, and any other fault only says the file could not be read.
  if (imported.step() == StatusStep::kReadInput) {
    if (!IsContentFault(imported.code())) {
      return Failed(kImportFailed, "无法读取文件“" + o.from + "”");
    }
    return Failed(kImportFailed, "“" + o.from + "”" + DescribeAlone(imported));
  }
  switch (imported.code()) {
    case StatusCode::kOk:
      break;
    // Only some problems may be listed, and unlisted counts the rest, so 100 listed and 37
    // unlisted report 137 errors.
    case StatusCode::kImportProblems: {
      ErrorLine(kImportFailed);
      for (const ImportProblem& p : result.problems) ErrorLine(DescribeImportProblem(p));
      const int64_t more = result.unlisted;
      if (more > 0) ErrorLine("还有 " + std::to_string(more) + " 个问题");
      ErrorLine("共 " + std::to_string(static_cast<int64_t>(result.problems.size()) + more) +
                " 处错误，文件没有改动");
      return kExitFailed;
    }
    case StatusCode::kTooManyRecords:
      // This case is handled on its own so the limit TableFile::kMaxRecords is printed.
      return Failed(kImportFailed,
                    "记录太多：一个表最多 " + std::to_string(TableFile::kMaxRecords) + " 条");
    case StatusCode::kOutOfMemory:
      // Running out of memory has no sentence of its own, so it prints one line and returns exit
      // 1.
      return FailedLine("内存不足，操作没有完成");
    default:
      // Any other status goes to FailedStatus, which adds its recovery hints where they apply.
      return FailedStatus(kImportFailed, imported, o.file.file);
  }
  // A warning comes after the table was already replaced, so the exit status stays success.
  if (!result.warning.ok()) ErrorLine("警告：文件已替换，但之后" + Describe(result.warning));
  return PrintDone("导入成功：共 " + std::to_string(result.records) + " 条记录");
}

}  // namespace

void AddImportCommand(CLI::App& app, Runner* run) {
  CLI::App* sub =
      NewSubcommand(app, "import",
                    "用 CSV 或 JSON 文件中的记录替换表文件的全部记录（文件不存在时新建）；"
                    "先检查全部记录，有任何错误就什么也不写");
  // The options are shared, so the callback keeps the values the parser fills.
  auto o = std::make_shared<ImportOptions>();
  AddFileArgs(sub, &o->file);
  sub->add_option("--from", o->from, "要导入的 CSV 或 JSON 文件（必需）")
      ->required()
      ->type_name("IN");
  sub->add_option("--format", o->format, "csv 或 json；不给时按 IN 的扩展名")
      ->type_name("csv|json");
  sub->add_option("--encoding", o->encoding,
                  "CSV 的编码：utf-8（默认）或 gbk；带 UTF-8 BOM 的文件总是按 UTF-8 读")
      ->type_name("utf-8|gbk");
  sub->add_flag("--force", o->force, "替换没有写权限的表文件");
  OnChosen(sub, run, [o](Env* env) { return RunImport(env, *o); });
}

}  // namespace tbl::cli
