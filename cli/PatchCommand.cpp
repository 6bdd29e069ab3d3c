// tbltool patch: carries the changes that diff --json found over to a
// table file, all or nothing. Every removed and changed record must still
// hold its old values; a conflict stops the patch unless --force. The new
// file is written beside the old one and renamed over it, as import does.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/ChangeJson.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FileArgs.h"
#include "cli/Output.h"
#include "exchange/Formats.h"
#include "exchange/TablePatch.h"
#include "tablefile/FileSteps.h"
#include "tablefile/TableFile.h"
#include "tablefile/TableWriter.h"
#include "words/Reasons.h"

namespace tbl::cli {
namespace {

// Heading line that every failure report of this command starts with, whether the cause is the
// change file, its contents or conflicts.
constexpr char kPatchFailed[] = "应用变更失败";

// CLI11 fills this through the shared_ptr made in AddPatchCommand, and RunPatch reads it after
// parsing. With `force` set, conflicts become warnings instead of stopping the patch.
struct PatchOptions {
  FileArgs file;
  std::string from;
  bool force = false;
};

// Reads the change set of diff --json. Problems go to *problems, each
// naming its place ("changed[2]").
class ChangeReader {
 public:
  // `names_` is built once from the schema, so no field lookup has to rebuild it. `problems` must
  // outlive the reader.
  ChangeReader(const TableSchema& schema, std::vector<std::string>* problems)
      : schema_(schema), names_(ColumnNames(schema)), problems_(problems) {}

  // Goes on after a problem so that one run reports every problem. An item whose id cannot be read
  // is dropped. An item with bad field values is still appended, so the caller must throw
  // `changes` away when problems is not empty. A missing "table" key is accepted. A "table" that
  // is not a string, or names another table, is a problem with no place prefix.
  void Read(const Json& doc, ChangeSet* changes) {
    if (doc.contains("table") &&
        (!doc["table"].is_string() || doc["table"].get<std::string>() != schema_.name)) {
      Problem("", "变更属于表 " + doc["table"].dump() + "，不是 " + schema_.name);
    }
    const Json& removed = List(doc, "removed");
    for (size_t n = 0; n < removed.size(); ++n) {
      std::string where = "removed[" + std::to_string(n) + "]";
      RemovedRecord r;
      // A removed item with no usable id is skipped whole. Its index stays -1 when "index" is
      // absent.
      if (!Place(removed[n], where, "index", &r.id, &r.index)) continue;
      Values(removed[n], where, "record", &r.values);
      changes->removed.push_back(std::move(r));
    }
    const Json& changed = List(doc, "changed");
    for (size_t n = 0; n < changed.size(); ++n) {
      std::string where = "changed[" + std::to_string(n) + "]";
      ChangedRecord c;
      // Changed items carry their place under "oldIndex", not "index".
      if (!Place(changed[n], where, "oldIndex", &c.id, &c.index)) continue;
      const Json* fields = Member(changed[n], where, "fields");
      if (!fields) continue;
      for (const auto& [key, value] : fields->items()) {
        // A malformed field is reported and skipped, and the record's other fields are still read.
        if (!value.is_object() || !value.contains("old") || !value.contains("new")) {
          Problem(where, "字段“" + key + "”应是 {\"old\": …, \"new\": …}");
          continue;
        }
        Value(where, key, value["old"], &c.oldValues);
        Value(where, key, value["new"], &c.newValues);
      }
      changes->changed.push_back(std::move(c));
    }
    const Json& added = List(doc, "added");
    for (size_t n = 0; n < added.size(); ++n) {
      std::string where = "added[" + std::to_string(n) + "]";
      RecordValues values;
      // Added items have no id or place; only their "record" object is read.
      if (!added[n].is_object()) {
        Problem(where, "应是一个对象");
        continue;
      }
      Values(added[n], where, "record", &values);
      changes->added.push_back(std::move(values));
    }
  }

 private:
  // With a place, the line reads, e.g., "changed[2]：…" using a full-width colon. With an empty
  // place, the message stands alone.
  void Problem(const std::string& where, const std::string& what) {
    problems_->push_back(where.empty() ? what : where + "：" + what);
  }

  // A missing key counts as an empty array. The static kEmpty is returned by reference, so it
  // outlives the call. A key of the wrong type is reported under the key's own name, e.g.
  // "removed".
  const Json& List(const Json& doc, const char* name) {
    static const Json kEmpty = Json::array();
    if (!doc.contains(name)) return kEmpty;
    if (!doc[name].is_array()) {
      Problem(name, "应是一个数组");
      return kEmpty;
    }
    return doc[name];
  }

  // Returns a pointer into `item`, which is valid only as long as `item` is.
  const Json* Member(const Json& item, const std::string& where, const char* name) {
    if (!item.is_object() || !item.contains(name) || !item[name].is_object()) {
      Problem(where, std::string("缺少对象 \"") + name + "\"");
      return nullptr;
    }
    return &item[name];
  }

