/*
 * Proposes references by comparing each field's values against the IDs and names of the other
 * tables in a folder. GuessRules reads every ".tbl" file that the lookup knows, one at a time,
 * into a TableData. Read fills that with the table's sorted IDs and column-1 names, plus the
 * counted non-zero numbers and counted words of each field. Once every table is in memory, each
 * field is scored against every candidate table with Coverage. The field is kept when both its
 * best coverage and its distinct-value count reach the thresholds.
 */
#include "exchange/RulesGuess.h"

#include <algorithm>
#include <map>
#include <memory>

#include "editor/FieldConversion.h"
#include "editor/RecordBoxes.h"
#include "exchange/FieldNumbers.h"
#include "exchange/RulesFile.h"
#include "schemas/FieldKinds.h"
#include "tablefile/LittleEndian.h"
#include "tablefile/TableFile.h"

namespace tbl {
namespace {

// Values with how often each occurs, sorted by value.
template <class T>
std::vector<std::pair<T, int64_t>> Counted(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  std::vector<std::pair<T, int64_t>> counted;
  for (T& v : values) {
    if (!counted.empty() && counted.back().first == v) {
      ++counted.back().second;
    } else {
      counted.emplace_back(std::move(v), 1);
    }
  }
  return counted;
}

template <class T>
std::vector<T> Unique(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// What a table offers to be referred to, and what its fields hold.
struct TableData {
  SchemaPtr schema;
  // The field at the first list column's offset; stays 0 when no field lies there.
  size_t idField = 0;
  int64_t records = 0;
  std::vector<int64_t> ids;     // sorted, unique
  // Filled from every record, so the names of all records are candidates.
  std::vector<std::string> names;  // sorted, unique; empty when column 1 is no text
  std::string nameField;
  // Zeros and the ID field's values are left out, so only values that could refer somewhere count.
  std::vector<std::vector<std::pair<int64_t, int64_t>>> numbers;  // per field: value, count
  std::vector<std::vector<std::pair<std::string, int64_t>>> words;  // per field
  std::vector<bool> listed;  // per field: its texts hold a ","
};

// Cuts at "," only when atCommas is set and trims spaces, dropping empty words: "a, b,,c " gives
// "a", "b", "c". Without commas, the whole text trimmed is one word.
std::vector<std::string> Split(const std::string& text, bool atCommas) {
  std::vector<std::string> words;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = atCommas ? text.find(',', from) : std::string::npos;
    if (end == std::string::npos) end = text.size();
    std::string w = text.substr(from, end - from);
    const size_t a = w.find_first_not_of(' ');
    if (a != std::string::npos) words.push_back(w.substr(a, w.find_last_not_of(' ') - a + 1));
    from = end + 1;
  }
  return words;
}

Status Read(Env* env, const std::string& path, TableData* t) {
  const TableSchema& schema = *t->schema;
  std::unique_ptr<TableFile> table;
  if (Status s = TableFile::Open(env, path, schema.recordSize, Access::ReadOnly, &table); !s.ok()) {
    return s.In(StatusStep::kOpenFile, path);
  }
  if (Status s = table->BeginRead(); !s.ok()) return s.In(StatusStep::kReadFile, path);
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    // The last field at that offset wins, matching IdField in RulesFile.cpp.
    if (schema.fields[f].offset == schema.columns[0].offset) t->idField = f;
  }
  const FieldPlace namePlace = ColumnPlace(schema, 1);
  const bool named = namePlace.kind == FieldKind::Text;
  for (const FieldSpec& f : schema.fields) {
    if (named && f.offset == namePlace.offset) t->nameField = f.name();
  }
  const size_t n = schema.fields.size();
  std::vector<std::vector<int64_t>> numbers(n);
  std::vector<std::vector<std::string>> texts(n);
  std::vector<int64_t> ids;
  std::vector<std::string> names;
  Status listed = table->ListRecordPieces(
      [&](int64_t, int64_t records, const uint8_t* bytes) {
        for (int64_t i = 0; i < records; ++i) {
          const uint8_t* record = bytes + i * schema.recordSize;
          for (size_t f = 0; f < n; ++f) {
            const FieldSpec& field = schema.fields[f];
            if (IsIntegerKind(field.kind)) {
              const int64_t v = IntegerOf(field, record);
              if (f == t->idField) ids.push_back(v);
              // ID values, zero included, feed ids; any other integer counts only when non-zero.
              if (v != 0 && f != t->idField) numbers[f].push_back(v);
            } else if (field.kind == FieldKind::Text && record[field.offset] != 0) {
              texts[f].push_back(DisplayField({field.offset, field.width, field.kind}, record,
                                              LineMode::SingleLine));
            }
          }
          if (named) names.push_back(DisplayField(namePlace, record, LineMode::SingleLine));
        }
      },
      &t->records);
  // The read hold is released before the listing's status is checked, so a failed listing does not
  // leave it held.
  table->EndRead();
  if (!listed.ok()) return listed.In(StatusStep::kReadFile, path);
  t->ids = Unique(std::move(ids));
  t->names = Unique(std::move(names));
  t->numbers.resize(n);
  t->words.resize(n);
  t->listed.assign(n, false);
  for (size_t f = 0; f < n; ++f) {
    t->numbers[f] = Counted(std::move(numbers[f]));
    bool commas = false;
    // A single comma in any text of the field makes every text of that field split at commas.
    for (const std::string& text : texts[f]) commas = commas || text.find(',') != std::string::npos;
    t->listed[f] = commas;
    std::vector<std::string> words;
    for (const std::string& text : texts[f]) {
      for (std::string& w : Split(text, commas)) words.push_back(std::move(w));
    }
    t->words[f] = Counted(std::move(words));
  }
  return Status::Ok();
}

// The share of `values` (weighted by how often each occurs) found in `keys`.
template <class T>
double Coverage(const std::vector<std::pair<T, int64_t>>& values, const std::vector<T>& keys) {
  int64_t all = 0, found = 0;
  for (const auto& [v, count] : values) {
    all += count;
    if (std::binary_search(keys.begin(), keys.end(), v)) found += count;
  }
  return all == 0 ? 0 : static_cast<double>(found) / static_cast<double>(all);
}

}  // namespace

