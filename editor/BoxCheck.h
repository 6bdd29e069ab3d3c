// The check of one box's text while the user types: what add and save
// would do with it, asked before they run. It applies the very conversions
// that add and save apply (editor/FieldConversion.h), so the advice and the
// outcome never disagree; it changes nothing of what they store.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "schemas/TableSchema.h"
#include "tablefile/Status.h"

namespace tbl {

struct BoxCheck {
  enum class Verdict {
    Fine,       // stored as typed
    Defaulted,  // not a value of the field's kind: its parse default is stored
    Refused,    // add and save refuse it (a text too long or not encodable)
  };
  Verdict verdict = Verdict::Fine;
  // Defaulted and Refused: why, with what is stored instead (kBoxNotNumber,
  // kBoxOutOfRange, kBoxTooLong, kBoxNotEncodable ...); success when Fine.
  Status why;
  // Text fields: whether the text could be measured, the bytes it takes in
  // code page 936 (without the terminating zero) and the most the field
  // holds; false, 0 and 0 otherwise.
  bool measured = false;
  size_t bytes = 0;
  size_t limit = 0;
};

// Checks `text` (a box text as the session holds it: a memo's lines joined
// by "\r\n") against `field`.
BoxCheck CheckBoxText(const FieldSpec& field, std::string_view text);

// A box whose text add and save would store as the field's parse default.
struct DefaultedBox {
  size_t field = 0;  // index into schema.fields
  Status why;        // as BoxCheck::why
};

// The boxes among `boxes` (one per field of `schema`) whose text add and
// save would store as the field's parse default, for the question asked
// before they run. Empty when none.
std::vector<DefaultedBox> DefaultedBoxes(const TableSchema& schema,
                                         const std::vector<std::string>& boxes);

}  // namespace tbl
