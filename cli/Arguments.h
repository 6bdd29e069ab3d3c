// Turning the words of the command line into what they name: the table of a
// file, a field of a table, a row index, FIELD=TEXT pairs. Each lookup that
// fails says, in one line, what is wrong (a usage error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exchange/LayoutFile.h"
#include "schemas/TableSchema.h"
#include "tablefile/Env.h"
#include "tablefile/Status.h"

namespace tbl::cli {

// The layout of `layoutOption` if given; else the table named by
// `tableOption` if given (a table name or file name), else the one whose file
// name matches the name of `file`, ignoring ASCII case; else a layout of
// that name in the user's layout folder (exchange/LayoutFile.h). Fails,
// saying why, when there is none or a layout file is refused.
Status ResolveTable(Env* env, const std::string& file, const std::string& tableOption,
                    const std::string& layoutOption, SchemaPtr* schema);

// A row index: decimal digits only; one too large for int64 is taken as
// INT64_MAX, which lies past every row. Fails with kNotAnIndex for
// anything else.
Status ParseIndex(const std::string& text, int64_t* index);

// The line for the index written `index`, at or past the end of the `rows`
// listed rows.
std::string RowRangeError(const std::string& index, int64_t rows);

// "FIELD=TEXT" words as (field index, box text), split at the first "=";
// a memo's text gets its line breaks as the memo box makes them. Fails on
// a word without "=", an unknown field or a field named twice.
Status ParseAssignments(const TableSchema& schema, const std::vector<std::string>& words,
                        std::vector<std::pair<size_t, std::string>>* assignments);

// Success when `path` names an existing regular file (asked through
// `env`); else kFileMissing or kNotAFile with the path.
Status CheckExistingFile(Env* env, const std::string& path);

}  // namespace tbl::cli
