#include "exchange/FolderCheck.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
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

// The values one field of one table holds, for references to it. Numbers
// that come in ascending order are kept as runs of consecutive values (IDs
// mostly do: a table numbered 1..n is one run), the others one by one.
struct Targets {
  struct Run {
    int64_t first;
    int64_t last;
  };
  bool loaded = false;
  bool numeric = false;
  std::vector<Run> runs;           // ascending, apart
  std::vector<int64_t> others;     // sorted once read
  std::vector<std::string> texts;  // sorted once read
  Status status;                   // why it could not be read

  void AddNumber(int64_t v) {
    if (runs.empty() || v > runs.back().last) {
      if (!runs.empty() && v == runs.back().last + 1) {
        runs.back().last = v;
      } else {
        runs.push_back({v, v});
      }
    } else {
      others.push_back(v);
    }
  }
  // Sorts what was read.
  void Settle() {
    runs.shrink_to_fit();
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    others.shrink_to_fit();
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  }
  // `partial`: while the values are still being gathered, when only the
  // runs are in order.
  bool HasNumber(int64_t v, bool partial = false) const {
    auto after = std::upper_bound(runs.begin(), runs.end(), v,
                                  [](int64_t n, const Run& r) { return n < r.first; });
    if (after != runs.begin() && v <= std::prev(after)->last) return true;
    return !partial && std::binary_search(others.begin(), others.end(), v);
  }
  bool HasText(const std::string& text) const {
    return std::binary_search(texts.begin(), texts.end(), text);
  }
};

// The whole number `width` bytes at `at` hold, as IntegerOf reads it, with
// the common widths read as one load.
inline int64_t WholeNumber(const uint8_t* at, int width, bool isSigned) {
  uint64_t bits = 0;
  switch (width) {
    case 1:
      bits = LoadLittleEndian(at, 1);
      break;
    case 2:
      bits = LoadLittleEndian(at, 2);
      break;
    case 4:
      bits = LoadLittleEndian(at, 4);
      break;
    case 8:
      bits = LoadLittleEndian(at, 8);
      break;
    default:
      bits = LoadLittleEndian(at, width);
      break;
  }
  if (!isSigned || width >= 8) return static_cast<int64_t>(bits);
  const int unused = 64 - 8 * width;
  return static_cast<int64_t>(bits << unused) >> unused;
}

// The common case of a rule on a whole-number field, found fine without
// making anything: the full check (which words what it finds) runs only
// on a value this does not pass.
struct QuickCheck {
  bool usable = false;  // a whole-number field, referring to numbers if at all
  uint32_t offset = 0;
  int width = 0;
  bool isSigned = false;
  const FieldRule* rule = nullptr;
  uint64_t namedFlags = 0;
  const Targets* targets = nullptr;
  bool partial = false;

  QuickCheck(const FieldRule& r, const FieldSpec& field, const Targets* t, bool p)
      : offset(field.offset),
        width(static_cast<int>(field.width)),
        isSigned(IsSignedKind(field.kind)),
        rule(&r),
        targets(t),
        partial(p) {
    usable = IsIntegerKind(field.kind) && (!t || t->numeric || !t->status.ok());
    for (const auto& [bit, label] : r.flagNames) namedFlags |= uint64_t{1} << bit;
  }

  int64_t Value(const uint8_t* record) const {
    return WholeNumber(record + offset, width, isSigned);
  }

  bool Fine(const uint8_t* record) const {
    if (!usable) return false;
    const int64_t v = Value(record);
    if (rule->required && v == 0) return false;
    if (rule->min || rule->max) {
      const long double n = isSigned || width < 8
                                ? static_cast<long double>(v)
                                : static_cast<long double>(static_cast<uint64_t>(v));
      if ((rule->min && n < *rule->min) || (rule->max && n > *rule->max)) return false;
    }
    if (!rule->enumNames.empty()) {
      auto it = std::lower_bound(
          rule->enumNames.begin(), rule->enumNames.end(), v,
          [](const std::pair<int64_t, std::string>& e, int64_t n) { return e.first < n; });
      if (it == rule->enumNames.end() || it->first != v) return false;
    }
    if (!rule->flagNames.empty() && (static_cast<uint64_t>(v) & ~namedFlags) != 0) {
      return false;
    }
    if (targets && targets->status.ok() && v != 0 && !targets->HasNumber(v, partial)) return false;
    return true;
  }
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
      : env_(env),
        folder_(folder),
        rules_(rules),
        report_(report),
        summary_(summary),
        lookup_(FolderSchemaLookup(env, folder)) {}

