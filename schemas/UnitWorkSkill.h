// WorkSkillBase: the work skills.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& WorkSkillBaseSchema();

}  // namespace tbl
