// tbltool merge: merges the changes of two versions of a table (OURS and
// THEIRS) made from a common one (BASE) into OUT, OURS unless -o. A
// version-control system calls it as a merge driver. Conflicts are listed
// and nothing is written; --json writes them as a conflict file, in which
// a person chooses for each, and --resolve writes the result with those
// choices. The three files are read under the reader lock; OUT is written
// beside itself and renamed over, as import writes a table. Exit status as
// diff has it: 0 merged, 1 conflicts, 2 trouble.
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/ChangeJson.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FileArgs.h"
#include "cli/Naming.h"
#include "cli/Output.h"
#include "exchange/Formats.h"
#include "exchange/LayoutFile.h"
#include "exchange/TableMerge.h"
#include "tablefile/FileSteps.h"
#include "tablefile/TableFile.h"
#include "tablefile/TableLayout.h"
#include "words/Reasons.h"

namespace tbl::cli {
namespace {

// Exit status 1 is kept for conflicts that are still open, so a merge driver can tell them from
// trouble; every failure path goes through Trouble and gives 2.
constexpr int kExitMerged = 0;
constexpr int kExitConflicts = 1;
constexpr int kExitTrouble = 2;

// Printed, alone or as the start of a longer line, whenever WriteMergedTable fails.
constexpr char kMergeFailed[] = "合并失败，文件没有改动";

// The parsed command line. AddMergeCommand binds these fields to its options through a shared
// pointer that the run callback captures; RunMerge refuses takeOurs and takeTheirs together.
struct MergeOptions {
  std::string base;
  std::string ours;
  std::string theirs;
  std::string out;
  std::string table;
  std::string resolve;
  bool byIndex = false;
  bool json = false;
  bool takeOurs = false;
  bool takeTheirs = false;
};

// Prints `line` on stderr and returns 2, so a caller can write `return Trouble(...)`; helpers that
// return null or false call it only to print.
int Trouble(const std::string& line) {
  ErrorLine(line);
  return kExitTrouble;
}

// True only for an existing regular file of size zero. A failing KindOf or FileSize gives false,
// so an unreadable BASE is not taken as empty and is reported by the later checks.
bool EmptyFile(Env* env, const std::string& path) {
  PathKind kind = PathKind::kMissing;
  uint64_t size = 0;
  return env->KindOf(path, &kind).ok() && kind == PathKind::kRegular &&
         env->FileSize(path, &size).ok() && size == 0;
}

// The table of the three files: a layout given with --layout, the table
// --table names, or the one their file names tell (a name that tells none
// takes the others'). Prints the trouble and returns null.
SchemaPtr MergedTable(Env* env, const MergeOptions& o) {
  // Stays null until one of the three sources below fills it; --layout is tried first, then
  // --table, then the file names.
  SchemaPtr schema;
  if (!LayoutOption().empty()) {
    if (Status s = ReadLayoutFile(env, LayoutOption(), &schema); !s.ok()) {
      Trouble(Describe(s));
      return nullptr;
    }
  } else if (!o.table.empty()) {
    // A table's name, or a file's path (git's %P) whose name tells the
    // table, a user's layout included.
    if (!ResolveTable(env, o.ours, FileNameOf(o.table), "", &schema).ok()) {
      // Reached only when OURS could not be resolved with the table name that --table's file name
      // gives. The first attempt's reason is dropped, and only this one is printed.
      if (Status s = ResolveTable(env, o.table, "", "", &schema); !s.ok()) {
        Trouble(Describe(s));
        return nullptr;
      }
    }
  } else {
    std::string foundIn;
    // The first path that resolves sets the schema, paths whose names tell no table are skipped,
    // and later ones must agree. Example: base.tbl tells none, NpcBase.tbl resolves to NpcBase,
    // theirs.tbl tells none, so NpcBase is used for all three.
    for (const std::string* path : {&o.base, &o.ours, &o.theirs}) {
      SchemaPtr named;
      if (!ResolveTable(env, *path, "", "", &named).ok()) continue;
      // Two files that resolve to tables with a different name or record size stop the merge;
      // foundIn names the file that set the schema.
      if (schema && (named->name != schema->name || named->recordSize != schema->recordSize)) {
        Trouble("三个文件不是同一个表：“" + foundIn + "”是 " + schema->name + "，“" + *path +
                "”是 " + named->name);
        return nullptr;
      }
      if (!schema) {
        schema = named;
        foundIn = *path;
      }
    }
    if (!schema) {
      Trouble("文件名认不出表，请用 --table 指定表");
      return nullptr;
    }
  }
  // An empty BASE is a table without records: git hands a merge driver one
  // for a file that both branches added.
  const bool emptyBase = EmptyFile(env, o.base);
  // Each side is checked against BASE. When BASE is empty, each side is checked against itself
  // instead, since an empty BASE has nothing to compare with.
  for (const std::string* path : {&o.ours, &o.theirs}) {
    if (Status s = CheckVersions(env, *schema, emptyBase ? *path : o.base, *path); !s.ok()) {
      Trouble(Describe(s));
      return nullptr;
    }
  }
  return schema;
}

// Holds the reader lock of each of the three files until the merge is
// written, and checks that each is a whole table: its count field says
// how many records it holds. *records gets each one's count.
bool HoldVersions(Env* env, const TableSchema& schema, const MergeOptions& o,
                  std::vector<std::unique_ptr<TableFile>>* held, std::vector<int64_t>* records) {
  // The files are taken in the order BASE, OURS, THEIRS, so `records` and `held` are indexed 0, 1,
  // 2 in that order. ReadChoices and the JSON "records" object rely on this order.
  for (const std::string* path : {&o.base, &o.ours, &o.theirs}) {
    std::unique_ptr<TableFile> table;
    Status s = TableFile::Open(env, *path, schema.recordSize, Access::ReadOnly, &table);
    // BeginRead takes the reader lock. The TableFile is kept in `held` so that the lock lasts
    // until RunMerge's write callback clears `held`.
    if (s.ok()) s = table->BeginRead();
    if (!s.ok()) {
      Trouble(Describe(s.In(StatusStep::kOpenFile, *path)));
      return false;
    }
    // A second, raw handle reads the size and the count field at offset 0. It is closed at the end
    // of each pass, while the locked TableFile stays open.
    std::unique_ptr<RawFile> raw;
    uint64_t size = 0;
    TableLayout::CountField count = {};
    size_t got = 0;
    s = env->OpenFile(*path, Access::ReadOnly, &raw);
    if (s.ok()) s = raw->Size(&size);
    if (s.ok()) s = raw->ReadAt(0, count.data(), count.size(), &got);
    if (!s.ok()) {
      Trouble(Describe(s.In(StatusStep::kReadFile, *path)));
      return false;
    }
    // `whole` is the number of records the file's size holds. `said` becomes -1 when the count
    // field could not be read in full.
    const int64_t whole = TableLayout(schema.recordSize).WholeRecords(size);
    int32_t said = got == count.size() ? TableLayout::DecodeCount(count.data()) : -1;
    // An empty BASE has no count field, so it is compared as holding no records. This applies only
    // to BASE; an empty OURS or THEIRS is not excused.
    if (size == 0 && path == &o.base) said = 0;  // an empty BASE: no records
    if (said != whole) {
      Trouble("文件“" + *path + "”已损坏：记录数字段是 " + std::to_string(said) + "，文件中有 " +
              std::to_string(whole) + " 条记录（tbltool check 可查看详情）");
      return false;
    }
    // A file is pushed only after its count matches. On failure, the locks already taken are
    // released when RunMerge returns and drops `held`.
    records->push_back(whole);
    held->push_back(std::move(table));
  }
  return true;
}

// The "conflict" string in the conflict file. Field and Bytes share "field" and differ in their
// field key (a column name, or BytesKey of an offset). The empty string after the switch is
// reached only for a value outside the enum.
const char* KindKey(MergeConflict::Kind kind) {
  switch (kind) {
    case MergeConflict::Kind::Field:
    case MergeConflict::Kind::Bytes:
      return "field";
    case MergeConflict::Kind::DeletedChanged:
      return "deleted-changed";
    case MergeConflict::Kind::BothAdded:
      return "added-both";
    case MergeConflict::Kind::RepeatedId:
      return "repeated-id";
  }
  return "";
}

// The conflict's field as the conflict file and the lines name it.
std::string FieldKey(const std::vector<std::string>& names, const MergeConflict& c) {
  // c.field indexes `names`, which is the same index ConflictJson uses into schema.fields.
  if (c.kind == MergeConflict::Kind::Field) return names[c.field];
  return BytesKey(c.offset);
}

// What the conflict file holds of a conflict, its choice left out.
Json ConflictJson(const TableSchema& schema, const std::vector<std::string>& names,
                  const MergeConflict& c) {
  // This object is used both to write the conflict file and to check it: ReadChoices requires
  // every key made here to match the file's item. Any change here makes older conflict files fail
  // that check.
  Json item = Json::object();
  item["id"] = c.id;
  item["name"] = c.name;
  item["conflict"] = KindKey(c.kind);
  // Field values are written as FieldValueJson of their field and bytes as hex; the other kinds do
  // not call this.
  auto value = [&](const std::string& v) -> Json {
    if (c.kind == MergeConflict::Kind::Field) return FieldValueJson(schema.fields[c.field], v);
    if (c.kind == MergeConflict::Kind::Bytes) return HexBytes(v);
    return nullptr;
  };
  switch (c.kind) {
    case MergeConflict::Kind::Field:
    case MergeConflict::Kind::Bytes:
      item["field"] = FieldKey(names, c);
      item["base"] = value(c.baseValue);
      item["ours"] = value(c.oursValue);
      item["theirs"] = value(c.theirsValue);
      break;
    case MergeConflict::Kind::DeletedChanged:
      item["base"] = "原有";
      // A negative index marks the side that deleted the record.
      item["ours"] = c.oursIndex < 0 ? "删除" : "修改";
      item["theirs"] = c.theirsIndex < 0 ? "删除" : "修改";
      break;
    case MergeConflict::Kind::BothAdded:
      item["base"] = nullptr;
      item["ours"] = "新增";
      item["theirs"] = "新增";
      break;
    case MergeConflict::Kind::RepeatedId:
      // The three values are record counts carried as decimal text; std::stoll throws on anything
      // else, and the handler in AddMergeCommand turns that into exit 2.
      item["base"] = std::stoll(c.baseValue);
      item["ours"] = std::stoll(c.oursValue);
      item["theirs"] = std::stoll(c.theirsValue);
      break;
  }
  return item;
}

// One line for a person: ID, name, field, base → ours / theirs.
std::string ConflictLine(const std::vector<std::string>& names, const MergeConflict& c) {
  // Lines for stderr. Text passes through OnOneLine, so a memo's CR LF shows as ↵ and each
  // conflict stays on one line.
  std::string line = "编号 " + std::to_string(c.id);
  if (!c.name.empty()) line += " " + OnOneLine(c.name);
  line += "  ";
  switch (c.kind) {
    case MergeConflict::Kind::Field:
      return line + FieldKey(names, c) + ": " + OnOneLine(c.baseValue) + " → " +
             OnOneLine(c.oursValue) + " / " + OnOneLine(c.theirsValue);
    case MergeConflict::Kind::Bytes:
      return line + FieldKey(names, c) + ": " + HexBytes(c.baseValue) + " → " +
             HexBytes(c.oursValue) + " / " + HexBytes(c.theirsValue);
    case MergeConflict::Kind::DeletedChanged:
      // A negative oursIndex means OURS deleted the record; otherwise THEIRS did.
      return line + (c.oursIndex < 0 ? "我方删除了这条记录，对方修改了它"
                                     : "我方修改了这条记录，对方删除了它");
    case MergeConflict::Kind::BothAdded:
      return line + "双方都新增了这个编号，内容不同";
    case MergeConflict::Kind::RepeatedId:
      return line + "编号重复（共同版本 " + c.baseValue + " 条，我方 " + c.oursValue +
             " 条，对方 " + c.theirsValue + " 条），双方都改动了这些记录";
  }
  return line;
}

// Reads the choices of the conflict file at `path` into `merge`. The file
// must be the one written for these three files: the same table, record
// counts and conflicts. Prints the trouble and returns false.
bool ReadChoices(Env* env, const TableSchema& schema, const std::vector<std::string>& names,
                 const std::string& path, const std::vector<int64_t>& records, TableMerge* merge) {
  std::string text;
  if (Status read = ReadWholeFile(env, path, &text); !read.ok()) {
    Trouble(Describe(read.In(StatusStep::kReadFile, path)));
    return false;
  }
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const Json::parse_error& e) {
    Trouble("冲突文件“" + path + "”不是有效的 JSON：" + e.what());
    return false;
  }
  const std::vector<MergeConflict>& conflicts = merge->conflicts();
  // Built the same way RunMerge writes "records", so a file written for other versions is caught
  // even when its conflict count happens to match.
  const Json counts = {{"base", records[0]}, {"ours", records[1]}, {"theirs", records[2]}};
  if (!doc.is_object() || !doc.contains("conflicts") || !doc["conflicts"].is_array()) {
    Trouble("冲突文件“" + path +
            "”应是 merge --json 写出的 {\"table\", \"records\", \"conflicts\"}");
    return false;
  }
  // doc.value with a null default turns a missing "table" or "records" key into null, which never
  // equals the expected value.
  if (doc.value("table", Json()) != Json(schema.name) || doc.value("records", Json()) != counts ||
      doc["conflicts"].size() != conflicts.size()) {
    Trouble("冲突文件“" + path + "”不是为这三个文件写的：表、记录数或冲突的数目不合");
    return false;
  }
  // Conflicts are matched by position: item n must describe conflicts[n] exactly.
  for (size_t n = 0; n < conflicts.size(); ++n) {
    const Json& item = doc["conflicts"][n];
    const std::string where = "冲突文件“" + path + "”的第 " + std::to_string(n + 1) + " 个冲突";
    Json expected = ConflictJson(schema, names, conflicts[n]);
    bool fits = item.is_object();
    // Only the keys of `expected` are compared, so extra keys such as "take" are ignored. For a
    // field conflict these are id, name, conflict, field, base, ours and theirs.
    for (const auto& [key, value] : expected.items()) {
      fits = fits && item.contains(key) && item[key] == value;
    }
    if (!fits) {
      Trouble(where + "与这三个文件的冲突不合（编号、字段或三个值不同）");
      return false;
    }
    // A missing or null "take" leaves the conflict undecided.
    if (!item.contains("take") || item["take"].is_null())
      continue;  // --ours / --theirs may settle it
    const Json& take = item["take"];
    MergeChoice choice;
    // Only the exact strings "ours", "theirs" and "base" name a side; any other JSON is taken as a
    // value.
    if (take == "ours") {
      choice.take = MergeChoice::Take::Ours;
    } else if (take == "theirs") {
      choice.take = MergeChoice::Take::Theirs;
    } else if (take == "base") {
      choice.take = MergeChoice::Take::Base;
    } else {
      // A value may be given bare or as {"value": ...}; an object without "value" is passed whole
      // as the value.
      const Json& value = take.is_object() && take.contains("value") ? take["value"] : take;
      choice.take = MergeChoice::Take::Value;
      const MergeConflict& c = conflicts[n];
      // Bytes conflicts take hex text and Field conflicts are parsed as one column by
      // ReadFieldValue. Whole-record conflicts keep an empty value and are left to Choose, whose
      // kNoValue answer is reported as a whole-record conflict.
      if (c.kind == MergeConflict::Kind::Bytes) {
        if (!value.is_string() || !ParseHexBytes(value.get<std::string>(), &choice.value)) {
          Trouble(where +
                  "：\"take\" 应是 \"ours\"、\"theirs\"、\"base\" 或十六进制字节，如 \"00 1F\"");
          return false;
        }
      } else if (c.kind == MergeConflict::Kind::Field) {
        RecordValues values;
        if (Status read = ReadFieldValue(schema, names, names[c.field], value, &values);
            !read.ok()) {
          Trouble(where + "：" + Describe(read));
          return false;
        }
        // Only one column was asked for, so its parsed value is the first entry.
        choice.value = values.fields.at(0).second;
      }
    }
    Status why;
    // Choose validates the choice. Each fault prints its own line and stops before anything is
    // written.
    switch (merge->Choose(n, choice, &why)) {
      case ChoiceFault::kNone:
        break;
      case ChoiceFault::kNoValue:
        Trouble(where + "是整条记录的冲突：\"take\" 只能是 \"ours\"、\"theirs\" 或 \"base\"");
        return false;
      case ChoiceFault::kBadValue:
        Trouble(where + "：" + Describe(why));
        return false;
      case ChoiceFault::kBadBytes:
        // `width` is the conflict's number of bytes, which a hex value must match.
        Trouble(where + "：字节数应是 " + std::to_string(conflicts[n].width));
        return false;
      case ChoiceFault::kNoConflict:
        Trouble(where + "不存在");
        return false;
    }
  }
  return true;
}

int RunMerge(Env* env, const MergeOptions& o) {
  // Refused before any file is read.
  if (o.takeOurs && o.takeTheirs) return Trouble("--ours 和 --theirs 只能给一个");
  SchemaPtr schema = MergedTable(env, o);
  if (!schema) return kExitTrouble;
  // Computed once and shared by ReadChoices, ConflictJson and ConflictLine, so field keys agree
  // wherever they appear.
  const std::vector<std::string> names = ColumnNames(*schema);
  std::vector<std::unique_ptr<TableFile>> held;
  std::vector<int64_t> records;
  // The locks in `held` must last from here until the write callback runs.
  if (!HoldVersions(env, *schema, o, &held, &records)) return kExitTrouble;

  TableMerge merge;
  // Records are matched the same way diff matches them: by ID unless --by-index is given.
  if (Status s = merge.Analyze(env, *schema, o.base, o.ours, o.theirs,
                               o.byIndex ? DiffMatch::ByIndex : DiffMatch::ById);
      !s.ok()) {
    return Trouble(Describe(s));
  }
  // The choices from --resolve are read first; --ours or --theirs is applied after them.
  if (!o.resolve.empty() && !ReadChoices(env, *schema, names, o.resolve, records, &merge)) {
    return kExitTrouble;
  }
  if (o.takeOurs) merge.ChooseAll(MergeChoice::Take::Ours);
  if (o.takeTheirs) merge.ChooseAll(MergeChoice::Take::Theirs);

  // With open conflicts, the conflict file goes to stdout with every "take" null. When all
  // conflicts are decided (for example by --resolve or --ours), this falls through to the write,
  // and an empty "conflicts" document is printed afterwards.
  if (o.json) {
    Json doc = {{"table", schema->name},
                {"records", {{"base", records[0]}, {"ours", records[1]}, {"theirs", records[2]}}},
                {"conflicts", Json::array()}};
    for (const MergeConflict& c : merge.conflicts()) {
      Json item = ConflictJson(*schema, names, c);
      item["take"] = nullptr;
      doc["conflicts"].push_back(std::move(item));
    }
    // Exit 1 means stdout holds the conflict file; a failure to write it gives 2 instead.
    if (!merge.Decided()) {
      if (Status s = WriteStdout(doc.dump(2) + "\n"); !s.ok()) return Trouble(Describe(s));
      ErrorLine("有 " + std::to_string(merge.conflicts().size()) +
                " 处冲突，文件没有改动：在冲突文件中为每处填上 \"take\"，再用 --resolve 合并");
      return kExitConflicts;
    }
  }
  // Only undecided conflicts are listed and counted. Example: with 5 conflicts of which --resolve
  // settled 3, two lines are printed and the count is 2.
  if (!merge.Decided()) {
    ErrorLine("合并有冲突（共同版本 → 我方 / 对方）：");
    size_t open = 0;
    for (size_t n = 0; n < merge.conflicts().size(); ++n) {
      if (merge.choice(n).take != MergeChoice::Take::Undecided) continue;  // --resolve chose
      ErrorLine(ConflictLine(names, merge.conflicts()[n]));
      ++open;
    }
    ErrorLine("共 " + std::to_string(open) +
              " 处冲突，文件没有改动（--ours 或 --theirs 取一方，--json 写出冲突文件逐处选择）");
    return kExitConflicts;
  }

  // By default the result replaces OURS, which is what a merge driver expects.
  const std::string out = o.out.empty() ? o.ours : o.out;
  int64_t count = 0;
  Status later;
  // The lambda releases every reader lock by destroying the held TableFiles; WriteMergedTable
  // decides when to call it. `count` receives the number of records written, and `later` receives
  // any error that arose after the file was replaced.
  Status written =
      WriteMergedTable(env, &merge, schema->recordSize, out, &count, &later, [&] { held.clear(); });
  // This error is checked first so that the line can state the record limit instead of a generic
  // reason.
  if (written.code() == StatusCode::kTooManyRecords) {
    return Trouble(std::string(kMergeFailed) + "：记录太多，一个表最多 " +
                   std::to_string(TableFile::kMaxRecords) + " 条");
  }
  if (!written.ok()) {
    ErrorLine(kMergeFailed);
    return Trouble(Describe(written));
  }
  // A failure after the replacement only warns; the exit status stays 0 because the merged file is
  // in place.
  if (!later.ok()) ErrorLine("警告：文件已替换，但之后" + Describe(later));
  // A write failure here is ignored because the merge is already in place.
  if (o.json)
    (void)WriteStdout(Json{{"table", schema->name}, {"conflicts", Json::array()}}.dump(2) + "\n");
  // Decided was true by this point, so every conflict was settled by a choice and all of them are
  // counted.
  const size_t chosen = merge.conflicts().size();
  std::string done = "合并成功：共 " + std::to_string(count) + " 条记录";
  if (chosen > 0) done += "，按选择解决了 " + std::to_string(chosen) + " 处冲突";
  return PrintDone(done);
}

}  // namespace

