#include "exchange/FolderCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "editor/FieldConversion.h"
#include "editor/RecordBoxes.h"
#include "exchange/FieldNumbers.h"
#include "exchange/ReferenceWords.h"
#include "exchange/ValueRules.h"
#include "schemas/FieldKinds.h"
#include "tablefile/LittleEndian.h"
#include "tablefile/TableFile.h"

namespace tbl {
namespace {

FieldPlace PlaceOf(const FieldSpec& field) { return {field.offset, field.width, field.kind}; }

LineMode ModeOf(const FieldSpec& field) {
  return field.controlKind == ControlKind::Memo ? LineMode::MultiLine : LineMode::SingleLine;
}

size_t IdFieldOf(const TableSchema& schema) {
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    if (schema.fields[f].offset == schema.columns[0].offset) return f;
  }
  return 0;
}

// The values one field of one table holds, for references to it.
struct Targets {
  bool loaded = false;
  bool numeric = false;
  std::vector<int64_t> numbers;  // sorted
  std::vector<std::string> texts;  // sorted
  Status status;  // why it could not be read
};

// Reads every record of the table at `path` as a reader.
Status ReadTable(Env* env, const std::string& path, uint32_t recordSize,
                 const std::function<void(int64_t row, const uint8_t* record)>& visit,
                 int64_t* count) {
  std::unique_ptr<TableFile> table;
  if (Status s = TableFile::Open(env, path, recordSize, Access::ReadOnly, &table); !s.ok()) {
    return s.In(StatusStep::kOpenFile, path);
  }
  if (Status s = table->BeginRead(); !s.ok()) return s.In(StatusStep::kReadFile, path);
  Status listed = table->ListRecordPieces(
      [&](int64_t first, int64_t records, const uint8_t* bytes) {
        for (int64_t i = 0; i < records; ++i) visit(first + i, bytes + i * recordSize);
      },
      count);
  table->EndRead();
  return listed.In(StatusStep::kReadFile, path);
}

class FolderChecker {
 public:
  FolderChecker(Env* env, const std::string& folder, const Rules& rules,
                const std::function<void(const FolderProblem&)>& report, FolderSummary* summary)
      : env_(env), folder_(folder), rules_(rules), report_(report), summary_(summary),
        lookup_(FolderSchemaLookup(env, folder)) {}

