/*
 * Checks one field against its rule, a step per flag of ValueCheck: required first, returning at
 * once on an empty value; then range for numeric kinds; then enum lookup by binary search, so
 * enumNames must be sorted by value; then flags.
 */
#include "exchange/ValueRules.h"

#include <algorithm>

#include "exchange/FieldNumbers.h"
#include "schemas/FieldKinds.h"
#include "tablefile/LittleEndian.h"

namespace tbl {

ValueCheck CheckValue(const FieldSpec& field, const FieldRule& rule, const uint8_t* record) {
  ValueCheck out;
  const bool integer = IsIntegerKind(field.kind);
  const bool numeric = integer || IsFloatKind(field.kind);
  if (rule.required) {
    // A text field counts as empty when its first byte is 0.
    out.empty = numeric ? NumberOf(field, record) == 0 : record[field.offset] == 0;
    if (out.empty) return out;
  }
  if (numeric && (rule.min || rule.max)) {
    const long double v = NumberOf(field, record);
    out.outOfRange = (rule.min && v < *rule.min) || (rule.max && v > *rule.max);
  }
  if (integer && !rule.enumNames.empty()) {
    const int64_t v = IntegerOf(field, record);
    auto it = std::lower_bound(rule.enumNames.begin(), rule.enumNames.end(),
                               std::pair<int64_t, std::string>{v, {}});
    if (it != rule.enumNames.end() && it->first == v) {
      out.enumName = &it->second;
    } else {
      out.notInEnum = true;
    }
  }
  if (integer && !rule.flagNames.empty()) {
    out.bits = LoadLittleEndian(record + field.offset, static_cast<int>(field.width));
    uint64_t named = 0;
    // Flags named at bits 0 and 3 give 0b1001, so a value 0b0110 has unknown flags.
    for (const auto& [bit, name] : rule.flagNames) named |= uint64_t{1} << bit;
    out.unknownFlags = (out.bits & ~named) != 0;
  }
  return out;
}

}  // namespace tbl
