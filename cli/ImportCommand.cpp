// tbltool import: replaces every record of a table file with the records of
// a CSV or JSON file, each built as the editor's add builds a record from
// its boxes. All or nothing: every record is checked before anything is
// written, and the new file is renamed over the old one only when complete.
#include <memory>
#include <string>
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

// Reads every record once and collects the first problems (*more counts the
// others); *count receives the number of records.
std::vector<ImportProblem> CheckAll(const TableSchema& schema, ImportSource& source, int64_t* count,
                                    int64_t* more) {
  std::vector<ImportProblem> problems;
  std::vector<std::string> boxes;
  *count = 0;
  while (source.Next(&boxes, &problems)) {
    ++*count;
    for (const FieldProblem& p : CheckImportBoxes(schema, boxes)) {
      problems.push_back({source.Where(), source.ColumnOf(p.field), p.reason});
    }
    KeepListed(&problems, more);
  }
  return problems;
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

  std::string text;
  if (Status read = ReadWholeFile(env, o.from, &text); !read.ok()) {
    return Failed(kImportFailed, "无法读取文件“" + o.from + "”");
  }
  std::vector<ImportProblem> problems;
  std::unique_ptr<ImportSource> source;
  Status opened = *format == Format::Csv
                      ? OpenCsvSource(*schema, std::move(text), gbk, &problems, &source)
                      : OpenJsonSource(*schema, text, &source);
  if (!opened.ok()) return Failed(kImportFailed, "“" + o.from + "”" + Describe(opened));

  int64_t count = 0;
  int64_t more = 0;
  KeepListed(&problems, &more);
  std::vector<ImportProblem> found = CheckAll(*schema, *source, &count, &more);
  problems.insert(problems.end(), found.begin(), found.end());
  KeepListed(&problems, &more);
  if (!problems.empty()) {
    ErrorLine(kImportFailed);
    for (const ImportProblem& p : problems) ErrorLine(ProblemLine(p));
    if (more > 0) ErrorLine("还有 " + std::to_string(more) + " 个问题");
    ErrorLine("共 " + std::to_string(static_cast<int64_t>(problems.size()) + more) +
              " 处错误，文件没有改动");
    return kExitFailed;
  }
  if (count > TableFile::kMaxRecords) {
    return Failed(kImportFailed,
                  "记录太多：一个表最多 " + std::to_string(TableFile::kMaxRecords) + " 条");
  }

  source->Rewind();
  std::vector<std::string> boxes;
  std::vector<ImportProblem> unexpected;
  Status later;
  Status written = ReplaceTableFile(
      env, o.file.file, schema->recordSize, count,
      [&](int64_t index, uint8_t* record) {
        if (!source->Next(&boxes, &unexpected)) {
          return Status::Invalid("第二遍读取时少了记录 " + std::to_string(index));
        }
        return BoxesToRecord(*schema, boxes, record);
      },
      &later);
  if (!written.ok()) return Failed(kImportFailed, Describe(written));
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
  OnChosen(sub, run, [o](Env* env) { return RunImport(env, *o); });
}

}  // namespace tbl::cli
