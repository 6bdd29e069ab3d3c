// The value rules of a field (min, max, required, enum, flags; see
// exchange/RulesFile.h) applied to the value a record holds: one rule for
// the folder check and the editor's boxes alike.
#pragma once

#include <cstdint>
#include <string>

#include "exchange/RulesFile.h"
#include "schemas/TableSchema.h"

namespace tbl {

struct ValueCheck {
  bool empty = false;                     // 0 or empty, though the rule requires a value
  bool outOfRange = false;                // below min or above max
  bool notInEnum = false;                 // none of the enum's values
  bool unknownFlags = false;              // sets bits the flags do not name
  const std::string* enumName = nullptr;  // the enum's name for the value (in `rule`)
  uint64_t bits = 0;                      // a flags field: the bits it holds
  bool broken() const { return empty || outOfRange || notInEnum || unknownFlags; }
};

// Checks `field` of `record` against `rule`. An empty required value is
// only that: nothing else is checked of it.
ValueCheck CheckValue(const FieldSpec& field, const FieldRule& rule, const uint8_t* record);

}  // namespace tbl
