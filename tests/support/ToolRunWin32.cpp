// Runs the built tbltool.exe, found beside the test program, with
// CreateProcessW: arguments go as UTF-16, quoted so that the tool's
// CommandLineToArgvW gives each back unchanged; stdin is NUL and stdout and
// stderr go to files. There are no resource limits to run under.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "support/TestFiles.h"
#include "support/ToolRun.h"

namespace tbl::test {
namespace {

std::wstring Wide(const std::string& utf8) { return PathFromUtf8(utf8).wstring(); }

// `arg` quoted for the command line (the rules CommandLineToArgvW reads by).
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes double only before a quote, which is escaped itself.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    out.push_back(c);
    backslashes = 0;
  }
  out.append(backslashes * 2, L'\\');  // before the closing quote
  out.push_back(L'"');
  return out;
}

std::wstring ToolPath() {
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size())
    throw std::runtime_error("cannot find the test program");
  path.resize(length);
  path.erase(path.find_last_of(L"\\/") + 1);
  return path + L"tbltool.exe";
}

// A handle the tool inherits.
class Inherited {
 public:
  Inherited(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    handle_ =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a standard stream");
  }
  ~Inherited() { CloseHandle(handle_); }
  Inherited(const Inherited&) = delete;
  Inherited& operator=(const Inherited&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

ToolResult RunTool(const std::vector<std::string>& args, Stdout stdoutKind) {
  TempDir dir;
  const bool collected = stdoutKind == Stdout::Collected;
  std::string outPath = dir.File("stdout");
  if (!collected) WriteFileBytes(outPath, {});
  std::string errPath = dir.File("stderr");
  const std::wstring program = ToolPath();
  std::wstring line = Quoted(program);
  for (const std::string& arg : args) line += L" " + Quoted(Wide(arg));

  PROCESS_INFORMATION process{};
  {
    Inherited in(L"NUL", GENERIC_READ, OPEN_EXISTING);
    // A refused stdout is open for reading only, so every write to it fails.
    Inherited out(Wide(outPath), collected ? GENERIC_WRITE : GENERIC_READ,
                  collected ? CREATE_ALWAYS : OPEN_EXISTING);
    Inherited err(Wide(errPath), GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    // A loaded machine (wine in particular) now and then fails to start a
    // process at all; that says nothing about the tool, so it is tried again.
    bool started = false;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
      if (attempt > 0) Sleep(200 * attempt);
      started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
      if (!started) error = GetLastError();
    }
    if (!started) {
      throw std::runtime_error("cannot start tbltool.exe (error " + std::to_string(error) + ")");
    }
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  BOOL exited = GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  ToolResult result;
  // An exception code (a crash) is no exit status.
  result.status = exited && code < 0xC0000000 ? static_cast<int>(code) : -1;
  if (collected) {
    Bytes out = ReadFileBytes(outPath);
    result.out.assign(out.begin(), out.end());
  }
  Bytes err = ReadFileBytes(errPath);
  result.err.assign(err.begin(), err.end());
  return result;
}

ToolResult RunToolUnderLimit(const std::string&, const std::vector<std::string>&) {
  throw std::logic_error("resource limits are a POSIX shell's; tests skip them on Windows");
}

}  // namespace tbl::test
