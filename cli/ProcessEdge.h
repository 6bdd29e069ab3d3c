// tbltool's edge with the system at start-up: the command line as UTF-8
// words, and standard streams that carry bytes exactly as written.
// Backends: ProcessEdgePosix.cpp and ProcessEdgeWin32.cpp.
#pragma once

#include <string>
#include <vector>

namespace tbl::cli {

// The words of the command line in UTF-8, the program's name first. On
// Windows they are read from the system's UTF-16 command line, so text in
// any language arrives whole whatever the ANSI code page; elsewhere they are
// `argv` as it is.
std::vector<std::string> CommandLineWords(int argc, char** argv);

// Puts stdout and stderr in binary mode (no line-end translation, so CSV
// rows and raw bytes leave as written) and, where one of them is a console,
// has the console show UTF-8. Nothing to do on POSIX.
void PrepareStandardStreams();

// Whether standard input is a terminal (a console on Windows): whether a
// question can be asked there.
bool StandardInputIsTerminal();

}  // namespace tbl::cli
