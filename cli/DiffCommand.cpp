// tbltool diff: what changed between two versions of a table file, record
// by record and field by field. Reads both files as every reader does.
// Exit status as the diff of text files has it: 0 same, 1 different, 2
// trouble.
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/ChangeJson.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FileArgs.h"
#include "cli/Naming.h"
#include "cli/Output.h"
#include "editor/RecordBoxes.h"
#include "exchange/Formats.h"
#include "exchange/LayoutFile.h"
#include "exchange/TableDiff.h"
#include "tablefile/Journal.h"
#include "tablefile/TableFile.h"
#include "words/Reasons.h"

namespace tbl::cli {
namespace {

constexpr int kExitSame = 0;
constexpr int kExitDiffer = 1;
constexpr int kExitTrouble = 2;

struct DiffOptions {
  std::string oldFile;
  std::string newFile;
  std::string table;
  bool byIndex = false;
  bool json = false;
};

// Writes the line as an error and returns the trouble status, so callers can return its result
// directly.
int Trouble(const std::string& line) {
  ErrorLine(line);
  return kExitTrouble;
}

// Renders differences as text lines or as one streamed JSON object. Begin opens the object, and
// each BeginList/EndList pair wraps one array filled by Added, Removed or Changed. End closes the
// object. first_ tracks whether the current array has an item yet, which decides the separators.
class Report {
 public:
  Report(const TableSchema& schema, bool json, Output* out)
      : schema_(schema), names_(ColumnNames(schema)), json_(json), out_(out) {}

  void Begin() {
    if (json_) out_->Write("{\n  \"table\": " + Dump(Json(schema_.name)));
  }

  void BeginList(const char* name) {
    if (!json_) return;
    out_->Write(std::string(",\n  \"") + name + "\": [");
    first_ = true;
  }

  void EndList() {
    // An empty list closes as "[]" on the same line; a filled one closes on its own indented line.
    if (json_) out_->Write(first_ ? "]" : "\n  ]");
  }

  void Added(int64_t index, const uint8_t* record) { Whole('+', index, record); }
  void Removed(int64_t index, const uint8_t* record) { Whole('-', index, record); }

  void Changed(const RecordPair& pair, const uint8_t* oldRecord, const uint8_t* newRecord) {
    std::vector<FieldDifference> differences = CompareRecords(schema_, oldRecord, newRecord);
    // The JSON id comes from the new record, while the text title below uses the old record's id
    // and name.
    const int32_t id = RecordId(newRecord, schema_.recordSize);
    if (json_) {
      Json fields = Json::object();
      for (const FieldDifference& d : differences) {
        // Hidden byte differences are keyed "@offset" with hex old and new values; box fields are
        // keyed by column name, with integer texts as numbers.
        if (d.hidden) {
          fields[BytesKey(d.offset)] = {{"old", HexBytes(d.oldValue)},
                                        {"new", HexBytes(d.newValue)}};
        } else {
          const FieldSpec& field = schema_.fields[d.field];
          fields[names_[d.field]] = {{"old", FieldValueJson(field, d.oldValue)},
                                     {"new", FieldValueJson(field, d.newValue)}};
        }
      }
      Item(Json{{"oldIndex", pair.oldIndex},
                {"newIndex", pair.newIndex},
                {"id", id},
                {"fields", std::move(fields)}});
      return;
    }
    // The title ends in a space and the first difference adds another, e.g. "~ 7 Guard  hp: 10 →
    // 12；@40: 00 → 01".
    std::string line = Title('~', RecordId(oldRecord, schema_.recordSize), oldRecord) + " ";
    for (size_t n = 0; n < differences.size(); ++n) {
      const FieldDifference& d = differences[n];
      line += n == 0 ? " " : "；";
      if (d.hidden) {
        line += BytesKey(d.offset) + ": " + HexBytes(d.oldValue) + " → " + HexBytes(d.newValue);
      } else {
        line += names_[d.field] + ": " + OnOneLine(d.oldValue) + " → " + OnOneLine(d.newValue);
      }
    }
    out_->Write(line + "\n");
  }

  void End(const TableDifferences& d) {
    if (json_) {
      out_->Write("\n}\n");
    } else if (d.same()) {
      out_->Write("没有差别\n");
    } else {
      out_->Write("新增 " + std::to_string(d.added.size()) + " 条，删除 " +
                  std::to_string(d.removed.size()) + " 条，修改 " +
                  std::to_string(d.changed.size()) + " 条\n");
    }
  }

 private:
  static std::string Dump(const Json& j) { return j.dump(-1, ' ', false); }

