#include "editor/TextCodec.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/TextCodecPlatform.h"
#include "editor/Utf8.h"

namespace tbl {
namespace {

constexpr char32_t kPlaceholderBase = 0xF700;  // U+F700 + byte
constexpr char32_t kPlaceholderLast = 0xF7FF;
constexpr unsigned kLeadFirst = 0x81, kLeadLast = 0xFE;
constexpr unsigned kTrailFirst = 0x40, kTrailLast = 0xFE;

bool IsTrail(unsigned b) { return b >= kTrailFirst && b <= kTrailLast && b != 0x7F; }

// Every code of code page 936 whose character goes back to exactly the same
// bytes, in both directions. Built once from the platform converter.
struct Tables {
  bool available = false;
  // Index (lead - 0x81) * 256 + trail; 0 where the code is not kept.
  std::array<char16_t, (kLeadLast - kLeadFirst + 1) * 256> doubleByte{};
  // The same characters as UTF-8, ready to copy: up to 3 bytes, then their
  // number in the last; all 0 where the code is not kept.
  std::array<std::array<char, 4>, (kLeadLast - kLeadFirst + 1) * 256> doubleUtf8{};
  // Index byte - 0x80; 0 where the byte is no character on its own.
  std::array<char16_t, 128> singleByte{};
  // Index BMP code point; the code (a byte 0x80..0xFF, or lead << 8 | trail), 0 if none.
  std::array<uint16_t, 0x10000> encode{};
};

constexpr char32_t kPrivateUseFirst = 0xE000, kPrivateUseLast = 0xF8FF;
static_assert(kPlaceholderBase >= kPrivateUseFirst && kPlaceholderLast <= kPrivateUseLast);

// Whether `c` may stand in the tables: outside ASCII (kept as itself), a
// BMP character that is no surrogate, and outside the private-use area.
// That area holds the placeholders, so a placeholder always means a byte;
// and Windows maps the user-defined areas of code page 936 (A140-A7A0,
// AAA1-AFFE, F8A1-FEFE) into it while iconv does not, so those codes are
// left undecodable on every system and the same bytes give the same text.
bool KeepableCharacter(char32_t c) {
  if (c < 0x80 || c > 0xFFFF) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c < kPrivateUseFirst || c > kPrivateUseLast;
}

// `c` (0x80..0xFFFF) as UTF-8 at `out`.
inline char* PutUtf8(char32_t c, char* out) {
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return out + 2;
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return out + 3;
}

// The codes worth asking about, a row at a time: row 0 holds each byte
// 0x80..0xFF on its own, each later row one lead byte with each trail byte.
constexpr unsigned kCodeRows = 1 + kLeadLast - kLeadFirst + 1;
std::vector<std::string> CandidateCodes(unsigned row) {
  std::vector<std::string> codes;
  if (row == 0) {
    for (unsigned b = 0x80; b <= 0xFF; ++b) codes.emplace_back(1, static_cast<char>(b));
    return codes;
  }
  const unsigned lead = kLeadFirst + row - 1;
  for (unsigned trail = kTrailFirst; trail <= kTrailLast; ++trail) {
    if (IsTrail(trail)) codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
  }
  return codes;
}

// The character of every code, where it round-trips exactly: the platform
// decodes the code to one keepable character and encodes that character
// back to the same bytes. Asks the platform about all the codes at once
// where it can, code by code where it cannot.
std::vector<std::optional<char32_t>> RoundTrips(cp936::PlatformConverter& platform,
                                                const std::vector<std::string>& codes) {
  std::vector<std::optional<char32_t>> decoded;
  if (!platform.DecodeEach(codes, &decoded)) {
    decoded.clear();
    for (const std::string& code : codes) decoded.push_back(platform.Decode(code));
  }
  std::vector<char32_t> chars;
  for (std::optional<char32_t>& c : decoded) {
    if (c && !KeepableCharacter(*c)) c.reset();
    if (c) chars.push_back(*c);
  }
  std::vector<std::optional<std::string>> encoded;
  if (!platform.EncodeEach(chars, &encoded)) {
    encoded.clear();
    for (char32_t c : chars) encoded.push_back(platform.Encode(c));
  }
  size_t next = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (!decoded[i]) continue;
    const std::optional<std::string>& back = encoded[next++];
    if (!back || *back != codes[i]) decoded[i].reset();
  }
  return decoded;
}

std::unique_ptr<Tables> BuildTables() {
  auto tables = std::make_unique<Tables>();
  cp936::PlatformConverter platform;
  tables->available = platform.available();
  if (!tables->available) return tables;
  // A row at a time, so that the platform's batches stay small.
  for (unsigned row = 0; row < kCodeRows; ++row) {
    const std::vector<std::string> codes = CandidateCodes(row);
    const std::vector<std::optional<char32_t>> chars = RoundTrips(platform, codes);
    for (size_t i = 0; i < codes.size(); ++i) {
      if (!chars[i]) continue;
      const auto c = static_cast<char16_t>(*chars[i]);
      const auto* bytes = reinterpret_cast<const unsigned char*>(codes[i].data());
      if (codes[i].size() == 1) {
        tables->singleByte[bytes[0] - 0x80] = c;
        tables->encode[c] = bytes[0];
        continue;
      }
      const size_t at = (bytes[0] - kLeadFirst) * 256 + bytes[1];
      tables->doubleByte[at] = c;
      tables->encode[c] = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
      std::array<char, 4>& utf8 = tables->doubleUtf8[at];
      utf8[3] = static_cast<char>(PutUtf8(c, utf8.data()) - utf8.data());
    }
  }
  return tables;
}

const Tables& GetTables() {
  static const std::unique_ptr<Tables> tables = BuildTables();  // thread-safe, once
  return *tables;
}

Status Unencodable(char32_t c) {
  std::string shown;
  AppendUtf8(c, &shown);
  return Status::Of(StatusCode::kNotGbk, {shown, std::to_string(static_cast<uint32_t>(c))});
}

Status Malformed(std::string_view text, size_t pos) {
  return Status::Of(StatusCode::kBadUtf8, {std::to_string(static_cast<unsigned char>(text[pos])),
                                           std::to_string(pos + 1)});
}

}  // namespace

