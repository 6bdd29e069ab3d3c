#include "cli/ExitStatus.h"

#include <cstdio>

namespace tbl::cli {

void ErrorLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

int UsageError(std::string_view line) {
  ErrorLine(line);
  return kExitUsage;
}

int Failed(std::string_view sentence, std::string_view reason) {
  ErrorLine(sentence);
  ErrorLine(reason);
  return kExitFailed;
}

int FailedLine(std::string_view line) {
  ErrorLine(line);
  return kExitFailed;
}

}  // namespace tbl::cli
