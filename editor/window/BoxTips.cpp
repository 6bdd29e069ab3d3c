/*
 * Turns a box's check into what the user sees: the field's own tooltip plus at most one note, and
 * a background tint chosen by the verdict.
 */
#include "editor/window/BoxTips.h"

#include <QColor>
#include <QPalette>
#include <QStringList>
#include <QWidget>

#include "editor/window/FieldFacts.h"
#include "editor/window/MessageSink.h"

namespace tbl::gui {

QString BoxToolTip(const FieldSpec& field, const BoxCheck& check) {
  QStringList lines;
  lines << FieldToolTip(field);
  // A failure reason wins over the byte count; a fine text that was not measured adds no line.
  if (!check.why.ok()) {
    lines << FailureText(check.why);
  } else if (check.measured) {
    lines << QStringLiteral("已用 %1 / %2 字节").arg(check.bytes).arg(check.limit);
  }
  return lines.join(QLatin1Char('\n'));
}

QColor BoxTint(BoxCheck::Verdict verdict) {
  switch (verdict) {
    case BoxCheck::Verdict::Fine:
      break;
    case BoxCheck::Verdict::Defaulted:
      return QColor(0xFF, 0xF0, 0xB0);
    case BoxCheck::Verdict::Refused:
      return QColor(0xFF, 0xC8, 0xC8);
  }
  // Fine falls through to an invalid colour, which ShowBoxCheck leaves unset.
  return QColor();
}

void ShowBoxCheck(QWidget* box, const FieldSpec& field, const BoxCheck& check) {
  // Only the background is set: every other colour stays the window's.
  QPalette palette;
  const QColor tint = BoxTint(check.verdict);
  if (tint.isValid()) palette.setColor(QPalette::Base, tint);
  // A fresh palette each time, so a Fine verdict drops an earlier tint instead of keeping it.
  box->setPalette(palette);
  box->setToolTip(BoxToolTip(field, check));
}

}  // namespace tbl::gui