char* DecodeGbkTo(std::string_view bytes, LineMode mode, char* out, const AsciiSet* mark,
                  bool* marked) {
  const Tables& tables = GetTables();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  bool seen = false;
  size_t i = 0;
  while (i < n) {
    const unsigned b = in[i];
    if (b < 0x80 && b != '\r' && b != '\n') {
      if (mark != nullptr && mark->has[b]) seen = true;
      *out++ = static_cast<char>(b);
      ++i;
      continue;
    }
    const unsigned next = i + 1 < n ? in[i + 1] : 0;
    if (b == '\r' || b == '\n') {
      if (mode == LineMode::MultiLine && b == '\r' && next == '\n') {
        if (mark != nullptr && (mark->has[unsigned{'\r'}] || mark->has[unsigned{'\n'}]))
          seen = true;
        *out++ = '\r';
        *out++ = '\n';
        i += 2;
      } else {
        out = PutUtf8(kPlaceholderBase + b, out);
        ++i;
      }
    } else if (b >= kLeadFirst && b <= kLeadLast && IsTrail(next) &&
               tables.doubleUtf8[(b - kLeadFirst) * 256 + next][3] != 0) {
      // All 4 bytes at once: a pair of bytes takes at most 3 of the 6 the
      // caller has room for, so the fourth lands in room still free.
      const std::array<char, 4>& utf8 = tables.doubleUtf8[(b - kLeadFirst) * 256 + next];
      std::memcpy(out, utf8.data(), 4);
      out += utf8[3];
      i += 2;
    } else if (tables.singleByte[b - 0x80] != 0) {
      out = PutUtf8(tables.singleByte[b - 0x80], out);
      ++i;
    } else {
      out = PutUtf8(kPlaceholderBase + b, out);
      ++i;
    }
  }
  if (marked != nullptr && seen) *marked = true;
  return out;
}

std::string DecodeGbk(std::string_view bytes, LineMode mode) {
  std::string out(bytes.size() * 3, '\0');
  char* end = DecodeGbkTo(bytes, mode, out.data());
  out.resize(static_cast<size_t>(end - out.data()));
  return out;
}

