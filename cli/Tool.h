// tbltool as a function: parses the command line and carries out the
// command through `env`, so that tests can run a command in-process over an
// Env that fails a chosen step.
#pragma once

#include "tablefile/Env.h"

namespace tbl::cli {

// Runs tbltool with `argc` words of `argv` (argv[0] the program's name,
// every word UTF-8); prints as the program does and returns its exit status.
int RunTool(int argc, char** argv, Env* env);

}  // namespace tbl::cli
