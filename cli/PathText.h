// Paths on tbltool's command line are UTF-8 on every system. These turn
// them into std::filesystem paths and back without passing through the
// system's narrow encoding, which on Windows is the ANSI code page.
#pragma once

#include <filesystem>
#include <string>

namespace tbl::cli {

inline std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace tbl::cli
