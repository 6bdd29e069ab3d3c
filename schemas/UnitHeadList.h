// HeadListBase: portraits with their sex, portrait number and cost.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& HeadListBaseSchema();

}  // namespace tbl
