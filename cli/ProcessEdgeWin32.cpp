// clang-format off
#include <windows.h>
#include <shellapi.h>  // needs windows.h before it
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cli/ProcessEdge.h"

namespace tbl::cli {
namespace {

// UTF-8 of UTF-16 `wide`; unpaired surrogates become U+FFFD.
std::string Utf8(const wchar_t* wide) {
  // With no buffer and a length of -1, the call returns the size needed including the terminating
  // zero, e.g. 3 for "ab".
  int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // 0 (a failed conversion) and 1 (an empty word) both give an empty string.
  if (size <= 1) return {};
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating zero
  return text;
}

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // If the system's command line cannot be split, this falls back to `argv` in the ANSI code page.
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) words.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return words;
}

void PrepareStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The code page changes only when output reaches a console. Pipes and files get the bytes
  // unchanged anyway.
  if (IsConsole(STD_OUTPUT_HANDLE) || IsConsole(STD_ERROR_HANDLE)) SetConsoleOutputCP(CP_UTF8);
}

bool StandardInputIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }

}  // namespace tbl::cli