void AddMergeCommand(CLI::App& app, Runner* run) {
  CLI::App* sub = NewSubcommand(
      app, "merge",
      "合并同一个表的两份改动：OURS 和 THEIRS 都从 BASE 改来，结果写入 OUT（默认 OURS）；"
      "有冲突就列出来，什么也不写");
  sub->footer(
      "\n记录按编号对应（--by-index 按序号），与 diff 相同。只有一方改了的字段取那一方的值；"
      "双方改得一样的取一次；编辑框不显示的字节也合并，以 @偏移 标明。任一方新增的记录都保留："
      "先按 OURS 的顺序，再按 THEIRS 的顺序接上 THEIRS 新增的。一方删除、另一方没改的记录删除。\n"
      "冲突：同一字段双方改得不同；一方删除而另一方修改；双方新增了同一个编号而内容不同；"
      "位置变动了的记录中编号重复而各方不同。冲突逐行列出（编号、名称、字段、共同版本 → 我方 / "
      "对方），"
      "文件不变。--json 把冲突写成冲突文件，为每处填上 \"take\"：\"ours\"、\"theirs\"、\"base\" "
      "或一个值，再用 --resolve 写出结果；--ours / --theirs 为每处冲突取一方。\n"
      "退出状态：0 合并完成；1 有冲突，文件不变；2 出了问题（不是同一个表、文件损坏、"
      "冲突文件与三个文件不合、用法错误），文件不变。\n"
      "\n"
      "示例：\n"
      "  tbltool merge 原版/NpcBase.tbl 策划甲/NpcBase.tbl 策划乙/NpcBase.tbl -o 合并/NpcBase.tbl\n"
      "  tbltool merge base.tbl NpcBase.tbl theirs.tbl --json > conflicts.json\n"
      "  tbltool merge base.tbl NpcBase.tbl theirs.tbl --resolve conflicts.json");
  // Shared so the options outlive this function; the run callback captures the pointer.
  auto o = std::make_shared<MergeOptions>();
  sub->add_option("BASE", o->base, "共同的旧版本")->required()->type_name("");
  sub->add_option("OURS", o->ours, "我方的版本（默认也是结果写入的文件）")
      ->required()
      ->type_name("");
  sub->add_option("THEIRS", o->theirs, "对方的版本")->required()->type_name("");
  sub->add_option("-o,--output", o->out, "结果写入的文件（默认 OURS）")->type_name("OUT");
  sub->add_option("--table", o->table,
                  "表名或文件名（如 NpcBase 或 数据/NpcBase.tbl），文件名认不出表时必须给出")
      ->type_name("NAME");
  sub->add_flag("--by-index", o->byIndex, "按序号对应记录（第 i 条对第 i 条），而不是按编号");
  sub->add_flag("--json", o->json, "有冲突时把冲突写成冲突文件（JSON，标准输出）");
  sub->add_option("--resolve", o->resolve, "按冲突文件中每处的 \"take\" 解决冲突并写出结果")
      ->type_name("CONFLICTS.json");
  sub->add_flag("--ours", o->takeOurs, "每处冲突都取我方（OURS）");
  sub->add_flag("--theirs", o->takeTheirs, "每处冲突都取对方（THEIRS）");
  // 1 means "conflicts" here, so every failure, even one thrown, is 2.
  OnChosen(sub, run, [o](Env* env) {
    // Exceptions thrown by RunMerge, such as those from std::stoll or JSON access, become exit 2
    // rather than escaping.
    try {
      return RunMerge(env, *o);
    } catch (const std::bad_alloc&) {
      return Trouble("内存不足，无法合并");
    } catch (const std::exception& e) {
      return Trouble(std::string("内部错误，无法合并：") + e.what());
    }
  });
}

}  // namespace tbl::cli
