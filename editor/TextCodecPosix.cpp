// Code page 936 through iconv ("CP936"): one character at a time, or many
// in one call with a line feed after each.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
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

// Where `separator` first stands in `text` at a multiple of its own length
// (the output's unit: 4 bytes in UTF-32, 1 in code page 936), or npos.
size_t FindUnit(std::string_view text, std::string_view separator) {
  const size_t unit = separator.size();
  if (unit == 1) return text.find(separator[0]);
  for (size_t at = 0; at + unit <= text.size(); at += unit) {
    if (std::memcmp(text.data() + at, separator.data(), unit) == 0) return at;
  }
  return std::string_view::npos;
}

// Where `separator` last stands in `text`, likewise, or npos.
size_t FindLastUnit(std::string_view text, std::string_view separator) {
  const size_t unit = separator.size();
  if (unit == 1) return text.rfind(separator[0]);
  for (size_t end = text.size() / unit * unit; end >= unit; end -= unit) {
    if (std::memcmp(text.data() + end - unit, separator.data(), unit) == 0) return end - unit;
  }
  return std::string_view::npos;
}

// Inputs laid end to end, each followed by a separator: a character that
// no input holds, which converts to a unit of its own in the output.
struct Batch {
  std::string bytes;
  std::vector<size_t> starts;  // where each input begins in `bytes`

  void Add(std::string_view input, std::string_view separator) {
    starts.push_back(bytes.size());
    bytes.append(input).append(separator);
  }
};

// Runs `cd` over all of `batch` in one go and splits the output (into
// *out) at the converted separators `separatorOut`: *pieces gets each
// input's output as ConvertAll would give it, or nothing where the input is
// rejected. A rejected input stops the conversion; its output so far is
// dropped and the conversion goes on after its separator, which is the same
// as starting afresh since no state carries over. False when the result
// cannot be trusted to be what one conversion per input gives (an inexact
// conversion somewhere, or pieces that do not add up), and the caller
// converts one by one.
bool ConvertEach(iconv_t cd, Batch& batch, std::string_view separatorOut, std::string* out,
                 std::vector<std::optional<std::string_view>>* pieces) {
  std::string& in = batch.bytes;
  const std::vector<size_t>& starts = batch.starts;
  // No character here takes more than 4 bytes, nor any byte less than one.
  out->assign(in.size() * 4, '\0');
  std::vector<bool> rejected(starts.size(), false);
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = out->data();
  size_t outLeft = out->size();
  while (inLeft > 0) {
    const size_t irreversible = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (irreversible == static_cast<size_t>(-1)) {
      if (errno != EILSEQ && errno != EINVAL) return false;
      // The input that holds the rejected byte, and its output so far.
      const size_t at = static_cast<size_t>(inPtr - in.data());
      const size_t k =
          static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) -
          1;
      rejected[k] = true;
      const std::string_view written(out->data(), static_cast<size_t>(outPtr - out->data()));
      const size_t last = FindLastUnit(written, separatorOut);
      const size_t keep = last == std::string_view::npos ? 0 : last + separatorOut.size();
      outLeft += written.size() - keep;
      outPtr = out->data() + keep;
      const size_t resume = k + 1 < starts.size() ? starts[k + 1] : in.size();
      inPtr = in.data() + resume;
      inLeft = in.size() - resume;
    } else if (irreversible != 0) {
      return false;
    }
  }
  pieces->assign(starts.size(), std::nullopt);
  std::string_view rest(out->data(), static_cast<size_t>(outPtr - out->data()));
  for (size_t i = 0; i < starts.size(); ++i) {
    if (rejected[i]) continue;
    const size_t end = FindUnit(rest, separatorOut);
    if (end == std::string_view::npos) return false;
    (*pieces)[i] = rest.substr(0, end);
    rest.remove_prefix(end + separatorOut.size());
  }
  return rest.empty();
}

// The character of one UTF-32LE unit.
char32_t FromUtf32(std::string_view unit) {
  const auto* b = reinterpret_cast<const unsigned char*>(unit.data());
  return static_cast<char32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t{b[3]} << 24));
}

// `c` as one UTF-32LE unit.
std::array<char, 4> ToUtf32(char32_t c) {
  return {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
          static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
}

// The separator in either encoding: a line feed.
constexpr char kLineFeedUtf32[4] = {'\n', 0, 0, 0};
constexpr std::string_view kSeparatorUtf32(kLineFeedUtf32, 4);
constexpr std::string_view kSeparatorCp936("\n", 1);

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
  return FromUtf32(*out);
}

std::optional<std::string> PlatformConverter::Encode(char32_t c) {
  if (!available()) return std::nullopt;
  const std::array<char, 4> in = ToUtf32(c);
  std::optional<std::string> out =
      ConvertAll(handles_->fromUnicode, std::string_view(in.data(), 4));
  if (!out || out->empty()) return std::nullopt;
  return out;
}

bool PlatformConverter::DecodeEach(const std::vector<std::string>& codes,
                                   std::vector<std::optional<char32_t>>* chars) {
  if (!available()) return false;
  Batch batch;
  batch.starts.reserve(codes.size());
  for (const std::string& code : codes) batch.Add(code, kSeparatorCp936);
  std::string out;
  std::vector<std::optional<std::string_view>> pieces;
  if (!ConvertEach(handles_->toUnicode, batch, kSeparatorUtf32, &out, &pieces)) return false;
  chars->assign(codes.size(), std::nullopt);
  for (size_t i = 0; i < codes.size(); ++i) {
    // As Decode: at most 8 bytes in, exactly one character out.
    if (!pieces[i] || pieces[i]->size() != 4 || codes[i].size() > 8) continue;
    (*chars)[i] = FromUtf32(*pieces[i]);
  }
  return true;
}

bool PlatformConverter::EncodeEach(const std::vector<char32_t>& chars,
                                   std::vector<std::optional<std::string>>* codes) {
  if (!available()) return false;
  Batch batch;
  batch.starts.reserve(chars.size());
  for (char32_t c : chars) {
    const std::array<char, 4> unit = ToUtf32(c);
    batch.Add(std::string_view(unit.data(), 4), kSeparatorUtf32);
  }
  std::string out;
  std::vector<std::optional<std::string_view>> pieces;
  if (!ConvertEach(handles_->fromUnicode, batch, kSeparatorCp936, &out, &pieces)) return false;
  codes->assign(chars.size(), std::nullopt);
  for (size_t i = 0; i < chars.size(); ++i) {
    // As Encode: one to 16 bytes.
    if (pieces[i] && !pieces[i]->empty() && pieces[i]->size() <= 16) (*codes)[i] = *pieces[i];
  }
  return true;
}

}  // namespace tbl::cp936
