// The font every window of the program uses: "宋体" at a given pixel size.
// Where that family is not installed, the listed CJK families stand in, and
// Qt's own font fallback covers any other missing glyph.
#pragma once

#include <QFont>

namespace tbl::gui {

QFont SongFont(int pixelSize);

}  // namespace tbl::gui
