// The door to the system on Windows. Paths are converted from UTF-8 to
// UTF-16 once, here; files are handles (RawFileWin32.cpp). A file
// is replaced by a rename with POSIX semantics where the system has it, so
// that a table another program has open for reading (with delete sharing)
// can still be replaced; older systems fall back to MoveFileExW.
#include <aclapi.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tablefile/Env.h"
#include "tablefile/RawFileOpen.h"
#include "tablefile/SystemError.h"
#include "tablefile/WidePath.h"

namespace tbl {
namespace {

// A handle that closes itself.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  void Reset() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// Opens `wide` for asking about it (no read or write access), following
// links; folders too.
HANDLE OpenForQuery(const std::wstring& wide, DWORD access = 0) {
  return CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
}

// The absolute form of `wide`, as the rename by handle needs it.
Status FullPath(const std::wstring& wide, std::wstring* full) {
  DWORD units = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (units == 0) return LastSystemError();
  full->resize(units);
  units = GetFullPathNameW(wide.c_str(), units, full->data(), nullptr);
  if (units == 0 || units >= full->size()) return LastSystemError();
  full->resize(units);
  return Status::Ok();
}

// `from` takes over the attributes and the access rules (DACL) of `to`.
Status TakeOverProtection(const std::wstring& from, const std::wstring& to) {
  constexpr DWORD kKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  DWORD attributes = GetFileAttributesW(to.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastSystemError();
  DWORD kept = attributes & kKept;
  if (!SetFileAttributesW(from.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL)) {
    return LastSystemError();
  }
  constexpr SECURITY_INFORMATION kWhat = DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  GetFileSecurityW(to.c_str(), kWhat, nullptr, 0, &needed);
  if (needed == 0) {
    DWORD error = GetLastError();
    // File systems without access rules (FAT, some shares) have none to keep.
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return Status::Ok();
    return SystemError(error);
  }
  std::vector<uint8_t> descriptor(needed);
  if (!GetFileSecurityW(to.c_str(), kWhat, descriptor.data(), needed, &needed) ||
      !SetFileSecurityW(from.c_str(), kWhat, descriptor.data())) {
    return LastSystemError();
  }
  return Status::Ok();
}

// FILE_RENAME_INFO as the systems that know FileRenameInfoEx read it.
struct RenameInfoEx {
  DWORD Flags;
  HANDLE RootDirectory;
  DWORD FileNameLength;
  WCHAR FileName[1];
};
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

// Renames the file open as `handle` to `to` (absolute) with POSIX semantics:
// the old file goes even while other programs have it open with delete
// sharing. *unsupported is set when the system or file system does not
// know that kind of rename.
Status RenamePosix(HANDLE handle, const std::wstring& to, bool* unsupported) {
  *unsupported = false;
  size_t bytes = offsetof(RenameInfoEx, FileName) + (to.size() + 1) * sizeof(WCHAR);
  std::vector<uint8_t> buffer(bytes, 0);
  auto* info = reinterpret_cast<RenameInfoEx*>(buffer.data());
  info->Flags = kRenameReplaceIfExists | kRenamePosixSemantics;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(WCHAR));
  std::memcpy(info->FileName, to.c_str(), (to.size() + 1) * sizeof(WCHAR));
  if (SetFileInformationByHandle(handle, kFileRenameInfoEx, info, static_cast<DWORD>(bytes))) {
    return Status::Ok();
  }
  DWORD error = GetLastError();
  if (error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION ||
      error == ERROR_NOT_SUPPORTED || error == ERROR_CALL_NOT_IMPLEMENTED) {
    *unsupported = true;
  }
  return SystemError(error);
}

// A rename refused with "access denied" because another program holds `to`
// without delete sharing is a file in use, not a matter of permissions.
Status RenameRefusal(DWORD error, const std::wstring& to) {
  if (error == ERROR_ACCESS_DENIED) {
    HANDLE probe = CreateFileW(to.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      CloseHandle(probe);
    } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
      return SystemError(ERROR_SHARING_VIOLATION);
    }
  }
  return SystemError(error);
}

// The folder part of `path` (UTF-16), or "." when it has none.
std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

class Win32Env final : public Env {
 public:
  Status OpenFile(const std::string& path, Access access, std::unique_ptr<RawFile>* file) override {
    return OpenRawFile(path, access, file);
  }

  Status CreateNewFile(const std::string& path, std::unique_ptr<RawFile>* file) override {
    return CreateNewRawFile(path, file);
  }

