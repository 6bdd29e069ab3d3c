/*
 * Builds the program's window font, a list of families led by 宋体 with CJK ones behind it, sized in
 * pixels rather than points.
 */
#include "editor/window/WindowFont.h"

#include <QStringList>

namespace tbl::gui {

QFont SongFont(int pixelSize) {
  QFont font;
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace tbl::gui
