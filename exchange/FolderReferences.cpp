/*
 * Answers reference questions for one table's fields, using the folder's rules file, and finds the
 * records of other tables that refer to a given record. A referred table is read into a Target
 * holding its keys sorted with their rows, plus each row's ID and name. Targets are cached by
 * (table name, key field) and reread when the file's path or stamp changes. Resolve, Refresh and
 * Matches read on demand through Fresh. StartReading hands out a Reading whose Run may go
 * elsewhere, and Keep stores its result afterwards. ResolveRead only consults what is already
 * held; FindReferrers scans the referring tables block by block instead.
 */
#include "exchange/FolderReferences.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "editor/FieldConversion.h"
#include "editor/RecordBoxes.h"
#include "exchange/FieldNumbers.h"
#include "exchange/ReferenceWords.h"
#include "exchange/ValueRules.h"
#include "schemas/FieldKinds.h"
#include "tablefile/FileSteps.h"
#include "tablefile/LittleEndian.h"
#include "tablefile/TableFile.h"

namespace tbl {
namespace {

FieldPlace PlaceOf(const FieldSpec& field) { return {field.offset, field.width, field.kind}; }

std::string Shown(const FieldSpec& field, const uint8_t* record) {
  return DisplayField(PlaceOf(field), record, BoxLineMode(field));
}

// The field list column 0 shows: the one a reference without a field names.
size_t IdFieldOf(const TableSchema& schema) {
  // The first field whose offset equals column 0's offset is the key; when no field matches, field
  // 0 is used. The schema must have at least one column.
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    if (schema.fields[f].offset == schema.columns[0].offset) return f;
  }
  return 0;
}

// An empty folder gives the bare name, and an existing trailing slash or backslash is not doubled:
// "data" and "A.tbl" give "data/A.tbl".
std::string PathIn(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

// The number `word` (a word of a text list) stands for.
bool WordNumber(const std::string& word, int64_t* number) {
  // std::stoll throws on text with no leading number or on overflow, both read as false. Requiring
  // every character to be used rejects trailing text: "12a" uses 2 of 3 characters and fails.
  try {
    size_t used = 0;
    *number = std::stoll(word, &used);
    return used == word.size();
  } catch (const std::exception&) {
    return false;
  }
}

// The number a number box's text stores, as save would store it, and how
// the box shows it then; false for a text the field does not take.
bool BoxNumber(const FieldSpec& field, std::string_view text, int64_t* number, std::string* shown) {
  // The scratch buffer reaches the field's end, so StoreField writes at the field's real offset
  // into zeroed bytes. A text that fell back to the parse default counts as not taken.
  std::vector<uint8_t> scratch(field.offset + field.width, 0);
  bool defaulted = false;
  if (!StoreField(PlaceOf(field), text, field.parseDefault, field.name(), scratch.data(),
                  &defaulted, field.parseDefaultReal)
           .ok() ||
      defaulted) {
    return false;
  }
  *number = IntegerOf(field, scratch.data());
  *shown = Shown(field, scratch.data());
  return true;
}

// Reads every record of the table at `path` as a reader, in blocks, and
// hands each block to `visit`; stops early when `visit` returns false.
Status ReadBlocks(Env* env, const std::string& path, uint32_t recordSize,
                  const std::function<bool(int64_t first, int64_t records, const uint8_t*)>& visit,
                  int64_t* count) {
  // A read error stops the loop, but EndRead and Close still run. Close's status only counts when
  // the reads succeeded, and `count` is written only on success.
  std::unique_ptr<TableFile> table;
  if (Status s = TableFile::Open(env, path, recordSize, Access::ReadOnly, &table); !s.ok()) {
    return s.In(StatusStep::kOpenFile, path);
  }
  if (Status s = table->BeginRead(); !s.ok()) return s.In(StatusStep::kReadFile, path);
  int64_t records = 0;
  Status read = table->CountRecords(&records);
  // About 256 KiB of records per block, never fewer than one: a 100-byte record gives 262144 / 100
  // = 2621 records a block.
  const int64_t perBlock = std::max<int64_t>(1, (int64_t{1} << 18) / recordSize);
  std::vector<uint8_t> block;
  for (int64_t first = 0; read.ok() && first < records; first += perBlock) {
    const int64_t n = std::min(perBlock, records - first);
    block.resize(static_cast<size_t>(n) * recordSize);
    read = table->ReadRecords(first, n, block.data());
    // Stopping early through `visit` still ends in Ok, and `count` is then the table's full record
    // count, not the number visited.
    if (read.ok() && !visit(first, n, block.data())) break;
  }
  table->EndRead();
  Status closed = table->Close();
  if (read.ok()) read = closed;
  if (read.ok()) *count = records;
  return read.In(StatusStep::kReadFile, path);
}

// Many short texts kept back to back.
class PackedTexts {
 public:
  // All texts share one string, and `ends_` holds each text's end offset. Add("ab"), Add("") and
  // Add("c") leave "abc" with ends {2, 2, 3}, so View(1) is empty and View(2) is "c".
  void Add(std::string_view text) {
    bytes_.append(text);
    ends_.push_back(bytes_.size());
  }
  std::string At(size_t i) const { return std::string(View(i)); }
  // The view points into `bytes_`, so a later Add may invalidate it.
  std::string_view View(size_t i) const {
    const size_t from = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(from, ends_[i] - from);
  }
  size_t size() const { return ends_.size(); }

 private:
  std::string bytes_;
  std::vector<size_t> ends_;
};

}  // namespace

// What was read of one referred table for references to one of its fields.
struct FolderReferences::Target {
  std::string path;
  // Compared with the file's current stamp, together with `path`, to decide whether the kept read
  // is still current.
  FileStamp stamp;
  bool loaded = false;
  SchemaPtr schema;
  size_t keyField = 0;
  // True only for an integer key. Such keys are searched in `numbers`; every other kind is
  // searched as shown text in `texts`.
  bool numeric = false;
  // Both lists are stable-sorted by key, so rows sharing a key stay in file order and a binary
  // search meets the lowest row first.
  std::vector<std::pair<int64_t, int64_t>> numbers;    // (key, row), sorted
  std::vector<std::pair<std::string, int64_t>> texts;  // (key, row), sorted
  bool keysAreIds = false;  // the key is what list column 0 shows: `keys` stays empty
  PackedTexts keys;         // per row, as the box shows it
  PackedTexts ids;          // per row
  PackedTexts names;        // per row
};

// The typed text is stored into a zeroed scratch record and run through CheckValue. A text the
// field does not take, or a numeric text that fell back to the default, returns an empty BoxRules.
// A non-numeric defaulted text is still checked. The flag names come out in `rule.flagNames`
// order, one for each named bit that is set.
BoxRules CheckBoxRules(const FieldSpec& field, const FieldRule& rule, std::string_view text) {
  BoxRules out;
  const bool numeric = IsIntegerKind(field.kind) || IsFloatKind(field.kind);
  std::vector<uint8_t> scratch(field.offset + field.width, 0);
  bool defaulted = false;
  const bool stored = StoreField(PlaceOf(field), text, field.parseDefault, field.name(),
                                 scratch.data(), &defaulted, field.parseDefaultReal)
                          .ok();
  // A text the field does not take is the box check's to tell.
  if (!stored || (numeric && defaulted)) return out;
  const ValueCheck checked = CheckValue(field, rule, scratch.data());
  out.empty = checked.empty;
  out.outOfRange = checked.outOfRange;
  out.notInEnum = checked.notInEnum;
  out.unknownFlags = checked.unknownFlags;
  if (checked.enumName != nullptr) out.enumName = *checked.enumName;
  out.bits = checked.bits;
  for (const auto& [bit, name] : rule.flagNames) {
    if (checked.bits & (uint64_t{1} << bit)) out.flagNames.push_back(name);
  }
  return out;
}

std::string BitsAsBoxText(const FieldSpec& field, uint64_t bits) {
  std::vector<uint8_t> scratch(field.offset + field.width, 0);
  // The bits are written little-endian across the field's width so that DisplayField shows them as
  // the box would.
  StoreLittleEndian(bits, static_cast<int>(field.width), scratch.data() + field.offset);
  return Shown(field, scratch.data());
}

// A given path is used as it stands, without checking. Otherwise the rules file beside the table
// is used only when it is a regular file, and an empty path means there is none. Only a failing
// KindOf makes this fail.
Status FindRulesFile(Env* env, const std::string& tablePath, const std::string& given,
                     std::string* rulesPath) {
  if (!given.empty()) {
    *rulesPath = given;
    return Status::Ok();
  }
  const std::string beside = PathIn(FolderOfPath(tablePath), kRulesFileName);
  PathKind kind = PathKind::kMissing;
  if (Status s = env->KindOf(beside, &kind); !s.ok()) return s.In(StatusStep::kOpenFile, beside);
  *rulesPath = kind == PathKind::kRegular ? beside : std::string();
  return Status::Ok();
}

// Names are sorted so files come in a stable order. A name needs at least one character before a
// ".tbl" extension, matched in any letter case. The stem must have a known layout and the path
// must be a regular file. A failing KindOf passes the file over silently, and `files` is replaced
// only when listing succeeds.
Status TableFilesOf(Env* env, const std::string& folder, const SchemaLookup& lookup,
                    std::vector<std::pair<std::string, SchemaPtr>>* files) {
  std::vector<std::string> names;
  if (Status s = env->ListFolder(folder, &names); !s.ok()) {
    return s.In(StatusStep::kOpenFile, folder);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::pair<std::string, SchemaPtr>> found;
  for (const std::string& name : names) {
    if (name.size() < 5) continue;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".tbl") continue;
    SchemaPtr schema = lookup(name.substr(0, name.size() - 4));
    if (!schema) continue;
    PathKind kind = PathKind::kMissing;
    if (!env->KindOf(PathIn(folder, name), &kind).ok() || kind != PathKind::kRegular) continue;
    found.emplace_back(name, std::move(schema));
  }
  *files = std::move(found);
  return Status::Ok();
}

FolderReferences::FolderReferences(Env* env, std::string folder, const TableSchema& table,
                                   Rules rules)
    : env_(env),
      folder_(std::move(folder)),
      table_(table),
      rules_(std::move(rules)),
      lookup_(FolderSchemaLookup(env, folder_)) {
  // `own_` points into `rules_`, so it stays valid only while `rules_` is left unchanged.
  own_ = rules_.For(table_.name);
}

FolderReferences::~FolderReferences() = default;

// There are two failure channels. A rules file that cannot be read makes the call fail. A rules
// file that does not parse returns Ok, with the fault in `*fault` and `*refs` reset.
Status FolderReferences::Load(Env* env, const std::string& tablePath, const TableSchema& table,
                              const std::string& rulesPath, std::unique_ptr<FolderReferences>* refs,
                              Status* fault) {
  const std::string folder = FolderOfPath(tablePath);
  std::string text;
  if (Status read = ReadWholeFile(env, rulesPath, &text); !read.ok()) {
    return read.In(StatusStep::kReadFile, rulesPath);
  }
  Rules rules;
  *fault = ParseRules(text, FolderSchemaLookup(env, folder), &rules)
               .In(StatusStep::kRulesFile, rulesPath);
  if (!fault->ok()) {
    refs->reset();
    return Status::Ok();
  }
  *refs = std::make_unique<FolderReferences>(env, folder, table, std::move(rules));
  return Status::Ok();
}

// The search is linear, and the first rule naming the field wins.
const FieldRule* FolderReferences::RuleOf(size_t field) const {
  if (own_ == nullptr) return nullptr;
  for (const FieldRule& rule : own_->fields) {
    if (rule.field == field) return &rule;
  }
  return nullptr;
}

bool FolderReferences::IsReferred() const {
  // Rules of this table itself are skipped, so only other tables referring to it count.
  for (const TableRules& other : rules_.tables) {
    if (other.table == table_.name) continue;
    for (const FieldRule& rule : other.fields) {
      if (rule.refTable == table_.name) return true;
    }
  }
  return false;
}

// The folder is listed again on each call, and the first file in sorted order whose layout bears
// the referred table's name is used. Otherwise NotFound names the path the layout's file name
// would have, or the bare table name when no layout is known.
Status FolderReferences::ReferredFile(size_t field, std::string* path, SchemaPtr* schema) {
  const FieldRule* rule = RuleOf(field);
  if (rule == nullptr || rule->refTable.empty()) {
    return Status::Failure(StatusCode::kNotFound);
  }
  std::vector<std::pair<std::string, SchemaPtr>> files;
  if (Status s = TableFilesOf(env_, folder_, lookup_, &files); !s.ok()) return s;
  for (const auto& [name, held] : files) {
    if (held->name != rule->refTable) continue;
    *path = PathIn(folder_, name);
    *schema = held;
    return Status::Ok();
  }
  SchemaPtr target = lookup_(rule->refTable);
  return Status::Failure(StatusCode::kNotFound)
      .In(StatusStep::kOpenFile, PathIn(folder_, target ? target->fileName : rule->refTable));
}

// Reads the referred table into `target` (its path, stamp, schema and key
// field set); touches nothing else, so it may run on any thread.
static Status ReadTarget(Env* env, FolderReferences::Target* target,
                         const std::function<bool(int64_t, int64_t)>& progress) {
  const TableSchema& schema = *target->schema;
  const FieldSpec& key = schema.fields[target->keyField];
  target->numeric = IsIntegerKind(key.kind);
  const FieldPlace idPlace = ColumnPlace(schema, 0);
  // When the key is column 0's own field, its shown text is the ID, so `keys` stays empty and
  // `ids` serves both.
  target->keysAreIds = key.offset == idPlace.offset && key.kind == idPlace.kind;
  // The total is taken from the stamped size less 4 bytes: a 1004-byte file with 100-byte records
  // gives 10. It feeds progress only, and done is capped at it.
  const int64_t total = target->stamp.size < 4
                            ? 0
                            : static_cast<int64_t>((target->stamp.size - 4) / schema.recordSize);
  bool going = true;
  int64_t count = 0;
  Status read = ReadBlocks(
      env, target->path, schema.recordSize,
      [&](int64_t first, int64_t records, const uint8_t* bytes) {
        for (int64_t i = 0; i < records; ++i) {
          const uint8_t* record = bytes + i * schema.recordSize;
          const int64_t row = first + i;
          const std::string id = ColumnText(schema, 0, record);
          const std::string shown = target->keysAreIds ? id : Shown(key, record);
          if (target->numeric) {
            target->numbers.emplace_back(IntegerOf(key, record), row);
          } else {
            target->texts.emplace_back(shown, row);
          }
          if (!target->keysAreIds) target->keys.Add(shown);
          target->ids.Add(id);
          target->names.Add(ColumnText(schema, 1, record));
        }
        going = progress(std::min(first + records, total), total);
        return going;
      },
      &count);
  if (!read.ok()) return read;
  // A stop through `progress` returns kClosed with `loaded` still false, so Keep(Reading) drops
  // the partial read.
  if (!going) return Status::Failure(StatusCode::kClosed);
  std::stable_sort(target->numbers.begin(), target->numbers.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::stable_sort(target->texts.begin(), target->texts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  target->loaded = true;
  return Status::Ok();
}

// A kept read is current only when both path and stamp match. Otherwise `*current` is null and
// `*fresh` is a Target prepared but not yet read.
Status FolderReferences::Stale(const FieldRule& rule, std::unique_ptr<Target>* fresh,
                               Target** current) {
  std::string path;
  SchemaPtr schema;
  if (Status s = ReferredFile(rule.field, &path, &schema); !s.ok()) return s;
  const size_t keyField = rule.refField ? *rule.refField : IdFieldOf(*schema);
  FileStamp stamp;
  if (Status s = env_->StampOf(path, &stamp); !s.ok()) return s.In(StatusStep::kOpenFile, path);
  auto found = targets_.find({schema->name, keyField});
  if (found != targets_.end() && found->second->path == path && found->second->stamp == stamp) {
    *current = found->second.get();
    return Status::Ok();
  }
  *current = nullptr;
  *fresh = std::make_unique<Target>();
  (*fresh)->path = path;
  (*fresh)->stamp = stamp;
  (*fresh)->schema = schema;
  (*fresh)->keyField = keyField;
  return Status::Ok();
}

FolderReferences::Target* FolderReferences::Keep(std::unique_ptr<Target> target) {
  // Any older Target for the same table and key field is destroyed here, so pointers to it must
  // not outlive this call.
  std::unique_ptr<Target>& slot = targets_[{target->schema->name, target->keyField}];
  slot = std::move(target);
  return slot.get();
}

// On a cache miss this reads the table on the calling thread, never stopping early, and counts one
// more read in `reads_`.
Status FolderReferences::Fresh(const FieldRule& rule, Target** out) {
  std::unique_ptr<Target> fresh;
  if (Status s = Stale(rule, &fresh, out); !s.ok() || *out != nullptr) return s;
  ++reads_;
  if (Status read = ReadTarget(env_, fresh.get(), [](int64_t, int64_t) { return true; });
      !read.ok()) {
    return read;
  }
  *out = Keep(std::move(fresh));
  return Status::Ok();
}

// `*bytes` is written only when a read is needed, and it is the referred file's stamped size.
Status FolderReferences::NeedsReading(size_t field, bool* needed, uint64_t* bytes) {
  *needed = false;
  const FieldRule* rule = RuleOf(field);
  if (rule == nullptr || rule->refTable.empty()) return Status::Ok();
  std::unique_ptr<Target> fresh;
  Target* current = nullptr;
  if (Status s = Stale(*rule, &fresh, &current); !s.ok()) return s;
  *needed = current == nullptr;
  if (*needed) *bytes = fresh->stamp.size;
  return Status::Ok();
}

FolderReferences::Reading::Reading(Env* env, std::unique_ptr<Target> target)
    : env_(env), target_(std::move(target)) {}
FolderReferences::Reading::~Reading() = default;

Status FolderReferences::Reading::Run(
    const std::function<bool(int64_t done, int64_t total)>& progress) {
  return ReadTarget(env_, target_.get(), progress);
}

// A null `*reading` with Ok means there is nothing to read: there is no reference rule, or the
// kept read is current. The Reading owns its Target alone until Keep(Reading) takes it back.
Status FolderReferences::StartReading(size_t field, std::unique_ptr<Reading>* reading) {
  reading->reset();
  const FieldRule* rule = RuleOf(field);
  if (rule == nullptr || rule->refTable.empty()) return Status::Ok();
  std::unique_ptr<Target> fresh;
  Target* current = nullptr;
  if (Status s = Stale(*rule, &fresh, &current); !s.ok() || current != nullptr) return s;
  *reading = std::unique_ptr<Reading>(new Reading(env_, std::move(fresh)));
  return Status::Ok();
}

void FolderReferences::Keep(std::unique_ptr<Reading> reading) {
  // Reads that failed or were stopped never reached `loaded` and are dropped without counting.
  if (!reading || !reading->target_ || !reading->target_->loaded) return;
  ++reads_;
  Keep(std::move(reading->target_));
}

std::vector<std::string> FolderReferences::WordsOf(const FieldRule& rule,
                                                   std::string_view text) const {
  const FieldSpec& fieldLayout = table_.fields[rule.field];
  // 0 and the empty text refer to nothing.
  if (!IsIntegerKind(fieldLayout.kind)) return ReferenceWords(text, rule.separator);
  int64_t number = 0;
  std::string shown;
  // An integer field's text is parsed as save would store it, and the stored number is shown
  // again. Numbers typed in different ways thus give the same word, and text the field does not
  // take gives none.
  if (!BoxNumber(fieldLayout, text, &number, &shown) || number == 0) return {};
  return {std::move(shown)};
}

// The records of `target` that `words` name, one for each.
static std::vector<ReferredRecord> Lookup(const FolderReferences::Target& target,
                                          const std::vector<std::string>& words) {
  std::vector<ReferredRecord> found;
  for (const std::string& word : words) {
    ReferredRecord r;
    r.word = word;
    if (target.numeric) {
      int64_t number = 0;
      // Against a numeric key, a word that is not wholly a number is simply not found.
      if (WordNumber(word, &number)) {
        auto it = std::lower_bound(
            target.numbers.begin(), target.numbers.end(), number,
            [](const std::pair<int64_t, int64_t>& e, int64_t n) { return e.first < n; });
        if (it != target.numbers.end() && it->first == number) r.row = it->second;
      }
    } else {
      auto it = std::lower_bound(target.texts.begin(), target.texts.end(), word,
                                 [](const std::pair<std::string, int64_t>& e,
                                    const std::string& w) { return e.first < w; });
      if (it != target.texts.end() && it->first == word) r.row = it->second;
    }
    // Each word gives one entry, found or not, and a found one carries the ID and name of the
    // first row holding that key.
    r.found = r.row >= 0;
    if (r.found) {
      r.id = target.ids.At(static_cast<size_t>(r.row));
      r.name = target.names.At(static_cast<size_t>(r.row));
    }
    found.push_back(std::move(r));
  }
  return found;
}

// This may read the referred table synchronously through Fresh, but only when the text yields
// words.
Status FolderReferences::Resolve(size_t field, std::string_view text,
                                 std::vector<ReferredRecord>* records) {
  records->clear();
  const FieldRule* rule = RuleOf(field);
  if (rule == nullptr || rule->refTable.empty()) return Status::Ok();
  const std::vector<std::string> words = WordsOf(*rule, text);
  if (words.empty()) return Status::Ok();
  Target* target = nullptr;
  if (Status s = Fresh(*rule, &target); !s.ok()) return s;
  *records = Lookup(*target, words);
  return Status::Ok();
}

Status FolderReferences::Refresh(size_t field) {
  const FieldRule* rule = RuleOf(field);
  if (rule == nullptr || rule->refTable.empty()) return Status::Ok();
  Target* target = nullptr;
  return Fresh(*rule, &target);
}

bool FolderReferences::ResolveRead(size_t field, std::string_view text,
                                   std::vector<ReferredRecord>* records) const {
  records->clear();
  const FieldRule* rule = RuleOf(field);
  if (rule == nullptr || rule->refTable.empty()) return false;
  // What was read is kept by table and key field; the key field of a
  // reference by ID is that table's ID field.
  const Target* target = nullptr;
  // Nothing is read here, so a held read is used even if the file has changed since. False means
  // nothing is held yet for this reference.
  for (const auto& [key, held] : targets_) {
    if (key.first != rule->refTable) continue;
    const size_t keyField = rule->refField ? *rule->refField : IdFieldOf(*held->schema);
    if (key.second == keyField) target = held.get();
  }
  if (target == nullptr) return false;
  *records = Lookup(*target, WordsOf(*rule, text));
  return true;
}

Status FolderReferences::Matches(size_t field, std::string_view typed, size_t most,
                                 std::vector<ReferenceChoice>* choices) {
  choices->clear();
  const FieldRule* rule = RuleOf(field);
  // An empty text or a zero limit yields no choices without reading anything.
  if (rule == nullptr || rule->refTable.empty() || typed.empty() || most == 0) {
    return Status::Ok();
  }
  Target* target = nullptr;
  if (Status s = Fresh(*rule, &target); !s.ok()) return s;
  // Latin letters in any case; everything else as it is.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto holds = [&](std::string_view text) {
    return std::search(text.begin(), text.end(), typed.begin(), typed.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
  };
  std::vector<ReferenceChoice> found;
  for (size_t row = 0; row < target->ids.size() && found.size() < most; ++row) {
    const std::string_view id = target->ids.View(row);
    const std::string_view name = target->names.View(row);
    const std::string_view key = target->keysAreIds ? id : target->keys.View(row);
    // The ID must start with the typed text, so typed "ab" matches ID "ABC1" but not "xab". The
    // name, and a separate key, may hold it anywhere. Rows are taken in file order until `most`
    // choices are found.
    const bool matches = (id.size() >= typed.size() && holds(id.substr(0, typed.size()))) ||
                         holds(name) || (!target->keysAreIds && key != name && holds(key));
    if (matches) found.push_back({std::string(key), std::string(id), std::string(name)});
  }
  *choices = std::move(found);
  return Status::Ok();
}

Status FindReferrers(Env* env, const std::string& folder, const Rules& rules,
                     const TableSchema& table, const uint8_t* record,
                     const std::function<bool(int64_t done, int64_t total)>& progress,
                     const std::function<void(const Referrer&)>& report) {
  // What each referring field must hold to name `record`.
  struct Looked {
    const FieldRule* rule;
    bool numeric;  // the key is a number
    int64_t number;
    std::string text;
  };
  struct Scan {
    std::string file;
    SchemaPtr schema;
    std::vector<Looked> fields;
    int64_t records = 0;
  };
  std::vector<std::pair<std::string, SchemaPtr>> files;
  if (Status s = TableFilesOf(env, folder, FolderSchemaLookup(env, folder), &files); !s.ok()) {
    return s;
  }
  std::vector<Scan> scans;
  int64_t total = 0;
  for (auto& [file, schema] : files) {
    // The table itself is never scanned, so its own references to itself are not reported.
    if (schema->name == table.name) continue;
    const TableRules* theirs = rules.For(schema->name);
    if (theirs == nullptr) continue;
    Scan scan{file, schema, {}, 0};
    for (const FieldRule& rule : theirs->fields) {
      if (rule.refTable != table.name) continue;
      // Each referring rule's target key field is read from `record` itself: the rule's field, or
      // the ID field.
      const FieldSpec& key = table.fields[rule.refField ? *rule.refField : IdFieldOf(table)];
      Looked looked{&rule, IsIntegerKind(key.kind), 0, {}};
      if (looked.numeric) {
        looked.number = IntegerOf(key, record);
        // A key of 0, or an empty text, names nothing, so that rule is not looked for at all.
        if (looked.number == 0) continue;  // 0 refers to nothing
        looked.text = Shown(key, record);
      } else {
        looked.text = Shown(key, record);
        if (looked.text.empty()) continue;
      }
      scan.fields.push_back(std::move(looked));
    }
    if (scan.fields.empty()) continue;
    uint64_t size = 0;
    // A failing FileSize only leaves the table out of the progress total; the table is still
    // scanned.
    if (env->FileSize(PathIn(folder, file), &size).ok() && size >= 4) {
      scan.records = static_cast<int64_t>((size - 4) / schema->recordSize);
    }
    total += scan.records;
    scans.push_back(std::move(scan));
  }
  int64_t done = 0;
  bool going = progress(0, total);
  for (const Scan& scan : scans) {
    if (!going) break;
    const TableSchema& theirs = *scan.schema;
    int64_t count = 0;
    Status read = ReadBlocks(
        env, PathIn(folder, scan.file), theirs.recordSize,
        [&](int64_t first, int64_t records, const uint8_t* bytes) {
          for (int64_t i = 0; i < records; ++i) {
            const uint8_t* at = bytes + i * theirs.recordSize;
            for (const Looked& looked : scan.fields) {
              const FieldSpec& field = theirs.fields[looked.rule->field];
              bool refers = false;
              // An integer referring field is compared by number when the key is numeric, and by
              // shown text otherwise. A text field is split into words, and any one word naming
              // the key is enough.
              if (IsIntegerKind(field.kind)) {
                refers = looked.numeric ? IntegerOf(field, at) == looked.number
                                        : Shown(field, at) == looked.text;
              } else {
                for (const std::string& word :
                     ReferenceWords(Shown(field, at), looked.rule->separator)) {
                  int64_t number = 0;
                  refers = looked.numeric ? WordNumber(word, &number) && number == looked.number
                                          : word == looked.text;
                  if (refers) break;
                }
              }
              if (!refers) continue;
              // One report goes out for each record and each of its fields that refers, so a
              // record referring through two fields is reported twice.
              report({PathIn(folder, scan.file), scan.file, theirs.name, first + i,
                      ColumnText(theirs, 0, at), ColumnText(theirs, 1, at), field.name(),
                      Shown(field, at)});
            }
          }
          done += records;
          going = progress(std::min(done, total), total);
          return going;
        },
        &count);
    // A read error ends the search at once, after the reports already made. A stop through
    // `progress` ends it with Ok.
    if (!read.ok()) return read;
  }
  return Status::Ok();
}

}  // namespace tbl
