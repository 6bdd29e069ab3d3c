// HonorBase: honour levels and the experience each requires.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& HonorBaseSchema();

}  // namespace tbl
