// tbltool tables, tbltool schema: what the catalogue knows of the tables.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FileArgs.h"
#include "cli/Naming.h"
#include "cli/Output.h"
#include "editor/FieldConversion.h"
#include "exchange/LayoutFile.h"
#include "schemas/Catalogue.h"
#include "words/Reasons.h"

namespace tbl::cli {
namespace {

using Json = nlohmann::ordered_json;

// Lists every catalogue schema in catalogue order, giving each table's name, file, record size and
// field count. With --json these become a two-space-indented array of objects. The false argument
// to dump leaves non-ASCII text unescaped, so names stay readable. Without --json they form a
// padded text table.
int RunTables(bool json) {
  if (json) {
    Json list = Json::array();
    for (const TableSchema* schema : Catalogue()) {
      list.push_back({{"table", schema->name},
                      {"file", schema->fileName},
                      {"recordSize", schema->recordSize},
                      {"fields", schema->fields.size()}});
    }
    return PrintResult(list.dump(2, ' ', false) + "\n");
  }
  // The header widths 22, 28 and 10 are the same ones the rows below use, so the columns line up
  // only while both keep those numbers.
  std::string text =
      PadRight("表", 22) + PadRight("文件", 28) + PadRight("记录字节", 10) + "字段数\n";
  for (const TableSchema* schema : Catalogue()) {
    text += PadRight(schema->name, 22) + PadRight(schema->fileName, 28) +
            PadRight(std::to_string(schema->recordSize), 10) +
            std::to_string(schema->fields.size()) + "\n";
  }
  return PrintResult(text);
}

// A fixed field's constant as the schema text shows it.
std::string FixedText(const FixedField& f) {
  // Text constants are shown in quotes and byte constants as their stored text; every other kind
  // is rendered through a scratch record below.
  if (f.kind == FieldKind::Text) return "“" + f.text + "”";
  if (f.kind == FieldKind::Bytes) return f.text;
  // A number is written into a zeroed buffer just long enough to reach the field's end, then read
  // back through DisplayField as a single line, so it shows as that kind displays; e.g. offset 8,
  // width 4 gives a 12-byte buffer.
  std::vector<uint8_t> record(f.offset + f.width, 0);
  // If the constant cannot be stored in its field, the raw number is printed instead of failing
  // the whole schema listing.
  if (!StoreFixedField(f, record.data()).ok()) return std::to_string(f.number);
  return DisplayField({f.offset, f.width, f.kind}, record.data(), LineMode::SingleLine);
}

// Builds the readable schema in a fixed order: table and window lines, record size, the list
// columns, one padded row per field, then the fixed fields when there are any.
std::string SchemaText(const TableSchema& schema) {
  std::string text;
  text += "表：" + schema.name + "（" + schema.fileName + "）\n";
  text += "窗口：" + schema.editorClass + "，单元 " + schema.unit + "，窗体 " + schema.formName +
          "，客户区 " + std::to_string(schema.window.clientWidth) + " × " +
          std::to_string(schema.window.clientHeight) + "，帮助框 " + schema.helpMemo + "\n";
  text += "记录大小：" + std::to_string(schema.recordSize) + " 字节\n";
  text += "列表列：";
  for (size_t i = 0; i < schema.columns.size(); ++i) {
    const ListColumn& c = schema.columns[i];
    // i is zero only for the first column, so the separator falls between columns and never before
    // the first.
    text += (i ? "；" : "") + c.caption + "（偏移 " + std::to_string(c.offset) + "，" +
            KindName(c.kind) + "）";
  }
  text += "\n\n" + PadRight("控件", 8) + PadRight("偏移", 7) + PadRight("宽度", 7) +
          PadRight("类型", 7) + PadRight("默认值", 8) + "标签\n";
  for (const FieldSpec& f : schema.fields) {
    text += PadRight(f.control, 8) + PadRight(std::to_string(f.offset), 7) +
            PadRight(std::to_string(f.width), 7) + PadRight(KindName(f.kind), 7) +
            PadRight(ParseDefaultText(f), 8) + f.label + "\n";
  }
  // The fixed-field section is printed only for schemas that have fixed fields; other schemas end
  // after the field rows.
  if (!schema.fixed.empty()) {
    text += "\n固定字段（不显示，增加和保存时写入常量）：\n";
    for (const FixedField& f : schema.fixed) {
      text += "  偏移 " + std::to_string(f.offset) + "，宽度 " + std::to_string(f.width) + "，" +
              KindName(f.kind) + "，值 " + FixedText(f) + "\n";
    }
  }
  return text;
}

// Writes every built-in layout into `folder` as NAME.layout.json.
int WriteAllLayouts(Env* env, const std::string& folder) {
  // The folder is made first; if that fails, nothing is written.
  if (Status made = env->MakeFolders(folder); !made.ok()) {
    return FailedLine("无法创建目录“" + folder + "”：" + Describe(made));
  }
  // Each layout gets its own Output, and Finish runs only after a successful Open. The first
  // failure from either call stops the loop and leaves earlier files in place.
  for (const TableSchema* schema : Catalogue()) {
    Output out(env);
    Status s = out.Open(folder + "/" + schema->name + ".layout.json");
    if (s.ok()) {
      out.Write(LayoutJson(*schema));
      s = out.Finish();
    }
    if (!s.ok()) return FailedLine(Describe(s));
  }
  // The catalogue size equals the number of files written, because any failure has already
  // returned.
  return PrintDone("已写入 " + std::to_string(Catalogue().size()) + " 个布局文件到“" + folder +
                   "”");
}

}  // namespace

void AddTablesCommand(CLI::App& app, Runner* run) {
  CLI::App* sub = NewSubcommand(app, "tables", "按主窗口按钮的顺序列出全部 26 张表");
  // The flag lives in a shared_ptr so it outlives this function and the callback, run after
  // parsing, reads the parsed value.
  auto json = std::make_shared<bool>(false);
  sub->add_flag("--json", *json,
                "以 JSON 输出：[{\"table\", \"file\", \"recordSize\", \"fields\"}, …]");
  OnChosen(sub, run, [json](Env*) { return RunTables(*json); });
}

void AddSchemaCommand(CLI::App& app, Runner* run) {
  CLI::App* sub =
      NewSubcommand(app, "schema", "显示一张表的结构：字段、偏移、宽度、类型、固定字段");
  struct Options {
    std::string table;
    bool json = false;
    bool all = false;
    std::string out;
  };
  // The options are shared between the option bindings and the callback for the same reason.
  auto o = std::make_shared<Options>();
  CLI::Option* table =
      sub->add_option("TABLE", o->table,
                      "表名或文件名，如 NpcBase 或 NpcBase.tbl；给了 --layout 时可省略，显示该布局")
          ->type_name("");
  sub->add_flag("--json", o->json, "以 JSON 输出：即布局文件的格式，可存为 NAME.layout.json");
  // --all excludes TABLE, and --all and --out each need the other, so writing every layout always
  // has a folder and --out alone is rejected.
  CLI::Option* all =
      sub->add_flag("--all", o->all, "把全部 26 张内置表的布局写成 DIR/NAME.layout.json")
          ->excludes(table);
  CLI::Option* out = sub->add_option("--out", o->out, "--all 写入的目录（不存在则创建）")
                         ->type_name("DIR")
                         ->needs(all);
  all->needs(out);
  OnChosen(sub, run, [o](Env* env) {
    if (o->all) return WriteAllLayouts(env, o->out);
    SchemaPtr schema;
    // A --layout file is used only when TABLE is absent. A TABLE given together with --layout
    // takes the built-in lookup instead.
    if (!LayoutOption().empty() && o->table.empty()) {
      Status read = ReadLayoutFile(env, LayoutOption(), &schema);
      if (!read.ok()) return UsageError(Describe(read));
    } else if (o->table.empty()) {
      return UsageError("缺少表名 TABLE（或用 --layout 给出布局文件）");
    } else if (const TableSchema* builtIn = FindTable(o->table)) {
      // The built-in entry is turned into a SchemaPtr, so both branches end with the same kind of
      // pointer.
      schema = BorrowSchema(*builtIn);
    } else {
      return UsageError("未知的表“" + o->table + "”（运行 “tbltool tables” 查看全部表名）");
    }
    // --json prints the same LayoutJson text that --all writes to files.
    return PrintResult(o->json ? LayoutJson(*schema) : SchemaText(*schema));
  });
}

}  // namespace tbl::cli
