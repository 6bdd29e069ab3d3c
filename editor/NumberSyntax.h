// The number syntax of integer boxes: leading spaces (space only), at most
// one sign directly before the number, then decimal digits within range or
// a hexadecimal prefix ("$", "x", "X", "0x", "0X") and at most 8 (int32) or
// 16 (int64) significant hexadecimal digits giving the bit pattern (a "-"
// negates it). Nothing may follow the last digit. Anything else is not a
// number, and the caller stores the field's parse default.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tbl {

std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);

}  // namespace tbl
