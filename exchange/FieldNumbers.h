// The numbers that number fields hold, read straight from a record, for
// the checks and changes that compare them by value.
#pragma once

#include <cstdint>
#include <cstring>

#include "schemas/FieldKinds.h"
#include "schemas/TableSchema.h"
#include "tablefile/LittleEndian.h"

namespace tbl {

// The whole number an integer field holds (an unsigned 64-bit one as its
// bit pattern).
inline int64_t IntegerOf(const FieldSpec& field, const uint8_t* record) {
  const int width = static_cast<int>(field.width);
  const uint64_t bits = LoadLittleEndian(record + field.offset, width);
  if (!IsSignedKind(field.kind) || width == 8) return static_cast<int64_t>(bits);
  const int unused = 64 - 8 * width;
  return static_cast<int64_t>(bits << unused) >> unused;
}

// The number an integer or floating field holds.
inline long double NumberOf(const FieldSpec& field, const uint8_t* record) {
  if (field.kind == FieldKind::Float32) {
    float value;
    std::memcpy(&value, record + field.offset, sizeof value);
    return value;
  }
  if (field.kind == FieldKind::Float64) {
    double value;
    std::memcpy(&value, record + field.offset, sizeof value);
    return value;
  }
  if (!IsSignedKind(field.kind)) {
    return static_cast<long double>(
        LoadLittleEndian(record + field.offset, static_cast<int>(field.width)));
  }
  return static_cast<long double>(IntegerOf(field, record));
}

}  // namespace tbl
