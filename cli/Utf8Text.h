// UTF-8 as tbltool writes it: every line it prints is UTF-8, even when it
// repeats input that is not (a GBK file read as UTF-8, a file name).
#pragma once

#include <string>
#include <string_view>

namespace tbl::cli {

// `text` with every byte that is not part of a well-formed UTF-8 character,
// and every control byte but a line break and a tab, written as \xNN (two
// upper-case hexadecimal digits).
std::string ShowableText(std::string_view text);

}  // namespace tbl::cli
