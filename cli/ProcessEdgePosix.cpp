/*
 * On POSIX, argv is passed through unchanged, and the standard streams need no preparation.
 */
#include <unistd.h>

#include "cli/ProcessEdge.h"

namespace tbl::cli {

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void PrepareStandardStreams() {}

bool StandardInputIsTerminal() { return isatty(0) == 1; }

}  // namespace tbl::cli
