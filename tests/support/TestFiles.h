// Scratch files for tests: a temporary folder removed at the end, and whole
// files written and read as byte strings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tbl::test {

using Bytes = std::vector<uint8_t>;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A path inside the folder, as a UTF-8 string; `name` is UTF-8 too.
  std::string File(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Paths are UTF-8 strings on every system (never the ANSI code page).
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

void WriteFileBytes(const std::string& path, const Bytes& bytes);
Bytes ReadFileBytes(const std::string& path);

// Little-endian helpers for building and checking records.
void PutInt32(Bytes& bytes, size_t offset, int32_t value);
int32_t GetInt32(const Bytes& bytes, size_t offset);
void PutInt64(Bytes& bytes, size_t offset, int64_t value);
int64_t GetInt64(const Bytes& bytes, size_t offset);
void PutText(Bytes& bytes, size_t offset, const std::string& rawBytes);

// Record `seed` of `size` bytes, unlike every other seed's: byte i is
// seed * 16 + i.
Bytes SeedRecord(uint8_t seed, uint32_t size);

// The bytes of a table file: the count field (which need not agree), the
// records, then any stray bytes.
Bytes TableFileBytes(int32_t countField, const std::vector<Bytes>& records, const Bytes& tail = {});

}  // namespace tbl::test
