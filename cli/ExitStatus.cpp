/*
 * Turns failures into lines on stderr and tbltool's exit statuses. Every printer here goes through
 * ErrorLine, which writes the showable form of a line, then a newline and a flush, so the lines
 * keep their order. ExitStatusOf picks the path for a Status. Success prints nothing. A
 * kWrongUsage status prints its detail alone. Anything else goes to FailedStatus, which hands a
 * needs-recovery status on to NeedsRecovery and adds a hint for a refused or left journal.
 */
#include "cli/ExitStatus.h"

#include <cstdio>
#include <string>

#include "cli/Utf8Text.h"
#include "tablefile/Journal.h"
#include "words/Reasons.h"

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

int NeedsRecovery(std::string_view sentence, std::string_view reason, const std::string& file) {
  ErrorLine(sentence);
  ErrorLine(reason);
  ErrorLine("文件可能停在改动中途，需要恢复：磁盘恢复正常后运行 “tbltool recover " + file + "”");
  return kExitNeedsRecovery;
}

int FailedStatus(std::string_view sentence, const Status& status, const std::string& file) {
  // This is checked first, so such a status prints its sentence and reason only once, followed by
  // the recover command.
  if (status.code() == StatusCode::kNeedsRecovery) {
    return NeedsRecovery(sentence, Describe(status), file);
  }
  if (!sentence.empty()) ErrorLine(sentence);
  ErrorLine(Describe(status));
  if (IsRefusedJournal(status)) {
    ErrorLine("表没有改动。确认这份日志不属于这个表或不再需要后，运行 “tbltool recover --discard " +
              file + "” 删除它");
    return kExitNeedsRecovery;
  }
  if (status.code() == StatusCode::kLeftJournal) {
    ErrorLine("运行 “tbltool recover " + file + "” 恢复");
  }
  return kExitFailed;
}

Status WrongUsage(std::string line) {
  return Status::Failure(StatusCode::kWrongUsage, std::move(line));
}

int ExitStatusOf(const Status& status, std::string_view sentence, const std::string& file) {
  if (status.ok()) return kExitDone;
  if (status.code() == StatusCode::kWrongUsage) return UsageError(status.detail());
  return FailedStatus(sentence, status, file);
}

int FailedLine(std::string_view line) {
  ErrorLine(line);
  return kExitFailed;
}

}  // namespace tbl::cli
