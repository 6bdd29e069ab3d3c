// Sentences of tbltool that more than one command says, kept here so that
// each is written once. A failure's reason comes from Describe()
// (tablefile/Reasons.h); the step and the file go with it (StatusStep).
#pragma once

#include <string>

namespace tbl::cli {

// The usage error for a --format that is neither csv nor json.
inline std::string UnknownFormatLine(const std::string& format) {
  return "未知的格式“" + format + "”：只能是 csv 或 json";
}

}  // namespace tbl::cli
