// Runs the built tbltool as a separate process and collects what it did.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tbl::test {

struct ToolResult {
  int status = -1;  // exit status; -1 if the tool did not exit normally
  std::string out;  // everything written to stdout
  std::string err;  // everything written to stderr
};

// Runs tbltool with `args` (not including the program name), stdin empty.
// With `stdoutPath`, stdout goes to that file (such as /dev/full) instead
// of being collected.
ToolResult RunTool(const std::vector<std::string>& args, const std::string& stdoutPath = "");

// Runs tbltool so that the system ends it (SIGXFSZ) the moment it writes
// past `blocks` × 512 bytes into any file: an interruption in the middle of
// writing. The status is then -1.
ToolResult RunToolKilledPast(const std::vector<std::string>& args, uint64_t blocks);

}  // namespace tbl::test
