// Conversions between one record field and the text of its box.
//   int32 / int64: shown as plain signed decimal; stored through the number
//                  syntax, an unaccepted text storing the parse default.
//   int8, int16 and the unsigned kinds uint8 ... uint64: the same over their
//                  own bits and range (editor/NumberSyntax.h).
//   float32 / float64: shown in the shortest decimal form that reads back
//                  to the same bits ("1.5", "1e+20", "-0"), "inf" and "-inf"
//                  for the infinities, "nan" and "-nan" for the quiet NaN
//                  that arithmetic makes and "nan(0x7FC00001)" (every bit,
//                  in hexadecimal) for any other NaN, so that every value
//                  survives a save unchanged. Accepted: leading spaces, one
//                  "+" or "-", then a decimal number in the general format
//                  within the kind's range ("1.5", "-2e-3", "1E10"), "inf",
//                  "infinity" or "nan" in any case, or the "nan(0x...)" form
//                  naming a NaN of the kind. A number beyond the kind's range
//                  (or too small even for its subnormals) is not accepted.
//   bytes:         shown as two upper-case hexadecimal digits per byte;
//                  accepted: exactly two digits per byte in either case and
//                  nothing else. An unaccepted text stores all zero bytes.
//   text:          shown as the bytes up to the first zero (or the whole
//                  width if there is none, never past it), decoded from code
//                  page 936; stored as the encoded text plus one zero byte.
//                  A text that does not fit (more than width - 1 bytes) or
//                  cannot be encoded is refused, never cut.
// Both programs take these rules from here: the window's checks, add and
// save, the tool's import check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/TextCodec.h"
#include "schemas/TableSchema.h"
#include "tablefile/Status.h"

namespace tbl {

// Where a value lives in a record and what kind it is.
struct FieldPlace {
  uint32_t offset = 0;
  uint32_t width = 0;
  FieldKind kind = FieldKind::Int32;
};

// The box text of the field at `place` in `record`.
std::string DisplayField(const FieldPlace& place, const uint8_t* record, LineMode mode);

// Whether the kind at `place` accepts `text` as a value, so that storing it
// does not fall back to the parse default. Always true for text fields,
// whose limits StoreField checks.
bool AcceptsText(const FieldPlace& place, std::string_view text);

// Stores `text` into the field at `place` of `record` (which the caller has
// zeroed). For a text that the kind does not accept stores the parse default
// (`parseDefault`, or `parseDefaultReal` for the floating kinds, zeros for
// bytes) and sets *defaulted (if given). Fails without writing for a text
// that does not fit or cannot be encoded; `label` names the field in the
// reason.
Status StoreField(const FieldPlace& place, std::string_view text, int64_t parseDefault,
                  std::string_view label, uint8_t* record, bool* defaulted = nullptr,
                  double parseDefaultReal = 0);

// The box text of what `field` stores for a text its kind does not accept.
std::string ParseDefaultText(const FieldSpec& field);

// Writes a fixed field's constant into `record`.
Status StoreFixedField(const FixedField& fixed, uint8_t* record);

}  // namespace tbl
