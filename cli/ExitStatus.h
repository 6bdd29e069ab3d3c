// Exit statuses of tbltool and the lines that go with them on stderr.
#pragma once

#include <string>
#include <string_view>

#include "tablefile/Status.h"

namespace tbl::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // the operation failed; the file is unchanged
inline constexpr int kExitUsage = 2;   // wrong usage: nothing was tried
// A change failed and could not be rolled back: the file may be part way
// through it until `tbltool recover` (or the next open for writing) puts it back.
inline constexpr int kExitNeedsRecovery = 3;

// Prints `line` on stderr and returns kExitUsage.
int UsageError(std::string_view line);

// A command given wrongly (kWrongUsage), said by `line`: nothing was tried.
Status WrongUsage(std::string line);

// The one way from a Status to an exit status: kExitDone for success
// (nothing printed); for a wrong usage its line and kExitUsage; otherwise
// as FailedStatus with the failure `sentence` about the table `file`.
int ExitStatusOf(const Status& status, std::string_view sentence, const std::string& file);

// Prints the failure sentence and, on the next line, the reason on stderr;
// returns kExitFailed.
int Failed(std::string_view sentence, std::string_view reason);

// Prints the failure sentence, the reason and how to recover `file` on
// stderr; returns kExitNeedsRecovery.
int NeedsRecovery(std::string_view sentence, std::string_view reason, const std::string& file);

// Prints `line` (a failure that has no sentence of its own, such as a
// reader's) on stderr and returns kExitFailed.
int FailedLine(std::string_view line);

// Prints the failure sentence (none when empty) and `status`'s reason on
// stderr and returns kExitFailed; a journal beside the table `file` that
// was refused (kept, neither applied nor removed) adds how to look at it and
// discard it, and returns kExitNeedsRecovery; so does a table that needs
// recovery, with the command that recovers it.
int FailedStatus(std::string_view sentence, const Status& status, const std::string& file);

// Prints one line on stderr (a warning, or a failure that has no sentence).
// Every line on stderr goes through here; bytes of the line that are not
// UTF-8 (repeated from the input) are shown as \xNN.
void ErrorLine(std::string_view line);

}  // namespace tbl::cli