  Status Run() {
    std::vector<std::string> names;
    if (Status s = env_->ListFolder(folder_, &names); !s.ok())
      return s.In(StatusStep::kOpenFile, folder_);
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

  // Checks one table: what `check` checks and every rule of the table, in
  // one read of it. The values this table holds for references (to itself
  // or from tables checked later) are gathered in the same read. A
  // reference to a record of this table that the read has not reached yet
  // is looked at again, once the whole table is known, in a second read
  // that only such references need; it is reported after the table's
  // other problems.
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

    std::vector<Gathered> gathered = ToGather(*schema);
    const size_t ruleCount = rules ? rules->fields.size() : 0;
    // The targets of this table's references, read before its records
    // unless this read gathers them.
    std::vector<Targets*> targets(ruleCount, nullptr);
    std::vector<bool> partial(ruleCount, false);
    for (size_t r = 0; r < ruleCount; ++r) {
      const FieldRule& rule = rules->fields[r];
      if (rule.refTable.empty()) continue;
      for (const Gathered& g : gathered) {
        if (g.targets == &TargetsFor(rule)) partial[r] = true;
      }
      targets[r] = partial[r] ? &TargetsFor(rule) : &TargetsOf(rule);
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
    const uint32_t recordSize = schema->recordSize;
    std::vector<QuickCheck> quick;
    for (size_t r = 0; r < ruleCount; ++r) {
      const FieldRule& rule = rules->fields[r];
      quick.emplace_back(rule, schema->fields[rule.field], targets[r], partial[r]);
    }
    // References the read could not find yet: a number is looked up again
    // once the table is whole, the rest are read again.
    struct Pending {
      int64_t row;
      size_t rule;
      std::optional<int64_t> number;
    };
    std::vector<Pending> pending;
    bool read = false;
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
        &checked,
        [&](int64_t first, int64_t records, const uint8_t* bytes) {
          read = true;
          for (int64_t i = 0; i < records; ++i) {
            const uint8_t* record = bytes + static_cast<size_t>(i) * recordSize;
            for (Gathered& g : gathered) g.Add(record);
            for (size_t r = 0; r < ruleCount; ++r) {
              if (quick[r].Fine(record)) continue;
              if (!CheckField(name, *schema, rules->fields[r], targets[r], partial[r], idPlace,
                              first + i, record)) {
                const FieldSpec& field = schema->fields[rules->fields[r].field];
                pending.push_back({first + i, r,
                                   IsIntegerKind(field.kind) && targets[r]->numeric
                                       ? std::optional<int64_t>(IntegerOf(field, record))
                                       : std::nullopt});
              }
            }
          }
        });
    if (!s.ok()) {
      for (Gathered& g : gathered) g.Forget();
      FolderProblem p;
      p.kind = FolderProblem::Kind::kUnreadable;
      p.file = name;
      p.status = s;
      Report(p);
      return;
    }
    summary_->records += checked.listed;
    if (!read) {
      for (Gathered& g : gathered) g.Forget();
      return;
    }
    for (Gathered& g : gathered) g.Done();
    std::erase_if(pending, [&](const Pending& p) {
      return p.number && targets[p.rule]->HasNumber(*p.number);
    });
    if (pending.empty()) return;

    size_t next = 0;
    int64_t count = 0;
    Status again = ReadTable(
        env_, Path(name), recordSize,
        [&](int64_t row, const uint8_t* record) {
          for (; next < pending.size() && pending[next].row == row; ++next) {
            const size_t r = pending[next].rule;
            CheckField(name, *schema, rules->fields[r], targets[r], false, idPlace, row, record,
                       /*referenceOnly=*/true);
          }
        },
        &count);
    if (!again.ok()) {
      FolderProblem p;
      p.kind = FolderProblem::Kind::kUnreadable;
      p.file = name;
      p.status = again;
      Report(p);
    }
  }

