// The references of a table opened from a folder, for its editor: what a
// reference box names, what a reference box may take, and which records of
// the folder's other tables refer to a record. The rules come from the
// folder's rules file (exchange/RulesFile.h).
//
// Another table is read only when an answer needs it, as a reader (under
// its reader lock, never part way through a change), and closed at once:
// an editor never holds the other tables open. What was read of it is kept
// until the file changes (its length or change time, asked of the Env on
// every question), and then read again.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/RulesFile.h"
#include "schemas/TableSchema.h"
#include "tablefile/Env.h"
#include "tablefile/Status.h"

namespace tbl {

// The rules file that serves the table at `tablePath`: `given` when not
// empty, else tbledit.rules.json in the table's folder when there is one.
// *rulesPath is empty when neither is.
Status FindRulesFile(Env* env, const std::string& tablePath, const std::string& given,
                     std::string* rulesPath);

// What one value of a reference box names.
struct ReferredRecord {
  std::string word;    // the value (one word of a list)
  bool found = false;  // false: no record of the referred table has it
  int64_t row = -1;    // the first record that has it
  std::string id;      // that record's list columns: its ID and its name
  std::string name;
};

// A value a reference box may take: `key` is what the box holds, `id` and
// `name` the record's list columns.
struct ReferenceChoice {
  std::string key;
  std::string id;
  std::string name;
};

// A record of another table that refers to a record.
struct Referrer {
  std::string path;   // its table's file
  std::string file;   // the file's name within the folder
  std::string table;  // its table
  int64_t row = 0;
  std::string id;  // its list columns
  std::string name;
  std::string field;  // the field that refers
  std::string value;  // that field's value as its box shows it
};

// What a box's text comes to by the value rules of its field (min, max,
// required, enum, flags), checked on the value save would store.
struct BoxRules {
  bool empty = false;                  // 0 or empty, though the rule requires a value
  bool outOfRange = false;             // below min or above max
  bool notInEnum = false;              // none of the enum's values
  bool unknownFlags = false;           // sets bits the flags do not name
  std::string enumName;                // the enum's name for the value
  std::vector<std::string> flagNames;  // the names of the bits set, by bit
  uint64_t bits = 0;                   // a flags field: the bits the value holds
  bool broken() const { return empty || outOfRange || notInEnum || unknownFlags; }
};
BoxRules CheckBoxRules(const FieldSpec& field, const FieldRule& rule, std::string_view text);

// The box text of an integer field that holds the bit pattern `bits`.
std::string BitsAsBoxText(const FieldSpec& field, uint64_t bits);

class FolderReferences {
 public:
  // The references of `table` in `folder` by `rules` (which may have none
  // for it).
  FolderReferences(Env* env, std::string folder, const TableSchema& table, Rules rules);
  ~FolderReferences();
  FolderReferences(const FolderReferences&) = delete;
  FolderReferences& operator=(const FolderReferences&) = delete;

  // Reads the rules file at `rulesPath` for the table at `tablePath`. A
  // rules file that cannot be read fails with that step and file; one that
  // is faulty succeeds with its fault in *fault (in step kRulesFile on
  // `rulesPath`) and *refs null.
  static Status Load(Env* env, const std::string& tablePath, const TableSchema& table,
                     const std::string& rulesPath, std::unique_ptr<FolderReferences>* refs,
                     Status* fault);

  const std::string& folder() const { return folder_; }
  const TableSchema& table() const { return table_; }
  const Rules& rules() const { return rules_; }

  // The rule of field `field` (an index into the table's fields), or null.
  const FieldRule* RuleOf(size_t field) const;

  // Whether the rules let any other table refer to this one.
  bool IsReferred() const;

  // The records that `text`, the box text of reference field `field`,
  // names: one for each word of a list, one for a number; none for 0, an
  // empty text or a number box whose text is no number. Fails when the
  // referred table cannot be read (kNotFound when the folder has no file
  // for it).
  Status Resolve(size_t field, std::string_view text, std::vector<ReferredRecord>* records);

