// SkillBase: the skills.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& SkillBaseSchema();

}  // namespace tbl