  Status Run() {
    std::vector<std::string> names;
    if (Status s = env_->ListFolder(folder_, &names); !s.ok()) return s.In(StatusStep::kOpenFile, folder_);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (name.size() < 5) continue;
      std::string ext = name.substr(name.size() - 4);
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext != ".tbl") continue;
      PathKind kind = PathKind::kMissing;
      if (!env_->KindOf(Path(name), &kind).ok() || kind != PathKind::kRegular) continue;
      CheckOne(name);
    }
    return Status::Ok();
  }

 private:
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  void Report(FolderProblem p) {
    if (p.kind != FolderProblem::Kind::kUnknownTable) ++summary_->problems;
    report_(p);
  }

  // The table a file holds, by its name.
  SchemaPtr SchemaOfFile(const std::string& name) {
    return lookup_(name.substr(0, name.size() - 4));
  }

  void CheckOne(const std::string& name) {
    SchemaPtr schema = SchemaOfFile(name);
    if (!schema) {
      FolderProblem p;
      p.kind = FolderProblem::Kind::kUnknownTable;
      p.file = name;
      Report(p);
      return;
    }
    const TableRules* rules = rules_.For(schema->name);
    ++summary_->tables;
    TableCheckSummary checked;
    Status s = CheckTableFile(
        env_, *schema, Path(name),
        [&](const TableProblem& problem) {
          if (problem.kind == ProblemKind::DuplicateId && rules && !rules->unique) return;
          FolderProblem p;
          p.kind = FolderProblem::Kind::kTable;
          p.file = name;
          p.table = problem;
          Report(p);
        },
        &checked);
    if (!s.ok()) {
      FolderProblem p;
      p.kind = FolderProblem::Kind::kUnreadable;
      p.file = name;
      p.status = s;
      Report(p);
      return;
    }
    summary_->records += checked.listed;
    if (!rules || rules->fields.empty()) return;

    // The targets of this table's references, read before its records.
    std::vector<Targets*> targets(rules->fields.size(), nullptr);
    for (size_t r = 0; r < rules->fields.size(); ++r) {
      const FieldRule& rule = rules->fields[r];
      if (rule.refTable.empty()) continue;
      targets[r] = &TargetsOf(rule);
      if (!targets[r]->status.ok()) {
        FolderProblem p;
        p.kind = FolderProblem::Kind::kUnreadable;
        p.file = name;
        p.target = TargetName(rule);
        p.field = schema->fields[rule.field].name();
        p.status = targets[r]->status;
        Report(p);
      }
    }
    const FieldPlace idPlace = ColumnPlace(*schema, 0);
    int64_t count = 0;
    Status read = ReadTable(
        env_, Path(name), schema->recordSize,
        [&](int64_t row, const uint8_t* record) {
          for (size_t r = 0; r < rules->fields.size(); ++r) {
            CheckField(name, *schema, rules->fields[r], targets[r], idPlace, row, record);
          }
        },
        &count);
    if (!read.ok()) {
      FolderProblem p;
      p.kind = FolderProblem::Kind::kUnreadable;
      p.file = name;
      p.status = read;
      Report(p);
    }
  }

  void CheckField(const std::string& file, const TableSchema& schema, const FieldRule& rule,
                  const Targets* targets, const FieldPlace& idPlace, int64_t row,
                  const uint8_t* record) {
    const FieldSpec& field = schema.fields[rule.field];
    auto problem = [&](FolderProblem::Kind kind, std::string value, std::string detail = {}) {
      FolderProblem p;
      p.detail = std::move(detail);
      p.kind = kind;
      p.file = file;
      p.row = row;
      p.id = DisplayField(idPlace, record, LineMode::SingleLine);
      p.field = field.name();
      p.value = std::move(value);
      if (kind == FolderProblem::Kind::kBrokenRef) p.target = TargetName(rule);
      Report(std::move(p));
    };
    const bool integer = IsIntegerKind(field.kind);
    auto shown = [&] { return DisplayField(PlaceOf(field), record, ModeOf(field)); };
    const ValueCheck checked = CheckValue(field, rule, record);
    if (checked.empty) {
      problem(FolderProblem::Kind::kRequired, shown());
      return;
    }
    if (checked.outOfRange) {
      auto number = [](long double n) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17g", static_cast<double>(n));
        return std::string(buffer);
      };
      problem(FolderProblem::Kind::kOutOfRange, shown(),
              (rule.min ? number(*rule.min) : "") + ".." + (rule.max ? number(*rule.max) : ""));
    }
    if (checked.notInEnum) {
      std::string names;
      for (const auto& [n, label] : rule.enumNames) {
        names += (names.empty() ? "" : "、") + std::to_string(n) + " " + label;
      }
      problem(FolderProblem::Kind::kNotInEnum, shown(), names);
    }
    if (checked.unknownFlags) problem(FolderProblem::Kind::kUnknownFlags, shown());
    if (targets && targets->status.ok()) {
      if (integer) {
        const int64_t v = IntegerOf(field, record);
        if (v == 0) return;
        if (targets->numeric
                ? !std::binary_search(targets->numbers.begin(), targets->numbers.end(), v)
                : !std::binary_search(targets->texts.begin(), targets->texts.end(), shown())) {
          problem(FolderProblem::Kind::kBrokenRef, shown());
        }
      } else {
        for (const std::string& word : ReferenceWords(shown(), rule.separator)) {
          bool found = false;
          if (targets->numeric) {
            int64_t n = 0;
            try {
              size_t used = 0;
              n = std::stoll(word, &used);
              found = used == word.size() &&
                      std::binary_search(targets->numbers.begin(), targets->numbers.end(), n);
            } catch (const std::exception&) {
              found = false;
            }
          } else {
            found = std::binary_search(targets->texts.begin(), targets->texts.end(), word);
          }
          if (!found) problem(FolderProblem::Kind::kBrokenRef, word);
        }
      }
    }
  }

  std::string TargetName(const FieldRule& rule) {
    if (!rule.refField) return rule.refTable;
    SchemaPtr target = lookup_(rule.refTable);
    return rule.refTable + "." + target->fields[*rule.refField].name();
  }

  Targets& TargetsOf(const FieldRule& rule) {
    SchemaPtr target = lookup_(rule.refTable);
    const size_t field = rule.refField ? *rule.refField : IdFieldOf(*target);
    Targets& t = targets_[{target->name, field}];
    if (t.loaded) return t;
    t.loaded = true;
    const FieldSpec& box = target->fields[field];
    t.numeric = IsIntegerKind(box.kind);
    std::string file;
    std::vector<std::string> names;
    if (env_->ListFolder(folder_, &names).ok()) {
      for (const std::string& n : names) {
        if (n.size() <= 4) continue;
        if (SchemaPtr held = SchemaOfFile(n); held && held->name == target->name) file = n;
      }
    }
    if (file.empty()) {
      t.status = Status::Failure(StatusCode::kNotFound).In(StatusStep::kOpenFile,
                                                           Path(target->fileName));
      return t;
    }
    int64_t count = 0;
    t.status = ReadTable(
        env_, Path(file), target->recordSize,
        [&](int64_t, const uint8_t* record) {
          if (t.numeric) {
            t.numbers.push_back(IntegerOf(box, record));
          } else {
            t.texts.push_back(DisplayField(PlaceOf(box), record, ModeOf(box)));
          }
        },
        &count);
    // IDs are mostly in order already.
    if (!std::is_sorted(t.numbers.begin(), t.numbers.end())) {
      std::sort(t.numbers.begin(), t.numbers.end());
    }
    t.numbers.erase(std::unique(t.numbers.begin(), t.numbers.end()), t.numbers.end());
    t.numbers.shrink_to_fit();
    std::sort(t.texts.begin(), t.texts.end());
    t.texts.erase(std::unique(t.texts.begin(), t.texts.end()), t.texts.end());
    return t;
  }

  Env* env_;
  std::string folder_;
  const Rules& rules_;
  const std::function<void(const FolderProblem&)>& report_;
  FolderSummary* summary_;
  SchemaLookup lookup_;
  std::map<std::pair<std::string, size_t>, Targets> targets_;
};

}  // namespace

Status CheckFolder(Env* env, const std::string& folder, const Rules& rules,
                   const std::function<void(const FolderProblem&)>& report,
                   FolderSummary* summary) {
  *summary = {};
  return FolderChecker(env, folder, rules, report, summary).Run();
}

}  // namespace tbl
