// Conversions between one record field and the text of its box.
//   int32 / int64: shown as plain signed decimal; stored through the number
//                  syntax, an unaccepted text storing the parse default.
//   text:          shown as the bytes up to the first zero (or the whole
//                  width if there is none, never past it), decoded from code
//                  page 936; stored as the encoded text plus one zero byte.
//                  A text that does not fit (more than width - 1 bytes) or
//                  cannot be encoded is refused, never cut.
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

// Stores `text` into the field at `place` of `record` (which the caller has
// zeroed). For a number that the syntax does not accept stores
// `parseDefault` and sets *defaulted (if given). Fails without writing for a
// text that does not fit or cannot be encoded; `label` names the field in
// the reason.
Status StoreField(const FieldPlace& place, std::string_view text, int64_t parseDefault,
                  std::string_view label, uint8_t* record, bool* defaulted = nullptr);

// Writes a fixed field's constant into `record`.
Status StoreFixedField(const FixedField& fixed, uint8_t* record);

}  // namespace tbl