  // Gives, for example, "+ 7 Guard", or just "+ 7" when the record's name is empty.
  std::string Title(char mark, int32_t id, const uint8_t* record) const {
    std::string title = std::string(1, mark) + " " + std::to_string(id);
    std::string name = OnOneLine(RecordName(schema_, record));
    if (!name.empty()) title += " " + name;
    return title;
  }

  void Item(const Json& item) {
    // The first item starts on a new line; each later one is preceded by a comma and a newline.
    out_->Write(first_ ? "\n    " : ",\n    ");
    out_->Write(Dump(item));
    first_ = false;
  }

  // An added or removed record: its title line, or in JSON every field.
  void Whole(char mark, int64_t index, const uint8_t* record) {
    const int32_t id = RecordId(record, schema_.recordSize);
    if (!json_) {
      out_->Write(Title(mark, id, record) + "\n");
      return;
    }
    Json values = Json::object();
    // In JSON, an added or removed record lists every box value by column name plus each byte run
    // outside the boxes under its "@offset" key.
    std::vector<std::string> boxes = RecordToBoxes(schema_, record);
    for (size_t f = 0; f < boxes.size(); ++f) {
      values[names_[f]] = FieldValueJson(schema_.fields[f], boxes[f]);
    }
    for (const ByteRun& run : BytesBeyondBoxes(schema_, record)) {
      values[BytesKey(run.offset)] = HexBytes(run.bytes);
    }
    Item(Json{{"index", index}, {"id", id}, {"record", std::move(values)}});
  }

  const TableSchema& schema_;
  std::vector<std::string> names_;
  bool json_;
  Output* out_;
  bool first_ = true;
};

// Reports the text lines of added and changed records while the
// comparison has them in hand.
class TextLines : public DiffVisitor {
 public:
  explicit TextLines(Report* report) : report_(report) {}
  // Only additions and changes are printed here during the comparison; removed records are visited
  // afterwards by RunDiff from their stored indexes.
  Status Added(int64_t newIndex, const uint8_t* record) override {
    report_->Added(newIndex, record);
    return Status::Ok();
  }
  Status Changed(const RecordPair& pair, const uint8_t* oldRecord,
                 const uint8_t* newRecord) override {
    report_->Changed(pair, oldRecord, newRecord);
    return Status::Ok();
  }