  // Checks one field of one record against its rule. With `partial`
  // targets (still being gathered) a reference not found among them is not
  // reported: returns false, for a second look once they are whole.
  // `referenceOnly`: that second look, which checks only the reference.
  bool CheckField(const std::string& file, const TableSchema& schema, const FieldRule& rule,
                  const Targets* targets, bool partial, const FieldPlace& idPlace, int64_t row,
                  const uint8_t* record, bool referenceOnly = false) {
    const FieldSpec& field = schema.fields[rule.field];
    auto problem = [&](FolderProblem::Kind kind, std::string value) {
      FolderProblem p;
      p.kind = kind;
      if (kind == FolderProblem::Kind::kOutOfRange) {
        p.min = rule.min;
        p.max = rule.max;
      }
      if (kind == FolderProblem::Kind::kNotInEnum) p.names = rule.enumNames;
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
    if (!referenceOnly) ReportValue(rule, field, record, problem, shown);
    if (!targets || !targets->status.ok()) return true;
    if (integer) {
      const int64_t v = IntegerOf(field, record);
      if (v == 0) return true;
      const bool found =
          targets->numeric ? targets->HasNumber(v, partial) : !partial && targets->HasText(shown());
      if (found) return true;
      if (partial) return false;
      problem(FolderProblem::Kind::kBrokenRef, shown());
      return true;
    }
    const std::vector<std::string> words = ReferenceWords(shown(), rule.separator);
    if (partial) {
      for (const std::string& word : words) {
        if (!HasWord(*targets, word, true)) return false;
      }
      return true;
    }
    for (const std::string& word : words) {
      if (!HasWord(*targets, word, false)) problem(FolderProblem::Kind::kBrokenRef, word);
    }
    return true;
  }

  static bool HasWord(const Targets& targets, const std::string& word, bool partial) {
    if (!targets.numeric) return !partial && targets.HasText(word);
    try {
      size_t used = 0;
      const int64_t n = std::stoll(word, &used);
      return used == word.size() && targets.HasNumber(n, partial);
    } catch (const std::exception&) {
      return false;
    }
  }

  // The rules of a field's value itself (exchange/ValueRules.h), reported.
  template <typename Problem, typename Shown>
  static void ReportValue(const FieldRule& rule, const FieldSpec& field, const uint8_t* record,
                          const Problem& problem, const Shown& shown) {
    const ValueCheck checked = CheckValue(field, rule, record);
    if (checked.empty) {
      problem(FolderProblem::Kind::kRequired, shown());
      return;
    }
    if (checked.outOfRange) problem(FolderProblem::Kind::kOutOfRange, shown());
    if (checked.notInEnum) problem(FolderProblem::Kind::kNotInEnum, shown());
    if (checked.unknownFlags) problem(FolderProblem::Kind::kUnknownFlags, shown());
  }

  std::string TargetName(const FieldRule& rule) {
    if (!rule.refField) return rule.refTable;
    SchemaPtr target = lookup_(rule.refTable);
    return rule.refTable + "." + target->fields[*rule.refField].name();
  }

  // The values `rule` refers to, as far as they were read (not at all yet
  // unless `loaded`).
  Targets& TargetsFor(const FieldRule& rule) {
    SchemaPtr target = lookup_(rule.refTable);
    const size_t field = rule.refField ? *rule.refField : IdFieldOf(*target);
    Targets& t = targets_[{target->name, field}];
    t.numeric = IsIntegerKind(target->fields[field].kind);
    return t;
  }

  // The values one field of the table being read holds, gathered as its
  // records go by for the references to them.
  struct Gathered {
    Targets* targets;
    FieldSpec box;
    bool isSigned = IsSignedKind(box.kind);

    void Add(const uint8_t* record) {
      if (targets->numeric) {
        targets->AddNumber(WholeNumber(record + box.offset, static_cast<int>(box.width), isSigned));
      } else {
        targets->texts.push_back(DisplayField(PlaceOf(box), record, ModeOf(box)));
      }
    }
    // All of them were read.
    void Done() {
      targets->Settle();
      targets->loaded = true;
    }
    // The read failed: they are read on their own when needed.
    void Forget() { *targets = Targets{}; }
  };

  // What the records of `schema`'s table hold that references of the folder
  // refer to and that was not read yet.
  std::vector<Gathered> ToGather(const TableSchema& schema) {
    std::vector<Gathered> gathered;
    for (const TableRules& table : rules_.tables) {
      for (const FieldRule& rule : table.fields) {
        if (rule.refTable.empty() || lookup_(rule.refTable)->name != schema.name) continue;
        Targets& t = TargetsFor(rule);
        if (t.loaded) continue;
        if (std::any_of(gathered.begin(), gathered.end(),
                        [&](const Gathered& g) { return g.targets == &t; })) {
          continue;
        }
        gathered.push_back({&t, schema.fields[rule.refField ? *rule.refField : IdFieldOf(schema)]});
      }
    }
    return gathered;
  }

  Targets& TargetsOf(const FieldRule& rule) {
    SchemaPtr target = lookup_(rule.refTable);
    const size_t field = rule.refField ? *rule.refField : IdFieldOf(*target);
    Targets& t = TargetsFor(rule);
    if (t.loaded) return t;
    t.loaded = true;
    const FieldSpec& box = target->fields[field];
    std::string file;
    std::vector<std::string> names;
    if (env_->ListFolder(folder_, &names).ok()) {
      for (const std::string& n : names) {
        if (n.size() <= 4) continue;
        if (SchemaPtr held = SchemaOfFile(n); held && held->name == target->name) file = n;
      }
    }
    if (file.empty()) {
      t.status =
          Status::Failure(StatusCode::kNotFound).In(StatusStep::kOpenFile, Path(target->fileName));
      return t;
    }
    int64_t count = 0;
    t.status = ReadTable(
        env_, Path(file), target->recordSize,
        [&](int64_t, const uint8_t* record) {
          if (t.numeric) {
            t.AddNumber(IntegerOf(box, record));
          } else {
            t.texts.push_back(DisplayField(PlaceOf(box), record, ModeOf(box)));
          }
        },
        &count);
    t.Settle();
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
