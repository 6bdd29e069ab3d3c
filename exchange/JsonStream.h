// The JSON documents the tools stream (tbltool's list --json, check --json,
// export as JSON): an object whose "table" names the table and whose list member is
// written item by item as the records are read, never built whole:
//
//   {
//     "table": "HairColour",
//     "rows": [
//       item,
//       item
//     ]
//   }
//
// An empty list is written "[]". Items are compact JSON on one line each.
#pragma once

#include <cstdint>
#include <string>

namespace tbl {

// `text` as a JSON string; UTF-8 stays as it is. Throws the JSON library's
// exception for text that is not UTF-8.
std::string JsonString(const std::string& text);

// The document's start up to the opening bracket of the list `key`.
std::string JsonListHead(const std::string& table, const std::string& key);

// What goes before item `n` (0 = the first) of the list.
const char* JsonItemStart(int64_t n);

// The list's closing bracket after `count` items (the object stays open).
const char* JsonListEnd(int64_t count);

// The end of the object.
inline constexpr char kJsonDocumentEnd[] = "\n}\n";

}  // namespace tbl
