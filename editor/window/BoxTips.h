// How a box shows the check of its text (editor/BoxCheck.h) while the user
// types: a tint and a tooltip. The tint is advice only; add and save keep
// their own rules.
#pragma once

#include <QColor>
#include <QString>

#include "editor/BoxCheck.h"
#include "schemas/TableSchema.h"

class QWidget;

namespace tbl::gui {

// The tooltip of `field`'s box: one line per thing worth knowing about the
// field and its text: its place and kind first, the check's note last.
QString BoxToolTip(const FieldSpec& field, const BoxCheck& check);

// The background of a box whose text has that verdict: light yellow when the
// parse default will be stored, light red when add and save refuse the text,
// invalid (the style's own) when the text is fine.
QColor BoxTint(BoxCheck::Verdict verdict);

// Tints `box` and sets its tooltip after the check of its text.
void ShowBoxCheck(QWidget* box, const FieldSpec& field, const BoxCheck& check);

}  // namespace tbl::gui
