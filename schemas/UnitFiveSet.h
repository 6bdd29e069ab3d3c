// FiveSetBase: five damage bonuses under an ID; the list shows the first in place of a name.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& FiveSetBaseSchema();

}  // namespace tbl
