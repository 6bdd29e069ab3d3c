// tbltool export: every listed record, every field, as the boxes show it,
// to CSV or JSON. Streams: one record is converted and written at a time.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FileArgs.h"
#include "cli/Formats.h"
#include "cli/Output.h"
#include "editor/RecordBoxes.h"
#include "editor/TextCodec.h"
#include "exchange/CsvFormat.h"
#include "tablefile/TableFile.h"

namespace tbl::cli {
namespace {

using Json = nlohmann::ordered_json;

struct ExportOptions {
  FileArgs file;
  std::string format;
  std::string encoding;
  std::string out;
};

// Turns one record's boxes into the bytes of the chosen format.
class RecordWriter {
 public:
  RecordWriter(const TableSchema& schema, Format format, Encoding encoding)
      : schema_(schema), names_(ColumnNames(schema)), format_(format), encoding_(encoding) {
    for (size_t f = 0; f < names_.size(); ++f) {
      keys_.push_back((f == 0 ? "{" : ",") + JsonText(names_[f]) + ":");
    }
  }

  Status Head(std::string* bytes) const {
    if (format_ == Format::Json) {
      *bytes = "{\n  \"table\": " + Json(schema_.name).dump() + ",\n  \"records\": [";
      return Status::Ok();
    }
    if (encoding_ == Encoding::Utf8Bom) *bytes = kUtf8Bom;
    return CsvLine(names_, bytes);
  }

  Status Record(int64_t index, const std::vector<std::string>& boxes, std::string* bytes) const {
    if (format_ == Format::Csv) return CsvLine(boxes, bytes);
    // One object keyed by column name in field order, written key by key:
    // the same bytes as dumping an ordered object, without building one.
    *bytes = index == 0 ? "\n    " : ",\n    ";
    try {
      for (size_t f = 0; f < boxes.size(); ++f) *bytes += keys_[f] + JsonText(boxes[f]);
    } catch (const Json::exception& e) {
      return Status::Error("记录 " + std::to_string(index) + " 无法写成 JSON：" + e.what());
    }
    *bytes += boxes.empty() ? "{}" : "}";
    return Status::Ok();
  }

  std::string Tail(int64_t count) const {
    if (format_ == Format::Csv) return {};
    return count == 0 ? "]\n}\n" : "\n  ]\n}\n";
  }

 private:
  Status CsvLine(const std::vector<std::string>& texts, std::string* bytes) const {
    std::string line;
    if (encoding_ != Encoding::Gbk) {
      AppendCsvRow(texts, &line);
    } else {
      std::vector<std::string> cells(texts.size());
      for (size_t i = 0; i < texts.size(); ++i) {
        if (Status s = EncodeGbk(texts[i], &cells[i]); !s.ok()) return s;
      }
      AppendCsvRow(cells, &line);
    }
    bytes->append(line);
    return Status::Ok();
  }

  // `text` as a JSON string, UTF-8 kept as it is.
  static std::string JsonText(const std::string& text) { return Json(text).dump(-1, ' ', false); }

  const TableSchema& schema_;
  std::vector<std::string> names_;
  std::vector<std::string> keys_;  // per field: "{" or "," then its name as a JSON string and ":"
  Format format_;
  Encoding encoding_;
};

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

int RunExport(const ExportOptions& o) {
  const TableSchema* schema = TableOf(o.file, true);
  if (!schema) return kExitUsage;
  std::optional<Format> format = Format::Csv;
  if (!o.format.empty()) {
    format = ParseFormat(o.format);
    if (!format) return UsageError("未知的格式“" + o.format + "”：只能是 csv 或 json");
  } else if (!o.out.empty() && FormatOfPath(o.out)) {
    format = FormatOfPath(o.out);
  }
  std::optional<Encoding> encoding = Encoding::Utf8Bom;
  if (!o.encoding.empty()) {
    encoding = ParseEncoding(o.encoding);
    if (!encoding) {
      return UsageError("未知的编码“" + o.encoding + "”：只能是 utf-8-bom、utf-8 或 gbk");
    }
    if (*format == Format::Json && *encoding != Encoding::Utf8) {
      return UsageError("JSON 总是 UTF-8 编码，--encoding 只用于 CSV");
    }
  }
  if (!o.out.empty() && SameFile(o.out, o.file.file)) {
    return UsageError("输出文件不能是要导出的表文件本身");
  }

  std::unique_ptr<TableFile> table;
  Status opened = TableFile::Open(o.file.file, schema->recordSize, Access::ReadOnly, &table);
  if (!opened.ok()) return FailedLine("无法打开文件“" + o.file.file + "”：" + opened.reason());
  Output out;
  if (Status s = out.Open(o.out); !s.ok()) return FailedLine(s.reason());

  RecordWriter writer(*schema, *format, *encoding);
  std::string bytes;
  Status failure = writer.Head(&bytes);
  out.Write(bytes);
  int64_t count = 0;
  Status listed = table->ListRecords(
      [&](int64_t index, const uint8_t* record) {
        if (!failure.ok()) return;
        bytes.clear();
        failure = writer.Record(index, RecordToBoxes(*schema, record), &bytes);
        out.Write(bytes);
      },
      &count);
  if (!listed.ok()) return FailedLine("无法读取文件“" + o.file.file + "”：" + listed.reason());
  if (!failure.ok()) return FailedLine("导出失败：" + failure.reason());
  out.Write(writer.Tail(count));
  if (Status s = out.Finish(); !s.ok()) return FailedLine(s.reason());
  return kExitDone;
}

}  // namespace

void AddExportCommand(CLI::App& app, Runner* run) {
  CLI::App* sub =
      NewSubcommand(app, "export", "导出全部记录的全部字段（与编辑框显示的一样）为 CSV 或 JSON");
  auto o = std::make_shared<ExportOptions>();
  AddFileArgs(sub, &o->file);
  sub->add_option("--format", o->format, "csv 或 json；不给时按输出文件的扩展名，否则为 csv")
      ->type_name("csv|json");
  sub->add_option("--encoding", o->encoding,
                  "CSV 的编码：utf-8-bom（默认，中文 Windows 的表格软件可直接打开）、"
                  "utf-8，或 gbk（游戏自己的代码页）")
      ->type_name("utf-8-bom|utf-8|gbk");
  sub->add_option("-o", o->out, "输出文件；不给时写到标准输出")->type_name("OUT");
  OnChosen(sub, run, [o] { return RunExport(*o); });
}

}  // namespace tbl::cli
