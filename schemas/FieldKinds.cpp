/*
 * Answers questions about field kinds from a single table of kind, name and width, searched
 * linearly. Name and width lookups fall back to "?" and 0 for a kind missing from the table, while
 * the signed and floating tests decide by the kind alone.
 */
#include "schemas/FieldKinds.h"

#include <array>
#include <utility>

namespace tbl {
namespace {

struct KindInfo {
  FieldKind kind;
  const char* name;
  uint32_t width;
};

// Width 0 marks the variable-width kinds; because each name is unique, the order of entries has no
// effect on lookups.
constexpr std::array<KindInfo, 12> kKinds = {{
    {FieldKind::Int32, "int32", 4},
    {FieldKind::Int64, "int64", 8},
    {FieldKind::Text, "text", 0},
    {FieldKind::Int8, "int8", 1},
    {FieldKind::UInt8, "uint8", 1},
    {FieldKind::Int16, "int16", 2},
    {FieldKind::UInt16, "uint16", 2},
    {FieldKind::UInt32, "uint32", 4},
    {FieldKind::UInt64, "uint64", 8},
    {FieldKind::Float32, "float32", 4},
    {FieldKind::Float64, "float64", 8},
    {FieldKind::Bytes, "bytes", 0},
}};

const KindInfo* Info(FieldKind kind) {
  for (const KindInfo& info : kKinds) {
    if (info.kind == kind) return &info;
  }
  return nullptr;
}

}  // namespace

const char* KindName(FieldKind kind) {
  const KindInfo* info = Info(kind);
  return info ? info->name : "?";
}

std::optional<FieldKind> KindFromName(std::string_view name) {
  for (const KindInfo& info : kKinds) {
    if (name == info.name) return info.kind;
  }
  return std::nullopt;
}

uint32_t KindWidth(FieldKind kind) {
  const KindInfo* info = Info(kind);
  return info ? info->width : 0;
}

// Every kind that is not text, bytes or floating counts as integer, so a kind added later is
// treated as integer unless it is excluded here.
bool IsIntegerKind(FieldKind kind) {
  return kind != FieldKind::Text && kind != FieldKind::Bytes && !IsFloatKind(kind);
}

// Only the four Int kinds are signed; the unsigned ones fall to default.
bool IsSignedKind(FieldKind kind) {
  switch (kind) {
    case FieldKind::Int8:
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
      return true;
    default:
      return false;
  }
}

bool IsFloatKind(FieldKind kind) {
  return kind == FieldKind::Float32 || kind == FieldKind::Float64;
}

}  // namespace tbl
