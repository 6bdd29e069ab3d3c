// Table files dropped on the launcher: which of the dragged things is a
// table file, and which table a dropped file's name belongs to.
#pragma once

#include <QString>
#include <optional>

#include "schemas/TableSchema.h"

class QMimeData;

namespace tbl::gui {

// The first local file among `data`'s URLs whose name ends in ".tbl" (any
// case); nullopt when there is none, and the drop is not taken.
std::optional<QString> DroppedTableFile(const QMimeData* data);

// The table of a dropped file, by its file name in any case, as the
// command line finds it; nullptr for a name no table has.
const TableSchema* TableOfDroppedFile(const QString& path);

// The message for a dropped file whose name is no table's: the names that
// are known.
QString KnownFileNames();

}  // namespace tbl::gui
