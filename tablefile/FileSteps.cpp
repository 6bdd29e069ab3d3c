/*
 * Builds on Env the steps of writing a file whole and renaming it over its target.
 * CreateFileBeside makes a randomly named temporary and locks kInUseByte in it. PutInPlace flushes
 * the temporary, renames it over the target and only then closes or unlocks it.
 * RemoveStaleTemporaries deletes temporaries whose byte no writer holds. Creation and sweep must
 * agree on the name prefix and the lock byte: the sweep finds temporaries only by that prefix and
 * length and tells live ones by that byte. It also reads a whole file and splits a path into
 * folder, file name and extension, counting backslashes and drive letters only on Windows.
 */
#include "tablefile/FileSteps.h"

#include <random>
#include <vector>

namespace tbl {

namespace {

// The byte of a temporary file that its writer holds while using it.
constexpr uint64_t kInUseByte = uint64_t{1} << 62;

// The name of every temporary file of `path` begins with this.
std::string TemporaryPrefix(const std::string& path) { return "." + FileNameOf(path) + ".tbltmp-"; }

// Joins a name onto the folder of `path`: "a/b.csv" gives "a/" + name, a bare file name gives the
// name alone, and a folder already ending in a separator such as "/" gets none added.
std::string InFolderOf(const std::string& path, const std::string& name) {
  std::string folder = FolderOfPath(path);
  if (folder.empty()) return name;
  if (folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

}  // namespace

Status CreateFileBeside(Env* env, const std::string& path, std::string* temporary,
                        std::unique_ptr<RawFile>* file) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  const std::string prefix = TemporaryPrefix(path);
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint64_t value = (static_cast<uint64_t>(random()) << 32) ^ random();
    std::string digits(16, '0');
    for (int i = 0; i < 16; ++i) digits[i] = kHex[(value >> (60 - 4 * i)) & 0xF];
    std::string name = InFolderOf(path, prefix + digits);
    PathKind kind = PathKind::kOther;
    if (Status checked = env->KindOf(name, &kind); !checked.ok()) return checked;
    // Anything at the name, even a folder or a link, counts as taken, and another name is drawn.
    if (kind != PathKind::kMissing) continue;
    std::unique_ptr<RawFile> created;
    if (Status made = env->CreateNewFile(name, &created); !made.ok()) {
      return made.In(StatusStep::kCreateFile, name);
    }
    bool taken = false;
    if (Status locked = created->TryLockByte(kInUseByte, true, &taken); !locked.ok()) {
      created->Close();
      env->RemoveFile(name);
      return locked;
    }
    *file = std::move(created);
    *temporary = name;
    return Status::Ok();
  }
  return Status::Failure(StatusCode::kNoTemporaryName);
}

int RemoveStaleTemporaries(Env* env, const std::string& path) {
  const std::string prefix = TemporaryPrefix(path);
  std::vector<std::string> names;
  if (!env->ListFolder(FolderOfPath(path), &names).ok()) return 0;
  std::vector<std::string> stale;
  for (const std::string& name : names) {
    if (name.size() != prefix.size() + 16 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string candidate = InFolderOf(path, name);
    std::unique_ptr<RawFile> file;
    if (!env->OpenFile(candidate, Access::ReadOnly, &file).ok()) continue;
    // A writer using it holds the in-use byte exclusively.
    bool free = false;
    Status probed = file->TryLockByte(kInUseByte, false, &free);
    file->Close();
    if (probed.ok() && free) stale.push_back(candidate);
  }
  int removed = 0;
  for (const std::string& candidate : stale) {
    if (env->RemoveFile(candidate).ok()) ++removed;
  }
  return removed;
}

Status PutInPlace(Env* env, std::unique_ptr<RawFile> file, const std::string& temporary,
                  const std::string& target, std::unique_ptr<RawFile> heldTarget, Status* warning,
                  std::unique_ptr<RawFile>* kept) {
  // Flushed before the rename, so the target name never points at content that is not yet on disk.
  Status result = file->Sync();
  if (result.ok()) result = env->RenameOver(temporary, target, std::move(heldTarget));
  if (!result.ok()) {
    file->Close();
    if (heldTarget) heldTarget->Close();
    env->RemoveFile(temporary);  // best effort: the failure above is what counts
    return result;
  }
  // Closed (or unmarked) only now: it stays marked in use until it has its
  // final name.
  Status closed;
  if (kept) {
    closed = file->UnlockByte(kInUseByte);
    *kept = std::move(file);
  } else {
    closed = file->Close();
  }
  // Replaced: what follows can only be warned about.
  Status later = env->SyncFolder(target);
  // A failed folder flush outranks a failed close in the warning; when both succeed, *warning is
  // Ok.
  if (later.ok()) later = closed;
  if (warning) *warning = later;
  return Status::Ok();
}

Status ReadWholeFile(Env* env, const std::string& path, std::string* bytes) {
  std::unique_ptr<RawFile> file;
  if (Status opened = env->OpenFile(path, Access::ReadOnly, &file); !opened.ok()) return opened;
  uint64_t size = 0;
  Status result = file->Size(&size);
  std::string text;
  if (result.ok()) {
    // Read until the end, in case the file grows while it is read.
    text.resize(static_cast<size_t>(size));
    size_t done = 0;
    for (;;) {
      // The buffer starts at the reported size and grows by 64 KiB whenever it is full; a read of
      // 0 bytes ends it. A 10-byte file takes one read, then one more returns 0 and the text is
      // cut back to 10.
      if (done == text.size()) text.resize(text.size() + 65536);
      size_t got = 0;
      result = file->ReadAt(done, text.data() + done, text.size() - done, &got);
      if (!result.ok() || got == 0) break;
      done += got;
    }
    text.resize(done);
  }
  Status closed = file->Close();
  if (result.ok()) result = closed;
  if (result.ok()) *bytes = std::move(text);
  return result;
}

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

}  // namespace

std::string FileNameOf(const std::string& path) {
  size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
#ifdef _WIN32
  if (start == 0 && path.size() >= 2 && path[1] == ':') start = 2;  // "C:name"
#endif
  return path.substr(start);
}

std::string FolderOfPath(const std::string& path) {
  // For "a/b.csv" the name has 5 bytes, so end is 2 and the folder is "a". "/x" gives end 1, the
  // root "/". "x" gives end 0, no folder.
  size_t end = path.size() - FileNameOf(path).size();
  if (end == 0) return {};
  if (end == 1) return path.substr(0, 1);  // the root
#ifdef _WIN32
  if (end == 3 && path[1] == ':') return path.substr(0, 3);  // "C:\"
  if (end == 2 && path[1] == ':') return path.substr(0, 2);  // "C:name"
#endif
  return path.substr(0, end - 1);
}

std::string ExtensionOf(const std::string& path) {
  std::string name = FileNameOf(path);
  if (name == "." || name == "..") return {};
  size_t dot = name.find_last_of('.');
  // A dot at the start marks a dot-file, not an extension; "a.tar.gz" gives ".gz" and "a." gives
  // ".".
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot);
}

}  // namespace tbl