  // The id must be a JSON integer that fits in 32 bits. The index is optional: an absent or
  // non-integer value leaves -1 and records no problem.
  bool Place(const Json& item, const std::string& where, const char* indexName, int32_t* id,
             int64_t* index) {
    if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer()) {
      Problem(where, "缺少整数 \"id\"");
      return false;
    }
    int64_t value = item["id"].get<int64_t>();
    // Checked before narrowing, because the cast would otherwise wrap. For example, 3000000000 is
    // rejected instead of becoming a negative id.
    if (value < INT32_MIN || value > INT32_MAX) {
      Problem(where, "编号 " + std::to_string(value) + " 超出 32 位整数的范围");
      return false;
    }
    *id = static_cast<int32_t>(value);
    *index = -1;
    if (item.contains(indexName) && item[indexName].is_number_integer()) {
      *index = item[indexName].get<int64_t>();
    }
    return true;
  }

  void Values(const Json& item, const std::string& where, const char* name, RecordValues* values) {
    const Json* record = Member(item, where, name);
    if (!record) return;
    for (const auto& [key, value] : record->items()) Value(where, key, value, values);
  }

  // ReadFieldValue resolves `key` against the schema's names and stores the parsed value. Its
  // failure, described, becomes the problem.
  void Value(const std::string& where, const std::string& key, const Json& value,
             RecordValues* values) {
    if (Status read = ReadFieldValue(schema_, names_, key, value, values); !read.ok()) {
      Problem(where, Describe(read));
    }
  }

