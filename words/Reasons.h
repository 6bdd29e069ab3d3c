// The one table of sentences that say why something failed: short Chinese
// sentences fit for the second line of a message box or tbltool's stderr.
// Only the edges (the window, tbltool) turn a Status into words.
#pragma once

#include <string>

#include "tablefile/Status.h"

namespace tbl {

// The sentence for `status`: the code's own sentence, with the detail where
// the code has one ("系统错误：<message>（错误码 <n>）" for kIoError, the
// sentence itself for kInvalidInput), after the step and file it happened
// in when it has one. Empty for success.
std::string Describe(const Status& status);

// A field kind, named as layout files name it ("uint8"), as people read it
// ("8 位无符号整数"); "?" for a name that is no kind.
std::string KindWords(const std::string& kind);

// The sentence for `status` alone, without the step and file it happened in.
std::string DescribeAlone(const Status& status);

}  // namespace tbl
