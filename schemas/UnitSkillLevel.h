// SkillLevelBase: skill entries with eight unnamed values and a multi-line effect.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& SkillLevelBaseSchema();

}  // namespace tbl
