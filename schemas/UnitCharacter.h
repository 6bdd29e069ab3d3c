// CharacterStateBase: the states a character can be put in, with a multi-line description and two
// fixed fields.
#pragma once

#include "schemas/TableSchema.h"

namespace tbl {

const TableSchema& CharacterStateBaseSchema();

}  // namespace tbl
