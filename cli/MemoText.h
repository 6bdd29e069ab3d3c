// Line breaks typed into a memo. The editor's memo box turns every line
// break into CR LF; texts that come from outside (a spreadsheet saves a
// cell's line breaks as LF alone, a script writes "\n") are given the same
// treatment before they reach the box. A lone LF byte that a table really
// holds is written as its placeholder character by export and show, so it
// is not taken for a line break.
#pragma once

#include <string>
#include <string_view>

#include "schemas/TableSchema.h"

namespace tbl::cli {

// `text` with every LF that does not follow a CR made a CR LF line break.
std::string MemoLineBreaks(std::string_view text);

// The box text for `field` from outside text: MemoLineBreaks for a memo,
// `text` unchanged for a single-line box.
std::string BoxTextFromOutside(const FieldSpec& field, std::string text);

}  // namespace tbl::cli
