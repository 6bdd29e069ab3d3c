// Small helps of the editor window that go beside its editing: each field's
// facts as the tooltip of its label and box, and the selected record copied
// to the clipboard.
#pragma once

#include <QString>
#include <cstdint>

#include "editor/EditSession.h"
#include "schemas/TableSchema.h"

class QWidget;

namespace tbl::gui {

// "偏移 36，4 字节，int32"; a text adds how many bytes its text may take
// ("偏移 4，32 字节，text，最多 31 字节").
QString FieldToolTip(const FieldSpec& field);

// Gives every label and box of `schema` under `window` its field's tooltip.
void SetFieldToolTips(const TableSchema& schema, QWidget* window);

// Puts record `record` of `session` on the clipboard as two tab-separated
// lines, labels then values.
Status CopyRecordToClipboard(const EditSession& session, int64_t record);

}  // namespace tbl::gui
