/*
 * Gives tests a scratch folder of their own, whole-file reads and writes with UTF-8 strings as the
 * only path form, little-endian field helpers, and byte images of records and table files. TempDir
 * takes a random name under the system's temporary folder and removes the whole tree when
 * destroyed; every Put and Get goes through at(), so an offset past the buffer throws
 * std::out_of_range.
 */
#include "support/TestFiles.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace tbl::test {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name is taken, so a collision just draws another
  // number; after 100 taken names the constructor throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("tbledit-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing; a tree that cannot be removed is
  // left behind without a word.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const {
  return Utf8FromPath(path_ / PathFromUtf8(name));
}

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  // Going through u8string makes the bytes read as UTF-8 on every system, not in the narrow-string
  // encoding of the platform.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a failed open and a short write both throw; trunc drops any
  // earlier content.
  if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Binary mode returns CR LF pairs and zero bytes unchanged.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutInt32(Bytes& bytes, size_t offset, int32_t value) {
  auto u = static_cast<uint32_t>(value);
  // Byte i holds bits 8i to 8i+7: -2 becomes FE FF FF FF.
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetInt32(const Bytes& bytes, size_t offset) {
  uint32_t u = 0;
  // Reassembles in the same order as PutInt32, so reading back what it wrote returns the same
  // value.
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(bytes.at(offset + i)) << (8 * i);
  return static_cast<int32_t>(u);
}

void PutInt64(Bytes& bytes, size_t offset, int64_t value) {
  auto u = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) bytes.at(offset + i) = static_cast<uint8_t>(u >> (8 * i));
}

int64_t GetInt64(const Bytes& bytes, size_t offset) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(bytes.at(offset + i)) << (8 * i);
  return static_cast<int64_t>(u);
}

void PutText(Bytes& bytes, size_t offset, const std::string& rawBytes) {
  // memcpy checks nothing, hence the bound here; an empty text at offset equal to the size passes.
  if (offset + rawBytes.size() > bytes.size()) throw std::out_of_range("text past the record");
  std::memcpy(bytes.data() + offset, rawBytes.data(), rawBytes.size());
}

Bytes SeedRecord(uint8_t seed, uint32_t size) {
  Bytes record(size);
  // The byte wraps modulo 256: seed 1 of size 4 gives 10 11 12 13 in hexadecimal.
  for (uint32_t i = 0; i < size; ++i) record[i] = static_cast<uint8_t>(seed * 16 + i);
  return record;
}

Bytes TableFileBytes(int32_t countField, const std::vector<Bytes>& records, const Bytes& tail) {
  Bytes file(4);
  // Written as given, so a test can make it disagree with the records.
  PutInt32(file, 0, countField);
  for (const Bytes& record : records) file.insert(file.end(), record.begin(), record.end());
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

}  // namespace tbl::test
