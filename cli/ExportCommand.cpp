// tbltool export: every listed record, every field, as the boxes show it,
// to CSV or JSON. Streams: records are read in large pieces and written
// field by field into one large block, handed on whenever it is full.
#include <memory>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FileArgs.h"
#include "cli/Output.h"
#include "exchange/ExportWriter.h"
#include "exchange/Formats.h"
#include "exchange/TextBlock.h"
#include "tablefile/TableFile.h"
#include "words/Reasons.h"

namespace tbl::cli {
namespace {

struct ExportOptions {
  FileArgs file;
  std::string format;
  std::string encoding;
  std::string out;
  bool force = false;
};

// This also returns false when the comparison itself fails, so an unknown relation never blocks
// the export.
bool SameFile(Env* env, const std::string& a, const std::string& b) {
  bool same = false;
  return env->SameFile(a, b, &same).ok() && same;
}

int RunExport(Env* env, const ExportOptions& o) {
  SchemaPtr schema = TableOf(env, o.file, true);
  // TableOf has already printed the usage problem, so only the exit status is left to return.
  if (!schema) return kExitUsage;
  Format format = Format::Csv;
  // An explicit --format wins. Otherwise a recognized extension of -o decides, and otherwise the
  // format is CSV, as it is for standard output. For example, -o out.json gives JSON.
  if (!o.format.empty()) {
    if (Status s = ParseFormat(o.format, &format); !s.ok()) return UsageError(Describe(s));
  } else if (std::optional<Format> named = FormatOfPath(o.out); !o.out.empty() && named) {
    format = *named;
  }
  Encoding encoding = Encoding::Utf8Bom;
  if (!o.encoding.empty()) {
    if (Status s = ParseEncoding(o.encoding, &encoding); !s.ok()) return UsageError(Describe(s));
    // This is checked only when --encoding is given, so the default Utf8Bom still reaches the
    // writer for JSON, while an explicit utf-8-bom with JSON is refused.
    if (format == Format::Json && encoding != Encoding::Utf8) {
      return UsageError("JSON 总是 UTF-8 编码，--encoding 只用于 CSV");
    }
  }
  if (!o.out.empty() && SameFile(env, o.out, o.file.file)) {
    return UsageError("输出文件不能是要导出的表文件本身");
  }

  std::unique_ptr<TableFile> table;
  Status opened = TableFile::Open(env, o.file.file, schema->recordSize, Access::ReadOnly, &table);
  if (!opened.ok()) return FailedLine(Describe(opened.In(StatusStep::kOpenFile, o.file.file)));
  Output out(env);
  if (Status s = out.Open(o.out, o.force); !s.ok()) return FailedLine(Describe(s));

  ExportWriter writer(*schema, format, encoding);
  std::string bytes;
  Status failure = writer.Head(&bytes);
  if (!failure.ok()) return FailedLine("导出失败：" + Describe(failure));
  out.Write(bytes);
  TextBlock block;
  int64_t count = 0;
  // Each piece holds `records` consecutive records starting at index `first`, packed recordSize
  // bytes apart. With first 1000 and recordSize 64, i = 2 is record 1002 at byte 128. Flushing the
  // block whenever it is full bounds the text held to about one block.
  Status listed = table->ListRecordPieces(
      [&](int64_t first, int64_t records, const uint8_t* bytes) {
        for (int64_t i = 0; i < records; ++i) {
          writer.Record(first + i, bytes + static_cast<size_t>(i) * schema->recordSize, &block);
          if (block.full()) {
            out.Write(block.view());
            block.Clear();
          }
        }
      },
      &count);
  if (!listed.ok()) {
    // The empty sentence makes FailedStatus print only the reason, tagged with the read step and
    // the table path.
    return FailedStatus("", listed.In(StatusStep::kReadFile, o.file.file), o.file.file);
  }
  // This writes the last, partly filled block, then the tail, which is given the record count
  // gathered by the listing.
  out.Write(block.view());
  out.Write(writer.Tail(count));
  // Finish is where a failure of the output is reported.
  if (Status s = out.Finish(); !s.ok()) return FailedLine(Describe(s));
  return kExitDone;
}

}  // namespace

void AddExportCommand(CLI::App& app, Runner* run) {
  CLI::App* sub =
      NewSubcommand(app, "export", "导出全部记录的全部字段（与编辑框显示的一样）为 CSV 或 JSON");
  // The options are shared, so the values the parser fills outlive this function inside the
  // callback.
  auto o = std::make_shared<ExportOptions>();
  AddFileArgs(sub, &o->file);
  sub->add_option("--format", o->format, "csv 或 json；不给时按输出文件的扩展名，否则为 csv")
      ->type_name("csv|json");
  sub->add_option("--encoding", o->encoding,
                  "CSV 的编码：utf-8-bom（默认，中文 Windows 的表格软件可直接打开）、"
                  "utf-8，或 gbk（游戏自己的代码页）")
      ->type_name("utf-8-bom|utf-8|gbk");
  sub->add_option("-o", o->out,
                  "输出文件；不给或为 - 时写到标准输出。普通文件先写在旁边再替换它；"
                  "设备、管道或就是标准输出的文件从所在位置写入")
      ->type_name("OUT");
  sub->add_flag("--force", o->force, "替换没有写权限的输出文件");
  OnChosen(sub, run, [o](Env* env) { return RunExport(env, *o); });
}

}  // namespace tbl::cli
