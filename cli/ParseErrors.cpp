/*
 * Turns CLI11 parse errors into one-line messages. The error's type decides how its English text
 * is cut apart, and the pieces are placed into a Chinese line. Any error it does not recognise
 * keeps the parser's own text.
 */
#include "cli/ParseErrors.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace tbl::cli {
namespace {

// The part of `text` after the first `separator`, or empty.
std::string After(const std::string& text, const std::string& separator) {
  size_t at = text.find(separator);
  return at == std::string::npos ? std::string() : text.substr(at + separator.size());
}

// The words the parser did not expect, in command-line order (the parser
// lists them last first).
std::vector<std::string> ExtraWords(const std::string& what) {
  // The words after the first ": " are split on whitespace.
  std::istringstream in(After(what, ": "));
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  std::reverse(words.begin(), words.end());
  return words;
}

std::string ExtrasLine(const CLI::App& app, const std::string& what) {
  std::vector<std::string> words = ExtraWords(what);
  // With no words after ": ", the parser's text is kept.
  if (words.empty()) return what;
  for (const std::string& word : words) {
    // The first word in command-line order that starts with '-' (and is longer than a lone '-') is
    // reported as an unknown option.
    if (word.size() > 1 && word[0] == '-') return "未知的选项“" + word + "”";
  }
  // Reported as an unknown subcommand only when `app` has no subcommands; otherwise every extra
  // word is listed.
  if (app.get_subcommands().empty()) return "未知的子命令“" + words[0] + "”";
  std::string list;
  for (const std::string& word : words) list += (list.empty() ? "" : " ") + word;
  return "多余的参数：" + list;
}

}  // namespace

std::string ParseErrorLine(const CLI::App& app, const CLI::Error& e) {
  const std::string what = e.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) return ExtrasLine(app, what);
  if (dynamic_cast<const CLI::RequiredError*>(&e)) {
    const std::string suffix = " is required";
    // Only a message longer than the suffix and ending with it is cut, leaving the option's name.
    if (what.size() > suffix.size() && what.ends_with(suffix)) {
      return "缺少 " + what.substr(0, what.size() - suffix.size());
    }
  }
  // The part of the message before the first ": " names the option that lacks a value.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && what.ends_with(" missing")) {
    size_t colon = what.find(": ");
    if (colon != std::string::npos) return "选项 " + what.substr(0, colon) + " 后面缺少值";
  }
  if (dynamic_cast<const CLI::ConversionError*>(&e)) {
    // After returns empty when the prefix is absent, so the search below fails and the parser's
    // text is kept.
    std::string conversion = After(what, "Could not convert: ");
    size_t equals = conversion.find(" = ");
    if (equals != std::string::npos) {
      // " = " separates the option from the value it refused; + 3 skips that separator.
      return "选项 " + conversion.substr(0, equals) + " 的值“" + conversion.substr(equals + 3) +
             "”无效";
    }
  }
  return what;
}

}  // namespace tbl::cli
