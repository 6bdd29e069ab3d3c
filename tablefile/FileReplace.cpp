#include "tablefile/FileReplace.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <system_error>

namespace tbl {
namespace {

std::filesystem::path FromUtf8(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string ToUtf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

Status ReplacementTarget(const std::string& path, std::string* target) {
  *target = path;
  std::error_code error;
  std::filesystem::path native = FromUtf8(path);
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(native, error))) {
    return Status::Ok();
  }
  std::filesystem::path resolved = std::filesystem::canonical(native, error);
  if (error) return Status::Error("链接“" + path + "”指向的文件不存在");
  *target = ToUtf8(resolved);
  return Status::Ok();
}

Status CreateFileBeside(const std::string& path, const std::string& suffix, std::string* temporary,
                        std::unique_ptr<RawFile>* file) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint64_t value = (static_cast<uint64_t>(random()) << 32) ^ random();
    std::string digits(16, '0');
    for (int i = 0; i < 16; ++i) digits[i] = kHex[(value >> (60 - 4 * i)) & 0xF];
    *temporary = path + "." + digits + suffix;
    bool exists = true;
    if (Status checked = PathExists(*temporary, &exists); !checked.ok()) return checked;
    if (!exists) return CreateNewRawFile(*temporary, file);
  }
  return Status::Error("找不到未被占用的临时文件名");
}

}  // namespace tbl
