/*
 * Parses a rules text into Rules, checking every table and field rule against schemas that a
 * SchemaLookup supplies. ParseRules parses the JSON and turns a parse error into a line and
 * column. It then runs RulesReader::Read, which hands each table to Table and each field rule to
 * Field, recording every reference in refs_. After all tables are read, Loops follows those
 * references to find cycles. Each fault carries the JSON pointer built with Step as its first
 * fact. FolderSchemaLookup supplies schemas from the built-in tables and from layout files in a
 * folder.
 */
#include "exchange/RulesFile.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "editor/Utf8.h"
#include "exchange/Formats.h"
#include "schemas/Catalogue.h"
#include "schemas/FieldKinds.h"

namespace tbl {
namespace {

using Json = nlohmann::ordered_json;

// A key as a JSON pointer's step: "~" as "~0", "/" as "~1".
std::string Step(const std::string& key) {
  std::string step;
  for (char c : key) {
    if (c == '~') {
      step += "~0";
    } else if (c == '/') {
      step += "~1";
    } else {
      step += c;
    }
  }
  return "/" + step;
}

// A fault of kind `code` at `pointer`, with the facts that follow it.
Status Fault(StatusCode code, std::string pointer, std::string fact = {}, std::string more = {}) {
  return Status::Of(code, {std::move(pointer), std::move(fact), std::move(more)});
}

// The whole text must parse as a decimal int64. "12" gives 12 and "-3" gives -3. "", "12x", " 3",
// "+3" and a number beyond int64 all give none, because from_chars either fails or stops before
// the end.
std::optional<int64_t> WholeNumber(const std::string& text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Ranges accept integer and float fields; enum, flags and ref check the kind themselves and are
// stricter.
bool HoldsNumber(const FieldSpec& field) {
  return IsIntegerKind(field.kind) || IsFloatKind(field.kind);
}

// Walks one parsed document and fills Rules, remembering every reference so that loops are checked
// only once all tables are in. It holds the lookup by reference, so it must not outlive it.
class RulesReader {
 public:
  RulesReader(const SchemaLookup& lookup) : lookup_(lookup) {}

  // Unknown top-level keys are refused before "tables" is read, and contains() guards the lookup
  // of "tables". A document without "tables" yields empty rules. Loops runs last because a loop
  // may pass through tables read later.
  Status Read(const Json& doc, Rules* rules) {
    if (!doc.is_object()) return Fault(StatusCode::kRulesWrongType, "", "object");
    for (const auto& [key, value] : doc.items()) {
      if (key != "tables") return Fault(StatusCode::kRulesUnknownKey, Step(key));
    }
    if (!doc.contains("tables")) return Status::Ok();
    const Json& tables = doc["tables"];
    if (!tables.is_object()) return Fault(StatusCode::kRulesWrongType, "/tables", "object");
    for (const auto& [name, table] : tables.items()) {
      if (Status f = Table(name, table, "/tables" + Step(name), rules); !f.ok()) return f;
    }
    return Loops(*rules);
  }

 private:
  // The name is resolved before the value's type is checked, so an unknown table is reported even
  // when its value is no object. t.table takes the schema's own name rather than the JSON key, and
  // Rules::For matches on that name.
  Status Table(const std::string& name, const Json& table, const std::string& at, Rules* rules) {
    TableRules t;
    t.schema = lookup_(name);
    if (!t.schema) return Fault(StatusCode::kRulesUnknownTable, at, name);
    t.table = t.schema->name;
    if (!table.is_object()) return Fault(StatusCode::kRulesWrongType, at, "object");
    for (const auto& [key, value] : table.items()) {
      const std::string here = at + Step(key);
      if (key == "unique") {
        if (!value.is_boolean()) return Fault(StatusCode::kRulesWrongType, here, "boolean");
        t.unique = value.get<bool>();
      } else if (key == "fields") {
        if (!value.is_object()) return Fault(StatusCode::kRulesWrongType, here, "object");
        for (const auto& [fieldName, rule] : value.items()) {
          FieldRule r;
          if (Status f = Field(*t.schema, fieldName, rule, here + Step(fieldName), &r); !f.ok()) {
            return f;
          }
          t.fields.push_back(std::move(r));
        }
      } else {
        return Fault(StatusCode::kRulesUnknownKey, here);
      }
    }
    rules->tables.push_back(std::move(t));
    return Status::Ok();
  }

  // Keys may come in any order; whether a separator has a ref beside it is checked only after
  // every key is read.
  Status Field(const TableSchema& schema, const std::string& name, const Json& rule,
               const std::string& at, FieldRule* r) {
    std::optional<size_t> field = FindField(schema, name);
    if (!field) return Fault(StatusCode::kRulesUnknownField, at, name, schema.name);
    r->field = *field;
    const FieldSpec& box = schema.fields[*field];
    if (!rule.is_object()) return Fault(StatusCode::kRulesWrongType, at, "object");
    for (const auto& [key, value] : rule.items()) {
      const std::string here = at + Step(key);
      if (key == "ref") {
        if (!value.is_string()) return Fault(StatusCode::kRulesWrongType, here, "text");
        if (!IsIntegerKind(box.kind) && box.kind != FieldKind::Text) {
          return Fault(StatusCode::kRulesRefToText, here, box.name());
        }
        const std::string ref = value.get<std::string>();
        // The split is at the first dot, so "A.b.c" names table "A" and field "b.c". Without a
        // dot, refField stays empty, which means the target's ID field.
        const size_t dot = ref.find('.');
        const std::string tableName = ref.substr(0, dot);
        SchemaPtr target = lookup_(tableName);
        if (!target) return Fault(StatusCode::kRulesUnknownTable, here, tableName);
        r->refTable = target->name;
        if (dot != std::string::npos) {
          const std::string fieldName = ref.substr(dot + 1);
          std::optional<size_t> targetField = FindField(*target, fieldName);
          if (!targetField)
            return Fault(StatusCode::kRulesUnknownField, here, fieldName, target->name);
          r->refField = *targetField;
        }
        // Stored with the pointer of the "ref" key, so that a loop fault can point to where the
        // loop starts.
        refs_.push_back({schema.name, *field, target->name, r->refField, here});
      } else if (key == "separator") {
        if (!value.is_string() || value.get<std::string>().empty()) {
          return Fault(StatusCode::kRulesWrongType, here, "text");
        }
        if (box.kind != FieldKind::Text)
          return Fault(StatusCode::kRulesSeparatorNotText, here, box.name());
        r->separator = value.get<std::string>();
      } else if (key == "enum" || key == "flags") {
        if (!value.is_object()) return Fault(StatusCode::kRulesWrongType, here, "object");
        if (!IsIntegerKind(box.kind)) return Fault(StatusCode::kRulesNotNumeric, here, box.name());
        // Repeats are found by value, not by key text: "0" and "00" both parse to 0, and the
        // second is refused.
        std::set<int64_t> seen;
        for (const auto& [number, label] : value.items()) {
          const std::string entry = here + Step(number);
          if (!label.is_string()) return Fault(StatusCode::kRulesWrongType, entry, "text");
          std::optional<int64_t> n = WholeNumber(number);
          // A flag is a bit number within the field's bytes, so a field 4 bytes wide allows bits 0
          // through 31.
          if (!n || (key == "flags" && (*n < 0 || *n >= 8 * static_cast<int64_t>(box.width)))) {
            return Fault(StatusCode::kRulesBadValue, entry, number);
          }
          if (!seen.insert(*n).second) return Fault(StatusCode::kRulesRepeatedValue, entry, number);
          if (key == "enum") {
            r->enumNames.emplace_back(*n, label.get<std::string>());
          } else {
            r->flagNames.emplace_back(static_cast<int>(*n), label.get<std::string>());
          }
        }
        // Both lists are sorted whenever either key is met, keeping them ascending as FieldRule
        // states.
        std::sort(r->enumNames.begin(), r->enumNames.end());
        std::sort(r->flagNames.begin(), r->flagNames.end());
      } else if (key == "min" || key == "max") {
        if (!value.is_number()) return Fault(StatusCode::kRulesWrongType, here, "number");
        if (!HoldsNumber(box)) return Fault(StatusCode::kRulesNotNumeric, here, box.name());
        (key == "min" ? r->min : r->max) = value.get<long double>();
      } else if (key == "required") {
        if (!value.is_boolean()) return Fault(StatusCode::kRulesWrongType, here, "boolean");
        r->required = value.get<bool>();
      } else if (key == "guessed") {
        // What `rules --guess` found; for the person who reads the file.
      } else {
        return Fault(StatusCode::kRulesUnknownKey, here);
      }
    }
    // A separator only has meaning for a list of references, so one without "ref" is reported as
    // an unknown key at its own pointer.
    if (!r->separator.empty() && r->refTable.empty()) {
      return Fault(StatusCode::kRulesUnknownKey, at + "/separator");
    }
    return Status::Ok();
  }

  // A reference to a field that itself refers on, round to where it began.
  Status Loops(const Rules&) const {
    for (const Ref& start : refs_) {
      std::vector<std::string> loop{start.pointer,
                                    start.table + "." + Name(start.table, start.field)};
      const Ref* at = &start;
      for (size_t steps = 0; steps <= refs_.size(); ++steps) {
        const size_t targetField = at->targetField ? *at->targetField : IdField(at->target);
        loop.push_back(at->target + "." + Name(at->target, targetField));
        const Ref* next = nullptr;
        for (const Ref& r : refs_) {
          if (r.table == at->target && r.field == targetField) next = &r;
        }
        if (!next) break;
        if (next == &start) return Status::Of(StatusCode::kRulesLoop, std::move(loop));
        at = next;
      }
    }
    return Status::Ok();
  }

  // Returns the field at the first list column's offset, or 0 when none matches. It relies on the
  // lookup still finding `table`, as it did when the reference was read.
  size_t IdField(const std::string& table) const {
    SchemaPtr schema = lookup_(table);
    for (size_t f = 0; f < schema->fields.size(); ++f) {
      if (schema->fields[f].offset == schema->columns[0].offset) return f;
    }
    return 0;
  }

  std::string Name(const std::string& table, size_t field) const {
    return lookup_(table)->fields[field].name();
  }

  // field indexes into table's fields; an empty targetField means target's ID field; pointer is
  // where the "ref" key was written.
  struct Ref {
    std::string table;
    size_t field;
    std::string target;
    std::optional<size_t> targetField;
    std::string pointer;
  };

  const SchemaLookup& lookup_;
  std::vector<Ref> refs_;
};

}  // namespace

// Searches linearly on the schema name; the first match wins.
const TableRules* Rules::For(std::string_view table) const {
  for (const TableRules& t : tables) {
    if (t.table == table) return &t;
  }
  return nullptr;
}

Status ParseRules(std::string_view json, const SchemaLookup& lookup, Rules* rules) {
  Json doc;
  try {
    doc = Json::parse(json.begin(), json.end());
  } catch (const Json::parse_error& e) {
    // The byte count is taken as one past the faulty byte, so it is made zero-based (0 stays 0)
    // and clamped to the text's length, which keeps an error at the end of input inside the text.
    const size_t byte = e.byte > 0 ? static_cast<size_t>(e.byte) - 1 : 0;
    const TextPlace place = PlaceOfByte(json, std::min(byte, json.size()));
    return Status::Of(StatusCode::kNotJson,
                      {std::to_string(place.line), std::to_string(place.column)});
  }
  // Reads into a fresh Rules, so *rules changes only on success.
  Rules parsed;
  if (Status f = RulesReader(lookup).Read(doc, &parsed); !f.ok()) return f;
  *rules = std::move(parsed);
  return Status::Ok();
}

// Captures env by pointer and folder by copy, so env must outlive the returned function. A
// built-in table wins over a layout file of the same name. Empty names, and names with a slash or
// backslash, are refused so that the path stays inside the folder. Any failure to stat or read the
// layout gives null rather than a fault.
SchemaLookup FolderSchemaLookup(Env* env, const std::string& folder) {
  return [env, folder](std::string_view table) -> SchemaPtr {
    if (const TableSchema* builtIn = FindTable(table)) return BorrowSchema(*builtIn);
    if (table.empty() || table.find('/') != std::string_view::npos ||
        table.find('\\') != std::string_view::npos) {
      return nullptr;
    }
    SchemaPtr schema;
    const std::string path = folder + "/" + std::string(table) + ".layout.json";
    PathKind kind = PathKind::kMissing;
    if (!env->KindOf(path, &kind).ok() || kind != PathKind::kRegular) return nullptr;
    if (!ReadLayoutFile(env, path, &schema).ok()) return nullptr;
    return schema;
  };
}

}  // namespace tbl
