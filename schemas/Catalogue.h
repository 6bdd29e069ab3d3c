// The 26 tables the editor knows, in the order of the main window's buttons
// (Button1 ... Button26, alphabetical by file name).
#pragma once

#include <string_view>
#include <vector>

#include "schemas/TableSchema.h"

namespace tbl {

const std::vector<const TableSchema*>& Catalogue();

// The table whose name ("NpcBase") or file name ("npcbase.tbl") matches,
// ignoring ASCII case; nullptr if none.
const TableSchema* FindTable(std::string_view nameOrFileName);

}  // namespace tbl
