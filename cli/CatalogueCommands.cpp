// tbltool tables, tbltool schema: what the catalogue knows of the tables.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Naming.h"
#include "cli/Output.h"
#include "schemas/Catalogue.h"

namespace tbl::cli {
namespace {

using Json = nlohmann::ordered_json;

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
  std::string text =
      PadRight("表", 22) + PadRight("文件", 28) + PadRight("记录字节", 10) + "字段数\n";
  for (const TableSchema* schema : Catalogue()) {
    text += PadRight(schema->name, 22) + PadRight(schema->fileName, 28) +
            PadRight(std::to_string(schema->recordSize), 10) +
            std::to_string(schema->fields.size()) + "\n";
  }
  return PrintResult(text);
}

Json SchemaJson(const TableSchema& schema) {
  Json columns = Json::array();
  for (const ListColumn& column : schema.columns) {
    columns.push_back(
        {{"caption", column.caption}, {"offset", column.offset}, {"kind", KindName(column.kind)}});
  }
  Json fields = Json::array();
  for (const FieldSpec& field : schema.fields) {
    fields.push_back({{"control", field.control},
                      {"label", field.label},
                      {"offset", field.offset},
                      {"width", field.width},
                      {"kind", KindName(field.kind)},
                      {"parseDefault", field.parseDefault}});
  }
  Json fixed = Json::array();
  for (const FixedField& f : schema.fixed) {
    Json value = f.kind == FieldKind::Text ? Json(f.text) : Json(f.number);
    fixed.push_back(
        {{"offset", f.offset}, {"width", f.width}, {"kind", KindName(f.kind)}, {"value", value}});
  }
  return Json{
      {"table", schema.name},
      {"file", schema.fileName},
      {"editorClass", schema.editorClass},
      {"unit", schema.unit},
      {"formName", schema.formName},
      {"recordSize", schema.recordSize},
      {"helpMemo", schema.helpMemo},
      {"window", {{"width", schema.window.clientWidth}, {"height", schema.window.clientHeight}}},
      {"columns", columns},
      {"fields", fields},
      {"fixed", fixed}};
}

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
    text += (i ? "；" : "") + c.caption + "（偏移 " + std::to_string(c.offset) + "，" +
            KindName(c.kind) + "）";
  }
  text += "\n\n" + PadRight("控件", 8) + PadRight("偏移", 7) + PadRight("宽度", 7) +
          PadRight("类型", 7) + PadRight("默认值", 8) + "标签\n";
  for (const FieldSpec& f : schema.fields) {
    text += PadRight(f.control, 8) + PadRight(std::to_string(f.offset), 7) +
            PadRight(std::to_string(f.width), 7) + PadRight(KindName(f.kind), 7) +
            PadRight(f.kind == FieldKind::Text ? "" : std::to_string(f.parseDefault), 8) + f.label +
            "\n";
  }
  if (!schema.fixed.empty()) {
    text += "\n固定字段（不显示，增加和保存时写入常量）：\n";
    for (const FixedField& f : schema.fixed) {
      text += "  偏移 " + std::to_string(f.offset) + "，宽度 " + std::to_string(f.width) + "，" +
              KindName(f.kind) + "，值 " +
              (f.kind == FieldKind::Text ? "“" + f.text + "”" : std::to_string(f.number)) + "\n";
    }
  }
  return text;
}

}  // namespace

void AddTablesCommand(CLI::App& app, Runner* run) {
  CLI::App* sub = NewSubcommand(app, "tables", "按主窗口按钮的顺序列出全部 26 张表");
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
  };
  auto o = std::make_shared<Options>();
  sub->add_option("TABLE", o->table, "表名或文件名，如 NpcBase 或 NpcBase.tbl")
      ->required()
      ->type_name("");
  sub->add_flag("--json", o->json, "以 JSON 输出");
  OnChosen(sub, run, [o](Env*) {
    const TableSchema* schema = FindTable(o->table);
    if (!schema) {
      return UsageError("未知的表“" + o->table + "”（运行 “tbltool tables” 查看全部表名）");
    }
    return PrintResult(o->json ? SchemaJson(*schema).dump(2, ' ', false) + "\n"
                               : SchemaText(*schema));
  });
}

}  // namespace tbl::cli
