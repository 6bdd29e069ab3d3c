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

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tbl {

// The integer syntax above for one size and signedness, worked out once:
// for reading many texts into fields of one kind.
class IntegerSyntax {
 public:
  // `bits` is 8, 16, 32 or 64.
  IntegerSyntax(int bits, bool isSigned);

  // The bit pattern of `text`, as ParseIntegerBits gives it.
  std::optional<uint64_t> Parse(std::string_view text) const;

  // Reads the usual text alone, "-?[0-9]+" with at most 18 digits, in one
  // go: true with *pattern set when `text` is of that form and within range.
  // False for any other text, which Parse then decides.
  bool ParsePlain(std::string_view text, uint64_t* pattern) const {
    bool minus = false;
    uint64_t magnitude = 0;
    const size_t taken = ReadPlain(text.data(), text.size(), &minus, &magnitude);
    return taken != 0 && taken == text.size() && Within(minus, magnitude, pattern);
  }

  // For a reader that takes the usual text where it lies: reads "-?[0-9]+"
  // from the start of the `n` bytes at `at` as far as it goes, up to 18
  // digits, into *minus and *magnitude, and returns how many bytes it took;
  // 0 when no digit follows the sign. The byte after them may be anything,
  // another digit too: ParsePlain takes the text only if it ends there.
  static size_t ReadPlain(const char* at, size_t n, bool* minus, uint64_t* magnitude) {
    *minus = n > 0 && at[0] == '-';
    const size_t first = *minus ? 1 : 0;
    const size_t most = n - first > kSafeDigits ? first + kSafeDigits : n;
    uint64_t value = 0;
    size_t k = first;
    for (unsigned digit;
         k < most && (digit = static_cast<unsigned char>(at[k]) - unsigned{'0'}) < 10; ++k) {
      value = value * 10 + digit;
    }
    *magnitude = value;
    return k == first ? 0 : k;
  }

  // The number that ReadPlain read, as ParsePlain takes it: true with
  // *pattern set when within range.
  bool Within(bool minus, uint64_t magnitude, uint64_t* pattern) const {
    if (magnitude > limit_[minus]) return false;
    *pattern = (minus ? 0 - magnitude : magnitude) & mask_;
    return true;
  }

 private:
  // Decimal digits that no 64-bit magnitude can overflow.
  static constexpr size_t kSafeDigits = 18;

  int bits_;
  uint64_t mask_;      // the low `bits` bits
  uint64_t limit_[2];  // the largest decimal magnitude: [0] without a "-", [1] with one
};

std::optional<int32_t> ParseInt32(std::string_view text);
// The bit pattern in the low `bits` bits (8, 16, 32 or 64) of an integer
// of that size, signed or not; nullopt when the text is not accepted.
std::optional<uint64_t> ParseIntegerBits(std::string_view text, int bits, bool isSigned);
std::optional<int64_t> ParseInt64(std::string_view text);

}  // namespace tbl