  // A reference: the schema must outlive the reader. RunPatch uses the reader within a single
  // statement.
  const TableSchema& schema_;
  std::vector<std::string> names_;
  std::vector<std::string>* problems_;
};

// A Field conflict names its column by `c.field` as an index into ColumnNames. A Bytes conflict
// prints the offset key and both byte runs in hex. The final return is reached only for a kind
// outside these three cases.
std::string ConflictLine(const TableSchema& schema, const PatchConflict& c) {
  std::string line = "编号 " + std::to_string(c.id) + "：";
  switch (c.kind) {
    case PatchConflict::Kind::Missing:
      return line + "表中已没有这条记录";
    case PatchConflict::Kind::Field:
      return line + "字段“" + ColumnNames(schema)[c.field] + "”应为“" + c.expected + "”，现为“" +
             c.found + "”";
    case PatchConflict::Kind::Bytes:
      return line + BytesKey(c.offset) + " 应为 " + HexBytes(c.expected) + "，现为 " +
             HexBytes(c.found);
  }
  return line;
}

// Checks run cheapest first: table, change file, JSON shape, change set. Everything before
// RewriteTableFile leaves the table file untouched, so each of those failures exits with the file
// unchanged.
int RunPatch(Env* env, const PatchOptions& o) {
  SchemaPtr schema = TableOf(env, o.file, true);
  if (!schema) return kExitUsage;
  // A missing change file is a usage error (exit 2). A file that exists but cannot be read is an
  // operation failure.
  if (Status exists = CheckExistingFile(env, o.from); !exists.ok()) {
    return UsageError(Describe(exists));
  }

  std::string text;
  if (Status read = ReadWholeFile(env, o.from, &text); !read.ok()) {
    return Failed(kPatchFailed, Describe(read.In(StatusStep::kReadFile, o.from)));
  }
  Json doc;
  // Json::parse throws on malformed text. The parser's message is appended to the report.
  try {
    doc = Json::parse(text);
  } catch (const Json::parse_error& e) {
    return Failed(kPatchFailed, "“" + o.from + "”不是有效的 JSON：" + e.what());
  }
  if (!doc.is_object()) {
    return Failed(kPatchFailed,
                  "“" + o.from + "”应是 {\"table\", \"added\", \"removed\", \"changed\"} 的形式");
  }
  std::vector<std::string> problems;
  ChangeSet changes;
  ChangeReader(*schema, &problems).Read(doc, &changes);
  // Any problem stops the run before the table is opened for writing, and ends with a count line.
  if (!problems.empty()) {
    ErrorLine(kPatchFailed);
    for (const std::string& p : problems) ErrorLine(p);
    ErrorLine("共 " + std::to_string(problems.size()) + " 处错误，文件没有改动");
    return kExitFailed;
  }

  // The table is read, checked and replaced under one hold of the writer
  // lock: a change another writer made before that is seen by the check,
  // and none can come between the check and the replacement.
  const uint32_t size = schema->recordSize;
  // Filled by ApplyChangeSet inside the callback and printed after RewriteTableFile returns.
  std::vector<PatchConflict> conflicts;
  bool stopped = false;  // by conflicts, without --force
  // Record count after the changes, used in the summary. It stays 0 if the callback fails first.
  int64_t total = 0;
  // The whole table as one contiguous buffer of `size`-byte records, edited in memory by
  // ApplyChangeSet. It must live until RewriteTableFile has drawn every record, because the
  // producer reads it by reference.
  std::vector<uint8_t> records;
  // Set by RewriteTableFile for a step that failed after the file was already replaced.
  Status later;
  Status written = RewriteTableFile(
      env, o.file.file, size,
      [&](TableFile& table, int64_t* count, RecordProducer* produce) -> Status {
        int64_t listed = 0;
        // Records are appended in file order, so a record's position in the buffer is its index;
        // the callback's own index argument is ignored.
        Status read = table.ListRecords(
            [&](int64_t, const uint8_t* record) {
              records.insert(records.end(), record, record + size);
            },
            &listed);
        if (!read.ok()) return read.In(StatusStep::kReadFile, o.file.file);
        // A non-ok status here is a failure other than conflicts. Conflicts go to `conflicts`
        // instead.
        if (Status applied = ApplyChangeSet(*schema, changes, o.force, &records, &conflicts);
            !applied.ok()) {
          return applied;
        }
        // `written` is also non-ok in this case. The flag lets the caller tell a conflict stop
        // apart from a real failure.
        if (!conflicts.empty() && !o.force) {
          stopped = true;
          return Status::Failure(StatusCode::kStopped);
        }
        // For example, 7680 bytes of 64-byte records gives 120 records.
        total = static_cast<int64_t>(records.size() / size);
        // Checked after additions, since they can push the count past the file's limit.
        if (total > TableFile::kMaxRecords) return Status::Failure(StatusCode::kTooManyRecords);
        *count = total;
        *produce = [&](int64_t index, uint8_t* record) {
          std::copy_n(records.data() + static_cast<size_t>(index) * size, size, record);
          return Status::Ok();
        };
        return Status::Ok();
      },
      &later);
  // Tested before `written`, which is also failed here, so conflicts get their own report and
  // hint.
  if (stopped) {
    ErrorLine(kPatchFailed);
    for (const PatchConflict& c : conflicts) ErrorLine(ConflictLine(*schema, c));
    ErrorLine("共 " + std::to_string(conflicts.size()) +
              " 处冲突，文件没有改动（--force 可不顾冲突应用新值）");
    return kExitFailed;
  }
  // Only --force reaches here with conflicts. They are printed as warnings even if writing then
  // fails.
  for (const PatchConflict& c : conflicts) ErrorLine("警告：" + ConflictLine(*schema, c));
  if (!written.ok()) return FailedStatus(kPatchFailed, written, o.file.file);
  // A failure after the replacement is only a warning: the new table is in place and the exit
  // status stays "done".
  if (!later.ok()) ErrorLine("警告：文件已替换，但之后" + Describe(later));
  // The counts come from the change set's sizes, not from what ApplyChangeSet did to each record.
  return PrintDone("应用变更成功：删除 " + std::to_string(changes.removed.size()) + " 条，修改 " +
                   std::to_string(changes.changed.size()) + " 条，新增 " +
                   std::to_string(changes.added.size()) + " 条；现有 " + std::to_string(total) +
                   " 条记录");
}

}  // namespace

// Options live in a shared_ptr, so CLI11's bindings and the OnChosen lambda share them after this
// function returns.
void AddPatchCommand(CLI::App& app, Runner* run) {
  CLI::App* sub = NewSubcommand(
      app, "patch",
      "把 diff --json 得出的变更应用到表文件：删除、修改、新增记录；全部成功或什么也不写");
  // Replaces the footer set by NewSubcommand. This command's exit statuses include conflicts and
  // leave out 3.
  sub->footer(
      "\n被删除和修改的记录按编号在 FILE 中找到，必须仍是变更中的旧值，否则是冲突："
      "逐行列出冲突的编号和字段，文件不变；--force 则不顾冲突写入新值。\n"
      "退出状态：0 完成；1 操作失败或有冲突，文件不变（原因见标准错误）；2 用法错误。\n"
      "\n"
      "示例：\n"
      "  tbltool diff 测试服/NpcBase.tbl 新版/NpcBase.tbl --json > changes.json\n"
      "  tbltool patch 正式服/NpcBase.tbl --from changes.json");
  auto o = std::make_shared<PatchOptions>();
  AddFileArgs(sub, &o->file);
  // If --from is absent, CLI11 raises a parse error, so RunPatch is never reached without it.
  sub->add_option("--from", o->from, "变更文件：diff --json 的输出（必需）")
      ->required()
      ->type_name("CHANGES.json");
  sub->add_flag("--force", o->force, "有冲突时也应用，新值盖过表中现有的值");
  OnChosen(sub, run, [o](Env* env) { return RunPatch(env, *o); });
}

}  // namespace tbl::cli
