// ExperienceBase: character levels with the 64-bit experience each requires.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& ExperienceBaseSchema();

}  // namespace tbl