 private:
  Report* report_;
};

int RunDiff(Env* env, const DiffOptions& o) {
  const TableSchema* schema = nullptr;
  SchemaPtr layout;  // a layout given with --layout, kept while it is used
  if (!LayoutOption().empty()) {
    if (Status s = ReadLayoutFile(env, LayoutOption(), &layout); !s.ok()) {
      return Trouble(Describe(s));
    }
    // With a layout, CheckVersions vets both files; otherwise ComparedTable picks the schema from
    // the files and --table.
    if (Status s = CheckVersions(env, *layout, o.oldFile, o.newFile); !s.ok()) {
      return Trouble(Describe(s));
    }
    schema = layout.get();
  } else if (Status s = ComparedTable(env, o.oldFile, o.newFile, o.table, &schema); !s.ok()) {
    return Trouble(Describe(s));
  }
  // Both files held as a reader for the whole comparison, its passes
  // included, so that no change is made to either meanwhile; a journal
  // beside either is rolled back first, or refused, as by every reader.
  std::unique_ptr<TableFile> held[2];
  const std::string* paths[2] = {&o.oldFile, &o.newFile};
  for (int k = 0; k < 2; ++k) {
    // Each file is opened read-only at the schema's record size and a read begun. On failure the
    // status gains the step and path, and a refused journal exits with kExitNeedsRecovery rather
    // than trouble.
    Status s = TableFile::Open(env, *paths[k], schema->recordSize, Access::ReadOnly, &held[k]);
    if (s.ok()) s = held[k]->BeginRead();
    if (!s.ok()) {
      s = s.In(StatusStep::kReadFile, *paths[k]);
      FailedStatus("", s, *paths[k]);
      return IsRefusedJournal(s) ? kExitNeedsRecovery : kExitTrouble;
    }
  }
  // Ends the read on whichever files are still held, on every return path; letGo resets the
  // pointers it closes, so Release skips those.
  struct Release {
    std::unique_ptr<TableFile>* tables;
    ~Release() {
      for (int k = 0; k < 2; ++k) {
        if (tables[k]) tables[k]->EndRead();
      }
    }
  } release{held};
  // Lets go of both; what fails then is trouble too.
  auto letGo = [&]() -> Status {
    // The pointer is reset before its close result is checked. If the old file fails to close, the
    // loop returns before touching the new one, which Release then ends.
    for (int k = 0; k < 2; ++k) {
      held[k]->EndRead();
      Status closed = held[k]->Close();
      held[k].reset();
      if (!closed.ok()) return closed.In(StatusStep::kReadFile, *paths[k]);
    }
    return Status::Ok();
  };
  Output out(env);
  if (Status s = out.Open(""); !s.ok()) return Trouble(Describe(s));
  Report report(*schema, o.json, &out);
  report.Begin();
  // Text: added and changed records as the comparison meets them, in the
  // new file's order, then the removed ones. JSON: a list for each kind.
  TextLines lines(&report);
  TableDifferences d;
  // In text mode the TextLines visitor prints additions and changes during the comparison. In JSON
  // no visitor is given, and d only collects indexes whose records are read again below.
  Status done = DiffTableFiles(env, o.oldFile, o.newFile, schema->recordSize,
                               o.byIndex ? DiffMatch::ByIndex : DiffMatch::ById, &d,
                               o.json ? nullptr : &lines);
  // JSON lists come in a fixed order: added, removed, changed. The removed pass runs in both modes
  // because the visitor never sees removals.
  if (done.ok() && o.json) {
    report.BeginList("added");
    done = VisitRecords(env, o.newFile, schema->recordSize, d.added,
                        [&](int64_t i, const uint8_t* record) {
                          report.Added(i, record);
                          return Status::Ok();
                        });
    report.EndList();
  }
  if (done.ok()) {
    report.BeginList("removed");
    done = VisitRecords(env, o.oldFile, schema->recordSize, d.removed,
                        [&](int64_t i, const uint8_t* record) {
                          report.Removed(i, record);
                          return Status::Ok();
                        });
    report.EndList();
  }
  if (done.ok() && o.json) {
    report.BeginList("changed");
    done = VisitRecordPairs(env, o.oldFile, o.newFile, schema->recordSize, d.changed,
                            [&](const RecordPair& p, const uint8_t* a, const uint8_t* b) {
                              report.Changed(p, a, b);
                              return Status::Ok();
                            });
    report.EndList();
  }
  // Both files are released only after all records are written and before the summary, so a
  // failure to close still ends as trouble.
  if (done.ok()) done = letGo();
  if (!done.ok()) return Trouble(Describe(done));
  report.End(d);
  if (Status s = out.Finish(); !s.ok()) return Trouble(Describe(s));
  // The exit status depends only on whether d found differences; by now any failure has already
  // returned trouble.
  return d.same() ? kExitSame : kExitDiffer;
}

}  // namespace

void AddDiffCommand(CLI::App& app, Runner* run) {
  CLI::App* sub =
      NewSubcommand(app, "diff",
                    "比较同一个表的两个版本：列出新增（+）、删除（-）和修改（~）的记录，"
                    "修改的记录列出每个改动的字段（旧值 → 新值）");
  sub->footer(
      "\n记录按编号（偏移 0 处的整数）对应；编号重复时，OLD 中第 k 条与 NEW 中第 k 条对应。"
      "只是位置变了的记录不算差别。编辑框不显示的字节（固定字段等）也比较，以 @偏移 标明。\n"
      "退出状态：0 两个文件的记录相同；1 有差别；2 "
      "出了问题（不是同一个表、文件不存在、用法错误）。\n"
      "\n"
      "示例：\n"
      "  tbltool diff 测试服/NpcBase.tbl 正式服/NpcBase.tbl\n"
      "  tbltool diff NpcBase.tbl NpcBase-new.tbl --json > changes.json\n"
      "  tbltool diff old.tbl new.tbl --table PetBase --by-index");
  auto o = std::make_shared<DiffOptions>();
  // Both files are required positionals; empty type names keep them bare in the help text.
  sub->add_option("OLD", o->oldFile, "旧版本的表文件")->required()->type_name("");
  sub->add_option("NEW", o->newFile, "新版本的表文件")->required()->type_name("");
  sub->add_option("--table", o->table, "表名或文件名（如 NpcBase），文件名认不出表时必须给出")
      ->type_name("NAME");
  sub->add_flag("--by-index", o->byIndex, "按序号对应记录（第 i 条对第 i 条），而不是按编号");
  sub->add_flag("--json", o->json,
                "以 JSON 输出：{\"table\", \"added\", \"removed\", \"changed\"}，可交给 patch");
  // 1 means "different" here, so every failure, even one thrown, is 2.
  OnChosen(sub, run, [o](Env* env) {
    try {
      return RunDiff(env, *o);
    } catch (const std::bad_alloc&) {
      return Trouble("内存不足，无法比较");
    } catch (const std::exception& e) {
      return Trouble(std::string("内部错误，无法比较：") + e.what());
    }
  });
}

}  // namespace tbl::cli
