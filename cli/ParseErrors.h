// The argument parser's complaints in the operator's language: one line
// saying what is wrong with the command line.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace tbl::cli {

// The line for parse error `e` raised while `app` (the whole program) read
// its arguments: an unknown subcommand or option, a missing argument or
// value, a word too many. Errors of other kinds keep the parser's wording.
std::string ParseErrorLine(const CLI::App& app, const CLI::Error& e);

}  // namespace tbl::cli
