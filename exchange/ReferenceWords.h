// How a text field that lists several references is read: its words
// between separators, trimmed of spaces, empty ones left out. The folder
// check and the editor's reference names split a list the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tbl {

// The words of `text`; with no separator, the whole text trimmed (none if
// it is empty).
inline std::vector<std::string> ReferenceWords(std::string_view text, std::string_view separator) {
  std::vector<std::string> words;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = separator.empty() ? std::string_view::npos : text.find(separator, from);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(from, end - from);
    const size_t first = word.find_first_not_of(' ');
    const size_t last = word.find_last_not_of(' ');
    if (first != std::string_view::npos) words.emplace_back(word.substr(first, last - first + 1));
    from = end + separator.size();
    if (separator.empty()) break;
  }
  return words;
}

}  // namespace tbl
