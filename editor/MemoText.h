// Line breaks typed into a memo. A memo stores its line breaks as CR LF;
// the memo widget gives its lines separated by LF alone, and texts from
// outside do the same (a spreadsheet saves a cell's line breaks as LF, a
// script writes "\n"), so every such LF becomes CR LF before it reaches the
// session. A lone LF byte that a table really holds is shown as its
// placeholder character, so it is never taken for a line break.
#pragma once

#include <string>
#include <string_view>

#include "schemas/TableSchema.h"

namespace tbl {

// `text` with every LF that does not follow a CR made a CR LF line break.
std::string MemoLineBreaks(std::string_view text);

// The box text for `field` from typed or outside text: MemoLineBreaks for a
// memo, `text` unchanged for a single-line box.
std::string BoxTextFromOutside(const FieldSpec& field, std::string text);

}  // namespace tbl
