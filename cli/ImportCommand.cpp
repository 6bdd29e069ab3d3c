// tbltool import: replaces every record of a table file with the records of
// a CSV or JSON file, each built as the editor's add builds a record from
// its boxes. The input is read through a bounded buffer, and each record is
// built once, straight into the new file beside the old one. All or
// nothing: any problem stops the writing and removes the new file, and the
// new file is renamed over the old one only when complete.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FileArgs.h"
#include "cli/Output.h"
#include "cli/Sentences.h"
#include "editor/RecordBoxes.h"
#include "exchange/Formats.h"
#include "exchange/ImportCheck.h"
#include "exchange/ImportSource.h"
#include "exchange/InputBytes.h"
#include "tablefile/FileSteps.h"
#include "tablefile/Reasons.h"
#include "tablefile/TableFile.h"
#include "tablefile/TableWriter.h"

namespace tbl::cli {
namespace {

constexpr char kImportFailed[] = "导入失败";

struct ImportOptions {
  FileArgs file;
  std::string from;
  std::string format;
  std::string encoding;
  bool force = false;
};

std::string ProblemLine(const ImportProblem& p) {
  std::string line = p.where;
  if (!p.column.empty()) line += "，列“" + p.column + "”";
  return line + "：" + p.reason;
}

// At most this many problems are listed; the rest are only counted.
constexpr size_t kListedProblems = 100;

// Keeps the first kListedProblems of *problems and counts the rest in *more.
void KeepListed(std::vector<ImportProblem>* problems, int64_t* more) {
  if (problems->size() <= kListedProblems) return;
  *more += static_cast<int64_t>(problems->size() - kListedProblems);
  problems->resize(kListedProblems);
}

int RunImport(Env* env, const ImportOptions& o) {
  SchemaPtr schema = TableOf(env, o.file, false);
  if (!schema) return kExitUsage;
  if (std::string missing = MissingFileError(env, o.from); !missing.empty()) {
    return UsageError(missing);
  }
  std::optional<Format> format = o.format.empty() ? FormatOfPath(o.from) : ParseFormat(o.format);
  if (!format) {
    return UsageError(o.format.empty()
                          ? "无法从“" + o.from + "”的扩展名看出格式，请用 --format 指定 csv 或 json"
                          : UnknownFormatLine(o.format));
  }
  // As a redirect would: the table replaced must be one the user may write,
  // through a link only where the system lets them follow it.
  PathKind kind = PathKind::kMissing;
  if (env->KindOf(o.file.file, &kind).ok() && kind == PathKind::kRegular && !o.force) {
    if (Status writable = env->CheckWritable(o.file.file); !writable.ok()) {
      return Failed(kImportFailed, Describe(writable.In(StatusStep::kOpenFile, o.file.file)) +
                                       "（--force 可替换没有写权限的表文件）");
    }
  }
  bool gbk = false;
  if (!o.encoding.empty()) {
    std::optional<Encoding> encoding = ParseEncoding(o.encoding);
    if (!encoding || *encoding == Encoding::Utf8Bom) {
      return UsageError("未知的编码“" + o.encoding + "”：只能是 utf-8 或 gbk");
    }
    gbk = *encoding == Encoding::Gbk;
    if (gbk && *format == Format::Json)
      return UsageError("JSON 总是 UTF-8 编码，--encoding gbk 只用于 CSV");
  }

  std::vector<ImportProblem> problems;
  std::unique_ptr<ImportSource> source;
  // Opens the input; a JSON file is first read in one pass, and again with
  // a check of the whole document first when that pass asks for it.
  auto open = [&](bool onePass) -> std::optional<int> {
    problems.clear();
    std::unique_ptr<InputBytes> input;
    if (Status opened = InputBytes::OpenFile(env, o.from, &input); !opened.ok()) {
      return Failed(kImportFailed, "无法读取文件“" + o.from + "”");
    }
    Status opened = *format == Format::Csv
                        ? OpenCsvSource(*schema, std::move(input), gbk, &problems, &source)
                    : onePass ? OpenJsonSourceInOnePass(*schema, std::move(input), &source)
                              : OpenJsonSource(*schema, std::move(input), &source);
    if (!opened.ok()) {
      if (opened.code() != StatusCode::kInvalidInput) {
        return Failed(kImportFailed, "无法读取文件“" + o.from + "”");
      }
      return Failed(kImportFailed, "“" + o.from + "”" + Describe(opened));
    }
    return std::nullopt;
  };
  if (std::optional<int> failed = open(*format == Format::Json)) return *failed;

  // Every record is read once and built straight into the new file; the
  // first problem stops the writing (the new file is then removed), and the
  // rest of the input is only read for its problems.
  int64_t count = 0;
  int64_t more = 0;
  const RecordImport builder(*schema);
  if (!builder.layout().ok()) return Failed(kImportFailed, Describe(builder.layout()));
  std::vector<FieldProblem> fieldProblems;
  std::vector<uint8_t> scratch(schema->recordSize);
  auto convert = [&](uint8_t* record) {
    fieldProblems.clear();
    if (!source->NextBuilt(builder, record, &problems, &fieldProblems)) return false;
    ++count;
    for (const FieldProblem& p : fieldProblems) {
      problems.push_back({source->Where(), source->ColumnOf(p.field), p.reason});
    }
    KeepListed(&problems, &more);
    return true;
  };
  // Reads the next record only for its problems.
  auto check = [&] {
    std::fill(scratch.begin(), scratch.end(), 0);
    return convert(scratch.data());
  };
  auto refused = [&] { return !problems.empty(); };
  const Status kStopped = Status::Invalid("导入已停止");

  bool outOfMemory = false;
  Status written;
  Status later;
  for (;;) {
    count = 0;
    more = 0;
    KeepListed(&problems, &more);
    written = kStopped;
    later = Status::Ok();
    if (problems.empty()) {
      written = ReplaceTableFileStreamed(
          env, o.file.file, schema->recordSize,
          [&](uint8_t* record, bool* ended) {
            try {
              if (!convert(record)) {
                // The end of the input, a failure to read it, or a file to
                // be read again.
                if (!source->status().ok() || source->ReadAgain()) return kStopped;
                // A problem found reading to the end (a "table" member after
                // the records) stops it as well.
                if (refused()) return kStopped;
                *ended = true;
                return Status::Ok();
              }
              return refused() ? kStopped : Status::Ok();
            } catch (const std::bad_alloc&) {
              outOfMemory = true;  // thrown again once the new file is removed
              return kStopped;
            }
          },
          &later);
    }
    if (outOfMemory) throw std::bad_alloc();
    if (!written.ok()) {
      while (check()) {
      }
    }
    if (!source->status().ok() || !source->ReadAgain()) break;
    if (std::optional<int> failed = open(false)) return *failed;
  }
  if (!source->status().ok()) {
    if (source->status().code() != StatusCode::kInvalidInput) {
      return Failed(kImportFailed, "无法读取文件“" + o.from + "”");
    }
    return Failed(kImportFailed, "“" + o.from + "”" + Describe(source->status()));
  }
  if (!problems.empty()) {
    ErrorLine(kImportFailed);
    for (const ImportProblem& p : problems) ErrorLine(ProblemLine(p));
    if (more > 0) ErrorLine("还有 " + std::to_string(more) + " 个问题");
    ErrorLine("共 " + std::to_string(static_cast<int64_t>(problems.size()) + more) +
              " 处错误，文件没有改动");
    return kExitFailed;
  }
  if (written.code() == StatusCode::kTooManyRecords) {
    return Failed(kImportFailed,
                  "记录太多：一个表最多 " + std::to_string(TableFile::kMaxRecords) + " 条");
  }
  if (!written.ok()) return FailedStatus(kImportFailed, written, o.file.file);
  if (!later.ok()) ErrorLine("警告：文件已替换，但之后" + Describe(later));
  return PrintDone("导入成功：共 " + std::to_string(count) + " 条记录");
}

}  // namespace

void AddImportCommand(CLI::App& app, Runner* run) {
  CLI::App* sub =
      NewSubcommand(app, "import",
                    "用 CSV 或 JSON 文件中的记录替换表文件的全部记录（文件不存在时新建）；"
                    "先检查全部记录，有任何错误就什么也不写");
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
