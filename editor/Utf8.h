// UTF-8, decoded and encoded in this one place for the whole project.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tbl {

// Appends `c` (a Unicode scalar value) to *out as UTF-8.
void AppendUtf8(char32_t c, std::string* out);

// Reads the UTF-8 character at *pos and advances past it. Returns false on
// malformed UTF-8 (stray or missing continuation bytes, overlong forms,
// surrogates, values above U+10FFFF), leaving *pos at the offending byte.
bool NextUtf8Character(std::string_view text, size_t* pos, char32_t* c);

// The length of the well-formed UTF-8 character at `pos`, or 0.
size_t Utf8CharacterLength(std::string_view text, size_t pos);

// Whether `text` is well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text);

// "第 L 行第 C 列": the line and character column (both from 1) of byte
// `byte` of UTF-8 `text`, as messages about a place in an input file say it.
std::string LineAndColumn(std::string_view text, size_t byte);

}  // namespace tbl
