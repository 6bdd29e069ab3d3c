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

enum class Stdout {
  Collected,  // into ToolResult::out
  Refused,    // every write fails: /dev/full on POSIX, a handle open only
              // for reading on Windows; out stays empty
};

// Runs tbltool with `args` (not including the program name), stdin empty.
ToolResult RunTool(const std::vector<std::string>& args, Stdout stdoutKind = Stdout::Collected);

// Runs tbltool under the resource limit that the shell's "ulimit `limit`"
// sets: "-f 2" ends it (SIGXFSZ, status -1) the moment it writes past two
// 512-byte blocks into any file, an interruption in the middle of writing;
// "-v 40000" leaves it 40000 KiB of address space. POSIX only: the tests
// that use it skip on Windows.
ToolResult RunToolUnderLimit(const std::string& limit, const std::vector<std::string>& args);

}  // namespace tbl::test
