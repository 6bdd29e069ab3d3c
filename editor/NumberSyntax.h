// The number syntax of integer boxes: leading spaces (space only), at most
// one sign directly before the number, then decimal digits within range or
// a hexadecimal prefix ("$", "x", "X", "0x", "0X") and at most 8 (int32) or
// 16 (int64) significant hexadecimal digits giving the bit pattern (a "-"
// negates it). Nothing may follow the last digit. Anything else is not a
// number, and the caller stores the field's parse default.
//
// The integer kinds of other widths follow the same rule over their bits:
// 2 significant hexadecimal digits for 8 bits, 4 for 16. An unsigned kind
// takes decimal numbers from 0 to 2^bits - 1 (with a "-" only 0).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tbl {

std::optional<int32_t> ParseInt32(std::string_view text);
// The bit pattern in the low `bits` bits (8, 16, 32 or 64) of an integer
// of that size, signed or not; nullopt when the text is not accepted.
std::optional<uint64_t> ParseIntegerBits(std::string_view text, int bits, bool isSigned);
std::optional<int64_t> ParseInt64(std::string_view text);

}  // namespace tbl