Status GuessRules(Env* env, const std::string& folder, std::vector<GuessedRule>* rules) {
  std::vector<std::string> names;
  if (Status s = env->ListFolder(folder, &names); !s.ok()) return s.In(StatusStep::kOpenFile, folder);
  // Sorting makes the table order, and so the order of proposals, the same on every run.
  std::sort(names.begin(), names.end());
  SchemaLookup lookup = FolderSchemaLookup(env, folder);
  std::vector<TableData> tables;
  for (const std::string& name : names) {
    // The ".tbl" suffix must match exactly and leave a name of at least one character.
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".tbl") != 0) continue;
    TableData t;
    t.schema = lookup(name.substr(0, name.size() - 4));
    if (!t.schema) continue;
    // One unreadable table aborts the whole guess; tables the lookup does not know are simply
    // skipped.
    if (Status s = Read(env, folder + "/" + name, &t); !s.ok()) return s;
    tables.push_back(std::move(t));
  }
  std::vector<GuessedRule> found;
  for (const TableData& t : tables) {
    for (size_t f = 0; f < t.schema->fields.size(); ++f) {
      // A field with no non-zero number is treated as text. If it has no words either, it counts 0
      // distinct values and fails kGuessDistinct.
      const bool number = !t.numbers[f].empty();
      const int64_t distinct =
          static_cast<int64_t>(number ? t.numbers[f].size() : t.words[f].size());
      if (distinct < kGuessDistinct) continue;
      const TableData* best = nullptr;
      double bestCoverage = 0;
      for (const TableData& u : tables) {
        if (number ? u.ids.empty() : u.names.empty()) continue;
        // A number field may still match its own table's IDs.
        if (!number && &u == &t) continue;  // a table names itself in its name column
        const double c = number ? Coverage(t.numbers[f], u.ids) : Coverage(t.words[f], u.names);
        // Only a strictly higher share replaces the best; an equal share replaces it only when the
        // candidate has fewer records. A share of 0 is never chosen.
        if (c > bestCoverage || (c == bestCoverage && best && u.records < best->records)) {
          best = &u;
          bestCoverage = c;
        }
      }
      if (!best || bestCoverage < kGuessCoverage) continue;
      GuessedRule g;
      g.table = t.schema->name;
      g.field = t.schema->fields[f].name();
      g.ref = best->schema->name;
      // A text field refers by name, so its reference carries the name field of the chosen table.
      if (!number) g.ref.append(".").append(best->nameField);
      if (!number && t.listed[f]) g.separator.push_back(',');
      g.coverage = bestCoverage;
      g.distinct = distinct;
      found.push_back(std::move(g));
    }
  }
  *rules = std::move(found);
  return Status::Ok();
}

}  // namespace tbl
