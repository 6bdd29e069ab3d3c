// What each field kind is: its name in layout files and tbltool's output,
// the bytes it takes and how its numbers are read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "schemas/TableSchema.h"

namespace tbl {

// "int32", "uint8", "float64", "text", "bytes", ...
const char* KindName(FieldKind kind);

// The kind named `name` exactly as KindName gives it; nullopt for any other.
std::optional<FieldKind> KindFromName(std::string_view name);

// The width a kind must have in bytes; 0 for text and bytes, which take any
// width from 1 byte.
uint32_t KindWidth(FieldKind kind);

bool IsIntegerKind(FieldKind kind);
bool IsSignedKind(FieldKind kind);  // the signed integer kinds
bool IsFloatKind(FieldKind kind);

}  // namespace tbl
