// Field values of a change set as JSON, the shape that diff --json writes
// and patch reads: a box field under its column name (as export names it)
// with an integer as a JSON number and a text as a string; bytes no box
// shows under "@OFFSET" as hexadecimal pairs ("00 1F").
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "exchange/TablePatch.h"
#include "schemas/TableSchema.h"
#include "tablefile/Status.h"

namespace tbl::cli {

using Json = nlohmann::ordered_json;

// The key of hidden bytes at `offset`: "@12".
std::string BytesKey(uint32_t offset);

// The JSON value of box text `text` of `field`.
Json FieldValueJson(const FieldSpec& field, const std::string& text);

// Reads one value under `key` into *values: a box field's text (a number
// as its decimal text, a memo's lone LF as a line break) or a run of
// bytes. Fails for an unknown key or a value of the wrong kind.
Status ReadFieldValue(const TableSchema& schema, const std::vector<std::string>& names,
                      const std::string& key, const Json& value, RecordValues* values);

}  // namespace tbl::cli
