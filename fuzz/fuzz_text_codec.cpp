// Code page 936: decoding never fails, and encoding the decoded text gives
// the bytes back whenever they hold no zero byte; encoding arbitrary UTF-8
// either fails or decodes back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (tbl::LineMode mode : {tbl::LineMode::SingleLine, tbl::LineMode::MultiLine}) {
    std::string text = tbl::DecodeGbk(bytes, mode);
    std::string back;
    if (bytes.find('\0') == std::string_view::npos) {
      if (!tbl::EncodeGbk(text, &back).ok() || back != bytes) std::abort();
    }
  }
  std::string encoded;
  if (tbl::EncodeGbk(bytes, &encoded).ok() && encoded.find('\0') == std::string::npos) {
    std::string twice;
    if (!tbl::EncodeGbk(tbl::DecodeGbk(encoded, tbl::LineMode::MultiLine), &twice).ok() ||
        twice != encoded) {
      std::abort();
    }
  }
  return 0;
}
