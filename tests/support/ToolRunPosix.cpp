// Runs the built tbltool with posix_spawn: stdin is /dev/null, stdout and
// stderr go to files.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>

#include "support/TestFiles.h"
#include "support/ToolRun.h"

// Handed to posix_spawn so the tool runs with the test program's own environment.
extern char** environ;

namespace tbl::test {
namespace {

// Runs `program` with the argument words `words` (program name first).
ToolResult Spawn(const char* program, std::vector<std::string> words, Stdout stdoutKind) {
  // Both capture files are read back within this call, while dir is still in scope.
  TempDir dir;
  const bool collected = stdoutKind == Stdout::Collected;
  // A refused stdout is the /dev/full device, where every write fails with ENOSPC; it already
  // exists, so it is opened without O_CREAT or O_TRUNC.
  std::string outPath = collected ? dir.File("stdout") : "/dev/full";
  std::string errPath = dir.File("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                   collected ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn reports failure as its return value rather than through errno; the file actions
  // are destroyed before the check, so they are released on both paths.
  int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error(std::string("cannot start ") + program);
  int wstatus = 0;
  // The capture files are complete only once the tool has ended, so reading them has to wait for
  // this.
  if (waitpid(pid, &wstatus, 0) != pid) throw std::runtime_error("lost the tool's process");
  ToolResult result;
  // A tool ended by a signal, such as SIGXFSZ under "ulimit -f", has no exit code and reports -1.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  if (collected) {
    Bytes out = ReadFileBytes(outPath);
    result.out.assign(out.begin(), out.end());
  }
  Bytes err = ReadFileBytes(errPath);
  result.err.assign(err.begin(), err.end());
  return result;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& args, Stdout stdoutKind) {
  // The tool's path is also its own argv[0], ahead of the caller's arguments.
  std::vector<std::string> words = {TBLTOOL_PATH};
  words.insert(words.end(), args.begin(), args.end());
  return Spawn(TBLTOOL_PATH, words, stdoutKind);
}

ToolResult RunToolUnderLimit(const std::string& limit, const std::vector<std::string>& args) {
  // The shell sets the limit and becomes the tool.
  std::vector<std::string> words = {"sh", "-c", "ulimit " + limit + " && exec \"$0\" \"$@\"",
                                    TBLTOOL_PATH};
  words.insert(words.end(), args.begin(), args.end());
  return Spawn("/bin/sh", words, Stdout::Collected);
}

}  // namespace tbl::test