  // Many values at once (the cells of the rows on screen): Refresh reads
  // the referred table of reference field `field` when it was never read
  // or its file changed since; ResolveRead then answers as Resolve does,
  // from what was read, with neither the Env nor the file asked. It is
  // false, naming nothing, when nothing of that table was read.
  Status Refresh(size_t field);
  bool ResolveRead(size_t field, std::string_view text, std::vector<ReferredRecord>* records) const;

  // The first `most` values reference field `field` may take whose ID
  // starts with `typed` or whose name or value holds it (Latin letters in
  // any case), in the referred table's record order; none for an empty
  // `typed`. One pass over what was read of the table, no file access
  // unless the table must be read.
  Status Matches(size_t field, std::string_view typed, size_t most,
                 std::vector<ReferenceChoice>* choices);

  // The file in the folder that holds the table reference field `field`
  // refers to, and that table's layout.
  Status ReferredFile(size_t field, std::string* path, SchemaPtr* schema);

  // How many times a referred table has been read (for tests of the cache).
  int64_t reads() const { return reads_; }

  // Whether an answer about reference field `field` would read its
  // referred table first (never read, or its file changed since), and
  // then *bytes, the length of that file.
  Status NeedsReading(size_t field, bool* needed, uint64_t* bytes);

  // What was read of one referred table.
  struct Target;

  // A reading of a referred table that can run on another thread: Run()
  // reads the file as a reader and touches nothing of the references it
  // came from; Keep() on their own thread then makes what it read the
  // answer to their questions. `progress` hears records read of how many
  // after every block; false stops the reading (which then fails).
  class Reading {
   public:
    ~Reading();
    Status Run(const std::function<bool(int64_t done, int64_t total)>& progress);

   private:
    friend class FolderReferences;
    Reading(Env* env, std::unique_ptr<Target> target);
    Env* env_;
    std::unique_ptr<Target> target_;
  };
  // A reading of the referred table of reference field `field`; null when
  // what was read of it is current.
  Status StartReading(size_t field, std::unique_ptr<Reading>* reading);
  void Keep(std::unique_ptr<Reading> reading);

 private:
  // The referred table of `rule`, read now if it was not yet or its file changed.
  Status Fresh(const FieldRule& rule, Target** target);
  // What was read of the referred table of `rule` if it is current (in
  // *current), else a new Target to read it into (*current null).
  Status Stale(const FieldRule& rule, std::unique_ptr<Target>* fresh, Target** current);
  Target* Keep(std::unique_ptr<Target> target);
  // The words `text`, the box text of `rule`'s field, refers by.
  std::vector<std::string> WordsOf(const FieldRule& rule, std::string_view text) const;

  Env* env_;
  std::string folder_;
  const TableSchema& table_;
  Rules rules_;
  const TableRules* own_ = nullptr;
  SchemaLookup lookup_;
  std::map<std::pair<std::string, size_t>, std::unique_ptr<Target>> targets_;
  int64_t reads_ = 0;
};

// The files of `folder` that hold a table the folder's lookup knows, by
// name, with their tables.
Status TableFilesOf(Env* env, const std::string& folder, const SchemaLookup& lookup,
                    std::vector<std::pair<std::string, SchemaPtr>>* files);

// Finds the records of the other tables of `folder` that refer, by
// `rules`, to `record` (table.recordSize bytes) of `table`, and hands each
// to `report`, table by table in file-name order. `progress` hears how many
// records of how many to look at were looked at, after every block read;
// when it returns false the search stops there (and succeeds). A table that
// cannot be read fails the search, naming its file.
Status FindReferrers(Env* env, const std::string& folder, const Rules& rules,
                     const TableSchema& table, const uint8_t* record,
                     const std::function<bool(int64_t done, int64_t total)>& progress,
                     const std::function<void(const Referrer&)>& report);

}  // namespace tbl
