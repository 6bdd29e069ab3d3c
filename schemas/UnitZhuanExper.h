// ZhuanExperienceBase: a second level table with 64-bit experience values.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& ZhuanExperienceBaseSchema();

}  // namespace tbl
