// SoulStoneBase: soul stones with their bonuses as short texts.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& SoulStoneBaseSchema();

}  // namespace tbl