int FirstUndecodableGbkByte(std::string_view bytes) {
  const Tables& tables = GetTables();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const unsigned b = in[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    const unsigned next = i + 1 < n ? in[i + 1] : 0;
    if (b >= kLeadFirst && b <= kLeadLast && IsTrail(next) &&
        tables.doubleByte[(b - kLeadFirst) * 256 + next] != 0) {
      i += 2;
    } else if (tables.singleByte[b - 0x80] != 0) {
      ++i;
    } else {
      return static_cast<int>(b);
    }
  }
  return -1;
}

namespace {

// Most characters here are Chinese: three bytes with a lead byte that
// allows neither an overlong form nor a surrogate (not E0, not ED). Takes
// such a character at *pos of the `n` bytes at `in` into *c and moves past
// it; false for any other.
inline bool TakeCommonThreeBytes(const unsigned char* in, size_t n, size_t* pos, char32_t* c) {
  const size_t at = *pos;
  const unsigned first = in[at];
  if (first < 0xE1 || first > 0xEF || first == 0xED || n - at < 3 || (in[at + 1] & 0xC0) != 0x80 ||
      (in[at + 2] & 0xC0) != 0x80) {
    return false;
  }
  *c = (first & 0x0F) << 12 | (in[at + 1] & 0x3Fu) << 6 | (in[at + 2] & 0x3Fu);
  *pos = at + 3;
  return true;
}

}  // namespace

Status EncodeGbkTo(std::string_view utf8, std::string* bytes) {
  const Tables& tables = GetTables();
  // No character takes more bytes in code page 936 than in UTF-8.
  bytes->resize(utf8.size());
  char* out = bytes->data();
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  size_t pos = 0;
  while (pos < n) {
    char32_t c;
    const unsigned first = in[pos];
    if (first < 0x80) {
      *out++ = static_cast<char>(first);
      ++pos;
      continue;
    }
    if (const size_t start = pos;
        !TakeCommonThreeBytes(in, n, &pos, &c) && !NextUtf8Character(utf8, &pos, &c)) {
      return Malformed(utf8, start);
    }
    if ((c >= kPlaceholderBase + 0x80 && c <= kPlaceholderLast) || c == kPlaceholderBase + '\r' ||
        c == kPlaceholderBase + '\n') {
      *out++ = static_cast<char>(c - kPlaceholderBase);
    } else if (c <= 0xFFFF && tables.encode[c] != 0) {
      const uint16_t code = tables.encode[c];
      if (code > 0xFF) *out++ = static_cast<char>(code >> 8);
      *out++ = static_cast<char>(code & 0xFF);
    } else if (!tables.available) {
      return Status::Failure(StatusCode::kNoGbkConverter);
    } else {
      return Unencodable(c);
    }
  }
  bytes->resize(static_cast<size_t>(out - bytes->data()));
  return Status::Ok();
}

size_t EncodeGbkPlain(std::string_view utf8, char* out, size_t room) {
  constexpr size_t kNot = std::string_view::npos;
  const Tables& tables = GetTables();
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  size_t pos = 0;
  size_t put = 0;
  while (pos < n) {
    const unsigned first = in[pos];
    if (first - 1 < 0x7F) {  // ASCII, not the zero byte
      if (put == room) return kNot;
      out[put++] = static_cast<char>(first);
      ++pos;
      continue;
    }
    char32_t c;
    if (first >= 0xC2 && first <= 0xDF && n - pos >= 2 && (in[pos + 1] & 0xC0) == 0x80) {
      c = (first & 0x1F) << 6 | (in[pos + 1] & 0x3Fu);
      pos += 2;
    } else if (!TakeCommonThreeBytes(in, n, &pos, &c)) {
      return kNot;
    }
    // The table holds no placeholder: they are all in the private-use area.
    const uint16_t code = tables.encode[c];
    if (code == 0) return kNot;
    if (code > 0xFF) {
      if (room - put < 2) return kNot;
      out[put++] = static_cast<char>(code >> 8);
    } else if (put == room) {
      return kNot;
    }
    out[put++] = static_cast<char>(code & 0xFF);
  }
  return put;
}

Status EncodeGbk(std::string_view utf8, std::string* bytes) {
  std::string out;
  Status failure = EncodeGbkTo(utf8, &out);
  if (failure.ok()) *bytes = std::move(out);
  return failure;
}

}  // namespace tbl
