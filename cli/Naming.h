// Names of schema values as tbltool prints them.
#pragma once

#include <string>

#include "schemas/TableSchema.h"

namespace tbl::cli {

// The kind's name in layout files: "int32", "int64", "text", "uint8", ...
const char* KindName(FieldKind kind);

// Width in terminal columns of UTF-8 text: CJK and full-width characters count two.
size_t DisplayWidth(const std::string& text);

// `text` padded with spaces to `width` terminal columns.
std::string PadRight(const std::string& text, size_t width);

// A text in a one-line report: its line breaks (CR LF, as boxes hold them) shown as ↵.
std::string OnOneLine(std::string text);

}  // namespace tbl::cli