  Status OpenStream(const std::string& path, std::unique_ptr<RawFile>* file) override {
    return OpenRawStream(path, file);
  }

  Status KindOf(const std::string& path, PathKind* kind) override {
    std::wstring wide;
    if (Status converted = WidePath(path, &wide); !converted.ok()) return converted;
    Handle handle(OpenForQuery(wide));
    if (!handle.valid()) {
      DWORD error = GetLastError();
      if (IsMissing(error)) {
        *kind = PathKind::kMissing;
        return Status::Ok();
      }
      // Held without any sharing: ask the folder entry instead.
      DWORD attributes = GetFileAttributesW(wide.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) return SystemError(error);
      *kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kOther : PathKind::kRegular;
      return Status::Ok();
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle.get(), &info)) return LastSystemError();
    bool regular = GetFileType(handle.get()) == FILE_TYPE_DISK &&
                   (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    *kind = regular ? PathKind::kRegular : PathKind::kOther;
    return Status::Ok();
  }

  Status FileSize(const std::string& path, uint64_t* size) override {
    FileStamp stamp;
    if (Status s = StampOf(path, &stamp); !s.ok()) return s;
    *size = stamp.size;
    return Status::Ok();
  }

  Status StampOf(const std::string& path, FileStamp* stamp) override {
    std::wstring wide;
    if (Status converted = WidePath(path, &wide); !converted.ok()) return converted;
    Handle handle(OpenForQuery(wide));
    if (!handle.valid()) return LastSystemError();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle.get(), &info)) return LastSystemError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      return Status::Failure(StatusCode::kNotRegular);
    }
    stamp->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp->modified =
        static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                             info.ftLastWriteTime.dwLowDateTime);
    return Status::Ok();
  }

  Status RenameOver(const std::string& from, const std::string& to,
                    std::unique_ptr<RawFile> heldTarget) override {
    std::wstring wideFrom;
    std::wstring wideTo;
    std::wstring fullTo;
    Status result = WidePath(from, &wideFrom);
    if (result.ok()) result = WidePath(to, &wideTo);
    if (result.ok()) result = FullPath(wideTo, &fullTo);
    if (result.ok() && heldTarget) result = TakeOverProtection(wideFrom, wideTo);
    // Our own handle on `to` shares no deletion, so it has to go before the
    // rename can replace the file.
    if (heldTarget) {
      Status closed = heldTarget->Close();
      if (result.ok()) result = closed;
    }
    if (!result.ok()) return result;

    Handle source(CreateFileW(wideFrom.c_str(), DELETE | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
    if (!source.valid()) return LastSystemError();
    bool unsupported = false;
    Status renamed = RenamePosix(source.get(), fullTo, &unsupported);
    if (renamed.ok() || !unsupported) {
      if (!renamed.ok()) return RenameRefusal(static_cast<DWORD>(renamed.errorNumber()), wideTo);
      return renamed;
    }
    source.Reset();  // the fallback renames by name
    if (!MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return RenameRefusal(GetLastError(), wideTo);
    }
    return Status::Ok();
  }

  Status RemoveFile(const std::string& path) override {
    std::wstring wide;
    if (Status converted = WidePath(path, &wide); !converted.ok()) return converted;
    if (!DeleteFileW(wide.c_str())) return LastSystemError();
    return Status::Ok();
  }

  Status ListFolder(const std::string& path, std::vector<std::string>* names) override {
    std::wstring wide = L".";
    if (!path.empty()) {
      if (Status converted = WidePath(path, &wide); !converted.ok()) return converted;
    }
    if (wide.back() != L'\\' && wide.back() != L'/' && wide.back() != L':') wide += L'\\';
    wide += L'*';
    WIN32_FIND_DATAW entry;
    HANDLE search =
        FindFirstFileExW(wide.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return LastSystemError();
    std::vector<std::string> found;
    Status result;
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      std::string utf8;
      // A name that is no valid UTF-16 cannot be one this program made.
      if (Utf8Path(name, &utf8).ok()) found.push_back(std::move(utf8));
    } while (FindNextFileW(search, &entry));
    if (DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) result = SystemError(error);
    FindClose(search);
    if (result.ok()) *names = std::move(found);
    return result;
  }

  Status ResolveLink(const std::string& path, std::string* target) override {
    std::wstring wide;
    if (Status converted = WidePath(path, &wide); !converted.ok()) return converted;
    WIN32_FIND_DATAW entry;
    HANDLE found = FindFirstFileW(wide.c_str(), &entry);
    if (found == INVALID_HANDLE_VALUE) {
      *target = path;  // nothing there (or not to be looked at): the path itself
      return Status::Ok();
    }
    FindClose(found);
    bool link = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                (entry.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
                 entry.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
    if (!link) {
      *target = path;
      return Status::Ok();
    }
    Handle handle(OpenForQuery(wide));
    if (!handle.valid()) return Status::Failure(StatusCode::kDanglingLink, path);
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
      DWORD units =
          GetFinalPathNameByHandleW(handle.get(), final.data(), static_cast<DWORD>(final.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (units == 0) return LastSystemError();
      if (units < final.size()) {
        final.resize(units);
        break;
      }
      final.resize(units);
    }
    // "\\?\C:\..." and "\\?\UNC\server\..." back to the usual spellings.
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) {
      final = L"\\\\" + final.substr(8);
    } else if (final.rfind(L"\\\\?\\", 0) == 0) {
      final = final.substr(4);
    }
    return Utf8Path(final, target);
  }

  Status SameFile(const std::string& a, const std::string& b, bool* same) override {
    *same = false;
    std::wstring wideA;
    std::wstring wideB;
    if (!WidePath(a, &wideA).ok() || !WidePath(b, &wideB).ok()) return Status::Ok();
    Handle first(OpenForQuery(wideA));
    Handle second(OpenForQuery(wideB));
    if (!first.valid() || !second.valid()) return Status::Ok();
    BY_HANDLE_FILE_INFORMATION x;
    BY_HANDLE_FILE_INFORMATION y;
    if (!GetFileInformationByHandle(first.get(), &x) ||
        !GetFileInformationByHandle(second.get(), &y)) {
      return Status::Ok();
    }
    *same = x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
            x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
    return Status::Ok();
  }

  Status IsStandardOutput(const std::string& path, bool* same) override {
    *same = false;
    std::wstring wide;
    if (!WidePath(path, &wide).ok()) return Status::Ok();
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return Status::Ok();
    Handle named(OpenForQuery(wide));
    if (!named.valid()) return Status::Ok();
    BY_HANDLE_FILE_INFORMATION x;
    BY_HANDLE_FILE_INFORMATION y;
    if (!GetFileInformationByHandle(out, &x) || !GetFileInformationByHandle(named.get(), &y)) {
      return Status::Ok();
    }
    *same = x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
            x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
    return Status::Ok();
  }

  Status CheckWritable(const std::string& path) override {
    std::wstring wide;
    if (Status converted = WidePath(path, &wide); !converted.ok()) return converted;
    Handle file(CreateFileW(wide.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return LastSystemError();
    return Status::Ok();
  }

  Status MakeFolders(const std::string& path) override {
    std::wstring wide;
    if (Status converted = WidePath(path, &wide); !converted.ok()) return converted;
    for (size_t end = wide.find_first_of(L"\\/", 1);; end = wide.find_first_of(L"\\/", end + 1)) {
      std::wstring part = wide.substr(0, end);
      bool drive = part.size() == 2 && part[1] == L':';
      if (!part.empty() && !drive && part.rfind(L"\\\\", 0) != 0 &&
          !CreateDirectoryW(part.c_str(), nullptr)) {
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
          return SystemError(error);
        }
      }
      if (end == std::wstring::npos) break;
    }
    PathKind kind = PathKind::kMissing;
    if (Status known = KindOf(path, &kind); !known.ok()) return known;
    if (kind == PathKind::kMissing) return SystemError(ERROR_PATH_NOT_FOUND);
    if (kind == PathKind::kRegular) return SystemError(ERROR_DIRECTORY);
    return Status::Ok();
  }

  Status SyncFolder(const std::string& path) override {
    // A rename reaches the disk with the folder's entries; flushing the
    // folder handle asks for that where the file system allows it.
    std::wstring wide;
    if (Status converted = WidePath(path, &wide); !converted.ok()) return converted;
    Handle folder(OpenForQuery(FolderOf(wide), GENERIC_READ | GENERIC_WRITE));
    if (!folder.valid()) {
      DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED) return Status::Ok();  // not allowed: nothing to flush
      return SystemError(error);
    }
    if (!FlushFileBuffers(folder.get())) {
      DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION ||
          error == ERROR_INVALID_PARAMETER) {
        return Status::Ok();  // the file system keeps folder entries durable itself
      }
      return SystemError(error);
    }
    return Status::Ok();
  }
};

}  // namespace

Env* Env::Default() {
  static Win32Env env;
  return &env;
}

}  // namespace tbl
