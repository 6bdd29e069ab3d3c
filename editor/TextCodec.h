// Code page 936 (GBK) text, the encoding of every text field in a table
// file, converted to and from UTF-8 for the boxes. The conversion itself is
// the platform's (iconv "CP936" on POSIX, the Win32 code-page calls on
// Windows); this module only makes it lossless for what tables really hold.
//
// Placeholders: a byte that does not start a valid character is shown as
// the private-use code point U+F700 + byte, and encodes back to that byte.
// The user-defined areas of code page 936 (private-use characters on some
// systems, nothing on others) are undecodable bytes too, on every system.
// In a single-line box CR (0x0D) and LF (0x0A) are placeholders too
// (U+F70D, U+F70A), since an edit box has no lines. In a multi-line memo a
// CR LF pair is a line break ("\r\n") and a lone CR or LF is a placeholder.
#pragma once

#include <string>
#include <string_view>

#include "tablefile/Status.h"

namespace tbl {

enum class LineMode { SingleLine, MultiLine };

// Decodes code page 936 bytes to UTF-8 as described above. Never fails;
// Encode(Decode(b)) == b for every byte string b without a zero byte.
std::string DecodeGbk(std::string_view bytes, LineMode mode);

// The ASCII bytes a caller wants to hear of when DecodeGbkTo writes them
// (those that need quoting or escaping in the caller's format).
struct AsciiSet {
  bool has[128] = {};
};

// Decodes as DecodeGbk does, straight into `out`, which must have room for
// 3 * bytes.size() bytes; returns the end of what was written. When `mark`
// is given, *marked becomes true if an ASCII byte of `mark` was written
// (never for the bytes inside a multi-byte character).
char* DecodeGbkTo(std::string_view bytes, LineMode mode, char* out, const AsciiSet* mark = nullptr,
                  bool* marked = nullptr);

// The first byte that DecodeGbk shows as a placeholder because it starts no
// character, or -1. CR and LF are not counted: they are characters.
int FirstUndecodableGbkByte(std::string_view bytes);

// Encodes UTF-8 text to code page 936, placeholders back to their bytes.
// Fails, naming the first offending character, on a character that code
// page 936 cannot encode or on malformed UTF-8; nothing is replaced by "?".
Status EncodeGbk(std::string_view utf8, std::string* bytes);

// As EncodeGbk, for a caller that encodes many texts: *bytes is emptied and
// its room reused, and holds part of the text on failure.
Status EncodeGbkTo(std::string_view utf8, std::string* bytes);

// Encodes the usual text straight into `out`: ASCII without a zero byte,
// and the characters that code page 936 holds of two UTF-8 bytes, or of
// three with a lead byte from E1 to EF other than ED (Chinese among them).
// Returns the number of bytes written, at most `room`: the bytes EncodeGbk
// gives. Returns npos for any other text (placeholders included) and for
// one that needs more than `room` bytes, having written part of it at
// `out` perhaps; EncodeGbkTo then decides.
size_t EncodeGbkPlain(std::string_view utf8, char* out, size_t room);

}  // namespace tbl
