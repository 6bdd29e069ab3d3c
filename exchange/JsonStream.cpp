/*
 * Builds the streamed document's pieces, escaping strings through the JSON library: the head up to
 * the list's opening bracket, the separator before each item, and the list's close.
 */
#include "exchange/JsonStream.h"

#include <nlohmann/json.hpp>

namespace tbl {

std::string JsonString(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false);
}

std::string JsonListHead(const std::string& table, const std::string& key) {
  return "{\n  \"table\": " + JsonString(table) + ",\n  " + JsonString(key) + ": [";
}

const char* JsonItemStart(int64_t n) { return n == 0 ? "\n    " : ",\n    "; }

const char* JsonListEnd(int64_t count) { return count == 0 ? "]" : "\n  ]"; }

}  // namespace tbl
