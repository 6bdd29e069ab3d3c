// The number syntax of int32 and int64 boxes: never crashes; a decimal text
// it accepts as 32-bit it accepts as 64-bit with the same value (hexadecimal
// gives a bit pattern of the field's width, so not there); the decimal text
// of an accepted value is accepted again with that value.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/NumberSyntax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<int32_t> narrow = tbl::ParseInt32(text);
  std::optional<int64_t> wide = tbl::ParseInt64(text);
  const bool hex = text.find_first_of("$xX") != std::string_view::npos;
  if (narrow && !hex && (!wide || *wide != *narrow)) std::abort();
  if (wide) {
    std::optional<int64_t> again = tbl::ParseInt64(std::to_string(*wide));
    if (!again || *again != *wide) std::abort();
  }
  return 0;
}
