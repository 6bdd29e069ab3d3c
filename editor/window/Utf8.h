// Core texts are UTF-8 std::string / string_view; the widgets take QString.
#pragma once

#include <QString>
#include <string_view>

namespace tbl::gui {

inline QString Qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tbl::gui
