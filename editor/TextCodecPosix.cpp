// Code page 936 through iconv ("CP936"), one character at a time.
#include <iconv.h>

#include <cstdint>
#include <cstring>

#include "editor/TextCodecPlatform.h"

namespace tbl::cp936 {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Runs `cd` over the whole of `in`; returns the output, or nothing when the
// input is rejected, incomplete, or converted only approximately. Both
// encodings used here (code page 936 and UTF-32LE) keep no state from one
// character to the next, so a conversion needs neither a reset before nor
// a closing sequence after: a failed one leaves nothing behind.
std::optional<std::string> ConvertAll(iconv_t cd, std::string_view in) {
  char input[8];
  if (in.size() > sizeof input) return std::nullopt;
  std::memcpy(input, in.data(), in.size());
  char out[16];
  char* inPtr = input;
  size_t inLeft = in.size();
  char* outPtr = out;
  size_t outLeft = sizeof out;
  size_t irreversible = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  if (irreversible != 0 || inLeft != 0) return std::nullopt;
  return std::string(out, static_cast<size_t>(outPtr - out));
}

}  // namespace

struct PlatformConverter::Handles {
  iconv_t toUnicode = kNoConverter;
  iconv_t fromUnicode = kNoConverter;
};

PlatformConverter::PlatformConverter() : handles_(std::make_unique<Handles>()) {
  handles_->toUnicode = iconv_open("UTF-32LE", "CP936");
  handles_->fromUnicode = iconv_open("CP936", "UTF-32LE");
}

PlatformConverter::~PlatformConverter() {
  if (handles_->toUnicode != kNoConverter) iconv_close(handles_->toUnicode);
  if (handles_->fromUnicode != kNoConverter) iconv_close(handles_->fromUnicode);
}

bool PlatformConverter::available() const {
  return handles_->toUnicode != kNoConverter && handles_->fromUnicode != kNoConverter;
}

std::optional<char32_t> PlatformConverter::Decode(std::string_view code) {
  if (!available()) return std::nullopt;
  std::optional<std::string> out = ConvertAll(handles_->toUnicode, code);
  if (!out || out->size() != 4) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(out->data());
  return static_cast<char32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t{b[3]} << 24));
}

std::optional<std::string> PlatformConverter::Encode(char32_t c) {
  if (!available()) return std::nullopt;
  const char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                      static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
  std::optional<std::string> out = ConvertAll(handles_->fromUnicode, std::string_view(in, 4));
  if (!out || out->empty()) return std::nullopt;
  return out;
}

}  // namespace tbl::cp936
