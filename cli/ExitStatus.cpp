#include "cli/ExitStatus.h"

#include <cstdio>
#include <string>

#include "cli/Utf8Text.h"

namespace tbl::cli {

void ErrorLine(std::string_view line) {
  std::string shown = ShowableText(line);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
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
