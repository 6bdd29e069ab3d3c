/*
 * Implements with std::filesystem the portable part of replacing a file whole: finding the file a
 * symbolic link leads to, creating a randomly named temporary beside it, and sweeping away
 * temporaries left behind by writers that died. A writer marks its temporary in use by locking
 * kInUseByte exclusively for as long as the file stays open. RemoveStaleTemporaries probes that
 * same byte and deletes only files where the probe gets the lock. Paths go in and out as UTF-8
 * strings.
 */
#include "tablefile/FileReplace.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

namespace tbl {
namespace {

// Going through std::u8string makes std::filesystem read the bytes as UTF-8 on every platform, not
// in the local code page.
std::filesystem::path FromUtf8(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string ToUtf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The byte of a temporary file that its writer holds while using it.
constexpr uint64_t kInUseByte = uint64_t{1} << 62;

// The name of every temporary file of `path` begins with this.
std::string TemporaryPrefix(const std::filesystem::path& path) {
  return "." + ToUtf8(path.filename()) + ".tbltmp-";
}

}  // namespace

Status ReplacementTarget(const std::string& path, std::string* target) {
  *target = path;
  std::error_code error;
  std::filesystem::path native = FromUtf8(path);
  // symlink_status does not follow the link; when it fails because nothing is at `path`, the
  // status is no symlink, so the call succeeds with `path` itself as the target.
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(native, error))) {
    return Status::Ok();
  }
  std::filesystem::path resolved = std::filesystem::canonical(native, error);
  if (error) return Status::Error("链接“" + path + "”指向的文件不存在");
  *target = ToUtf8(resolved);
  return Status::Ok();
}

Status CreateFileBeside(const std::string& path, std::string* temporary,
                        std::unique_ptr<RawFile>* file) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  const std::filesystem::path native = FromUtf8(path);
  const std::string prefix = TemporaryPrefix(native);
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint64_t value = (static_cast<uint64_t>(random()) << 32) ^ random();
    std::string digits(16, '0');
    // Digit i takes bits 63-4i down to 60-4i, so the digits read most significant first: a value
    // starting 0xA3 gives a name whose digits start "a3".
    for (int i = 0; i < 16; ++i) digits[i] = kHex[(value >> (60 - 4 * i)) & 0xF];
    *temporary = ToUtf8(native.parent_path() / FromUtf8(prefix + digits));
    bool exists = true;
    if (Status checked = PathExists(*temporary, &exists); !checked.ok()) return checked;
    if (exists) continue;
    if (Status created = CreateNewRawFile(*temporary, file); !created.ok()) return created;
    bool taken = false;
    Status locked = (*file)->TryLockByte(kInUseByte, true, &taken);
    if (!locked.ok()) {
      (*file)->Close();
      file->reset();
      RemoveFile(*temporary);
      return locked;
    }
    return Status::Ok();
  }
  return Status::Error("找不到未被占用的临时文件名");
}

int RemoveStaleTemporaries(const std::string& path) {
  const std::filesystem::path native = FromUtf8(path);
  const std::string prefix = TemporaryPrefix(native);
  std::filesystem::path folder = native.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  std::vector<std::string> stale;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = ToUtf8(it->path().filename());
    // Only names of exactly the prefix plus 16 characters count: for "data.tbl" the prefix
    // ".data.tbl.tbltmp-" has 17 characters, so only 33-character names are probed.
    if (name.size() != prefix.size() + 16 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string candidate = ToUtf8(it->path());
    std::unique_ptr<RawFile> file;
    if (!OpenRawFile(candidate, Access::ReadOnly, &file).ok()) continue;
    // A writer using it holds the in-use byte exclusively.
    bool free = false;
    Status probed = file->TryLockByte(kInUseByte, false, &free);
    file->Close();
    if (probed.ok() && free) stale.push_back(candidate);
  }
  // Removal waits until the listing is done, so the folder is not changed under the iterator.
  int removed = 0;
  for (const std::string& candidate : stale) {
    if (RemoveFile(candidate).ok()) ++removed;
  }
  return removed;
}

}  // namespace tbl
