// ObjectUp: an ID and a 32-bit value captioned as a name.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& ObjectUpSchema();

}  // namespace tbl
