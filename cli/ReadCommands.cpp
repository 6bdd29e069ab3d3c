// tbltool list, tbltool show: what the editor's list and boxes show. Both
// open the file read-only, so they work while an editor holds it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FileArgs.h"
#include "cli/Output.h"
#include "editor/EditSession.h"
#include "editor/RecordBoxes.h"
#include "exchange/JsonStream.h"
#include "exchange/TextBlock.h"
#include "tablefile/TableFile.h"
#include "words/Reasons.h"

namespace tbl::cli {
namespace {

using Json = nlohmann::ordered_json;

struct ListOptions {
  FileArgs file;
  bool json = false;
};

// Builds rows in a TextBlock and writes it out whenever it fills, so memory stays bounded whatever
// the table's size. In JSON mode the rows are framed by the list head and end.
int RunList(Env* env, const ListOptions& o) {
  SchemaPtr schema = TableOf(env, o.file, true);
  if (!schema) return kExitUsage;
  std::unique_ptr<TableFile> table;
  Status opened = TableFile::Open(env, o.file.file, schema->recordSize, Access::ReadOnly, &table);
  if (!opened.ok()) {
    ErrorLine(Describe(opened.In(StatusStep::kOpenFile, o.file.file)));
    return kExitFailed;
  }
  Output out(env);
  if (Status s = out.Open(""); !s.ok()) return FailedLine(Describe(s));
  if (o.json) out.Write(JsonListHead(schema->name, "rows"));
  // Columns 0 and 1 are the two columns the editor's list shows.
  const FieldPlace first = ColumnPlace(*schema, 0);
  const FieldPlace second = ColumnPlace(*schema, 1);
  // The fast path below is taken only when both columns print as numbers, which need no escaping
  // or quoting.
  const bool numbers = TextBlock::PutsNumber(first.kind) && TextBlock::PutsNumber(second.kind);
  TextBlock block;
  // Holds the row number as text and advances it in place, so no row converts a number to text.
  DecimalCounter row;
  int64_t count = 0;
  const uint32_t recordSize = schema->recordSize;
  // Each call gives a run of consecutive records: the index of the first, how many there are, and
  // their bytes back to back.
  Status listed = table->ListRecordPieces(
      [&](int64_t start, int64_t records, const uint8_t* bytes) {
        for (int64_t i = 0; i < records; ++i) {
          const int64_t index = start + i;
          const uint8_t* record = bytes + static_cast<size_t>(i) * recordSize;
          if (numbers) {
            // The common case, written with one pointer: "row\tnumber\tnumber\n",
            // or as JsonItemStart and AppendJsonField write it:
            // ",\n    [\"number\",\"number\"]".
            char* at = block.Room(64);
            if (o.json) {
              // A comma goes before every row but the first, so the JSON array never ends with a
              // comma.
              if (index != 0) *at++ = ',';
              std::memcpy(at, "\n    [\"", 7);
              at += 7;
            } else {
              at = row.PutText(at);
              *at++ = '\t';
              row.Next();
            }
            at = TextBlock::PutNumber(at, first, record);
            if (o.json) {
              std::memcpy(at, "\",\"", 3);
              at += 3;
            } else {
              *at++ = '\t';
            }
            at = TextBlock::PutNumber(at, second, record);
            if (o.json) {
              std::memcpy(at, "\"]", 2);
              at += 2;
            } else {
              *at++ = '\n';
            }
            // Marks the block as filled up to `at`, the end of what was written through the
            // pointer.
            block.Commit(at);
          } else if (o.json) {
            block.Append(JsonItemStart(index));
            block.Append('[');
            block.AppendJsonField(first, record, LineMode::SingleLine);
            block.Append(',');
            block.AppendJsonField(second, record, LineMode::SingleLine);
            block.Append(']');
          } else {
            block.Append(row.text());
            row.Next();
            block.Append('\t');
            block.AppendField(first, record, LineMode::SingleLine);
            block.Append('\t');
            block.AppendField(second, record, LineMode::SingleLine);
            block.Append('\n');
          }
          // Flushing at each full block bounds memory. Rows already written stay written if a
          // later piece fails.
          if (block.full()) {
            out.Write(block.view());
            block.Clear();
          }
        }
      },
      &count);
  if (!listed.ok()) {
    return FailedStatus("", listed.In(StatusStep::kReadFile, o.file.file), o.file.file);
  }
  // Whatever is left after the last full block is flushed here.
  out.Write(block.view());
  // The list's end is given the row count once every row is written.
  if (o.json) out.Write(std::string(JsonListEnd(count)) + kJsonDocumentEnd);
  if (Status s = out.Finish(); !s.ok()) return FailedLine(Describe(s));
  return kExitDone;
}

struct ShowOptions {
  FileArgs file;
  std::string index;
  bool json = false;
};

// Opens an EditSession and selects the row, so the boxes hold exactly what the editor would show
// for it.
int RunShow(Env* env, const ShowOptions& o) {
  SchemaPtr schema = TableOf(env, o.file, true);
  if (!schema) return kExitUsage;
  int64_t index = 0;
  // Index text that does not parse is a usage error (exit 2), not an operation failure.
  if (Status parsed = ParseIndex(o.index, &index); !parsed.ok())
    return UsageError(Describe(parsed));
  std::unique_ptr<EditSession> session;
  Status opened = EditSession::Open(env, *schema, o.file.file, Access::ReadOnly, &session);
  if (!opened.ok()) return FailedStatus("", opened, o.file.file);
  // For example, with 10 rows, index 10 is refused as out of range before Select is called.
  if (index >= session->rowCount()) return UsageError(RowRangeError(o.index, session->rowCount()));
  if (Status s = session->Select(index); !s.ok()) return FailedStatus("", s, o.file.file);
  const std::vector<std::string>& boxes = session->boxes();
  std::string text;
  if (o.json) {
    Json fields = Json::array();
    // `boxes` runs parallel to `schema->fields`, one box per field.
    for (size_t f = 0; f < schema->fields.size(); ++f) {
      const FieldSpec& field = schema->fields[f];
      fields.push_back({{"control", field.control}, {"label", field.label}, {"text", boxes[f]}});
    }
    text = Json{{"index", index}, {"fields", fields}}.dump(2, ' ', false) + "\n";
  } else {
    for (size_t f = 0; f < schema->fields.size(); ++f) {
      text += schema->fields[f].name() + "\t" + boxes[f] + "\n";
    }
  }
  return PrintResult(text);
}

}  // namespace

void AddListCommand(CLI::App& app, Runner* run) {
  CLI::App* sub =
      NewSubcommand(app, "list", "按文件顺序列出编辑器列表中的行：序号、第一列、第二列");
  auto o = std::make_shared<ListOptions>();
  AddFileArgs(sub, &o->file);
  sub->add_flag("--json", o->json, "以 JSON 输出：{\"table\", \"rows\": [[第一列, 第二列], …]}");
  OnChosen(sub, run, [o](Env* env) { return RunList(env, *o); });
}

void AddShowCommand(CLI::App& app, Runner* run) {
  CLI::App* sub = NewSubcommand(app, "show", "显示选中第 INDEX 行后编辑框中的内容");
  auto o = std::make_shared<ShowOptions>();
  AddFileArgs(sub, &o->file);
  AddIndexArg(sub, &o->index);
  sub->add_flag("--json", o->json,
                "以 JSON 输出：{\"index\", \"fields\": [{\"control\", \"label\", \"text\"}, …]}");
  OnChosen(sub, run, [o](Env* env) { return RunShow(env, *o); });
}

}  // namespace tbl::cli
