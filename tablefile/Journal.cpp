#include "tablefile/Journal.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tablefile/LittleEndian.h"

namespace tbl {
namespace {

constexpr char kMagic[8] = {'T', 'B', 'L', 'J', 'R', 'N', 'L', '1'};
constexpr size_t kHeaderBytes = 32;
constexpr size_t kRegionHeaderBytes = 16;
constexpr size_t kChecksumBytes = 8;
// Journal bytes are copied in pieces of this size.
constexpr size_t kChunkBytes = size_t{8} << 20;

// A 64-bit checksum of a byte stream fed in pieces of any size: eight bytes
// at a time through a multiply-xorshift mix, so that it costs little next to
// the copy it guards.
class Checksum {
 public:
  void Add(const uint8_t* bytes, size_t length) {
    total_ += length;
    while (length > 0 && fill_ > 0) {
      carry_[fill_++] = *bytes++;
      --length;
      if (fill_ == 8) {
        Mix(LoadLittleEndian(carry_.data(), 8));
        fill_ = 0;
      }
    }
    for (; length >= 8; bytes += 8, length -= 8) {
      uint64_t word;
      std::memcpy(&word, bytes, 8);
      Mix(FromLittleEndian(word));
    }
    while (length > 0) {
      carry_[fill_++] = *bytes++;
      --length;
    }
  }

  uint64_t Value() const {
    Checksum last = *this;
    for (size_t i = last.fill_; i < 8; ++i) last.carry_[i] = 0;
    if (last.fill_ > 0) last.Mix(LoadLittleEndian(last.carry_.data(), 8));
    last.Mix(total_);
    return last.hash_;
  }

 private:
  static uint64_t FromLittleEndian(uint64_t word) {
    uint8_t bytes[8];
    std::memcpy(bytes, &word, 8);
    return LoadLittleEndian(bytes, 8);
  }
  void Mix(uint64_t word) {
    hash_ = (hash_ ^ word) * 0x9E3779B97F4A7C15u;
    hash_ ^= hash_ >> 29;
  }

  uint64_t hash_ = 0x6A09E667F3BCC909u;
  uint64_t total_ = 0;
  std::array<uint8_t, 8> carry_{};
  size_t fill_ = 0;
};

Status ReadExactly(RawFile& file, uint64_t offset, uint8_t* buffer, size_t length) {
  size_t got = 0;
  if (Status read = file.ReadAt(offset, buffer, length, &got); !read.ok()) return read;
  if (got != length) return Status::Failure(StatusCode::kShortRead);
  return Status::Ok();
}

// Appends bytes to the journal being written, feeding the checksum.
class JournalWriter {
 public:
  explicit JournalWriter(RawFile& file) : file_(file) {}
  Status Put(const uint8_t* bytes, size_t length) {
    if (Status written = file_.WriteAt(offset_, bytes, length); !written.ok()) return written;
    checksum_.Add(bytes, length);
    offset_ += length;
    return Status::Ok();
  }
  Status Finish() {
    uint8_t sum[kChecksumBytes];
    StoreLittleEndian(checksum_.Value(), 8, sum);
    if (Status written = file_.WriteAt(offset_, sum, sizeof sum); !written.ok()) return written;
    return file_.Sync();
  }

 private:
  RawFile& file_;
  uint64_t offset_ = 0;
  Checksum checksum_;
};

Status WriteContents(RawFile& journal, RawFile& table, uint64_t oldLength,
                     const std::vector<JournalRegion>& regions) {
  JournalWriter out(journal);
  uint8_t header[kHeaderBytes] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  StoreLittleEndian(oldLength, 8, header + 8);
  const auto headLength = static_cast<size_t>(std::min<uint64_t>(oldLength, 4));
  StoreLittleEndian(headLength, 4, header + 16);
  if (Status read = ReadExactly(table, 0, header + 20, headLength); !read.ok()) return read;
  StoreLittleEndian(regions.size(), 8, header + 24);
  if (Status put = out.Put(header, sizeof header); !put.ok()) return put;

  std::vector<uint8_t> buffer;
  for (const JournalRegion& region : regions) {
    uint8_t regionHeader[kRegionHeaderBytes];
    StoreLittleEndian(region.offset, 8, regionHeader);
    StoreLittleEndian(region.length, 8, regionHeader + 8);
    if (Status put = out.Put(regionHeader, sizeof regionHeader); !put.ok()) return put;
    for (uint64_t done = 0; done < region.length;) {
      const auto chunk = static_cast<size_t>(std::min<uint64_t>(kChunkBytes, region.length - done));
      buffer.resize(std::max(buffer.size(), chunk));
      if (Status read = ReadExactly(table, region.offset + done, buffer.data(), chunk);
          !read.ok()) {
        return read;
      }
      if (Status put = out.Put(buffer.data(), chunk); !put.ok()) return put;
      done += chunk;
    }
  }
  return out.Finish();
}

// A journal read back: its head and where each region's bytes lie in it.
struct Parsed {
  uint64_t oldLength = 0;
  size_t headLength = 0;
  uint8_t head[4] = {};
  struct Region {
    uint64_t offset;
    uint64_t length;
    uint64_t at;  // where the bytes start in the journal
  };
  std::vector<Region> regions;
};

// Checks the checksum and the layout; *complete is false for a torn journal.
Status Parse(RawFile& journal, Parsed* parsed, bool* complete) {
  *complete = false;
  uint64_t size = 0;
  if (Status sized = journal.Size(&size); !sized.ok()) return sized;
  if (size < kHeaderBytes + kChecksumBytes) return Status::Ok();
  const uint64_t body = size - kChecksumBytes;

  Checksum checksum;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(kChunkBytes, body)));
  for (uint64_t done = 0; done < body;) {
    const auto chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), body - done));
    if (Status read = ReadExactly(journal, done, buffer.data(), chunk); !read.ok()) return read;
    checksum.Add(buffer.data(), chunk);
    done += chunk;
  }
  uint8_t stored[kChecksumBytes];
  if (Status read = ReadExactly(journal, body, stored, sizeof stored); !read.ok()) return read;
  if (LoadLittleEndian(stored, 8) != checksum.Value()) return Status::Ok();

  uint8_t header[kHeaderBytes];
  if (Status read = ReadExactly(journal, 0, header, sizeof header); !read.ok()) return read;
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return Status::Ok();
  parsed->oldLength = LoadLittleEndian(header + 8, 8);
  parsed->headLength = static_cast<size_t>(LoadLittleEndian(header + 16, 4));
  if (parsed->headLength > 4 || parsed->headLength > parsed->oldLength) return Status::Ok();
  std::memcpy(parsed->head, header + 20, 4);
  const uint64_t count = LoadLittleEndian(header + 24, 8);

  uint64_t at = kHeaderBytes;
  for (uint64_t i = 0; i < count; ++i) {
    if (body - at < kRegionHeaderBytes) return Status::Ok();
    uint8_t regionHeader[kRegionHeaderBytes];
    if (Status read = ReadExactly(journal, at, regionHeader, sizeof regionHeader); !read.ok()) {
      return read;
    }
    at += kRegionHeaderBytes;
    Parsed::Region region{LoadLittleEndian(regionHeader, 8), LoadLittleEndian(regionHeader + 8, 8),
                          at};
    if (region.offset > parsed->oldLength || region.length > parsed->oldLength - region.offset ||
        region.length > body - at) {
      return Status::Ok();
    }
    at += region.length;
    parsed->regions.push_back(region);
  }
  *complete = at == body;
  return Status::Ok();
}

// Writes back only what differs from the journal, so that putting back a
// change that never reached the table needs no write at all (the disk that
// made it fail may still refuse writes); then flushes in any case.
Status PutBack(RawFile& journal, RawFile& table, const Parsed& parsed) {
  uint64_t length = 0;
  if (Status sized = table.Size(&length); !sized.ok()) return sized;
  if (length != parsed.oldLength) {
    if (Status cut = table.Truncate(parsed.oldLength); !cut.ok()) return cut;
  }
  std::vector<uint8_t> saved;
  std::vector<uint8_t> current;
  for (const Parsed::Region& region : parsed.regions) {
    for (uint64_t done = 0; done < region.length;) {
      const auto chunk = static_cast<size_t>(std::min<uint64_t>(kChunkBytes, region.length - done));
      saved.resize(std::max(saved.size(), chunk));
      current.resize(std::max(current.size(), chunk));
      if (Status read = ReadExactly(journal, region.at + done, saved.data(), chunk); !read.ok()) {
        return read;
      }
      if (Status read = ReadExactly(table, region.offset + done, current.data(), chunk);
          !read.ok() || std::memcmp(saved.data(), current.data(), chunk) != 0) {
        if (Status written = table.WriteAt(region.offset + done, saved.data(), chunk);
            !written.ok()) {
          return written;
        }
      }
      done += chunk;
    }
  }
  if (parsed.headLength > 0) {
    uint8_t current[4] = {};
    if (Status read = ReadExactly(table, 0, current, parsed.headLength);
        !read.ok() || std::memcmp(current, parsed.head, parsed.headLength) != 0) {
      if (Status written = table.WriteAt(0, parsed.head, parsed.headLength); !written.ok()) {
        return written;
      }
    }
  }
  return table.Sync();
}

// Opens the journal at `path` for reading; *file stays null when there is none.
Status OpenIfExists(Env* env, const std::string& path, std::unique_ptr<RawFile>* file) {
  file->reset();
  PathKind kind = PathKind::kMissing;
  if (Status checked = env->KindOf(path, &kind); !checked.ok()) return checked;
  if (kind == PathKind::kMissing) return Status::Ok();
  return env->OpenFile(path, Access::ReadOnly, file);
}

}  // namespace

std::string JournalPath(const std::string& tablePath) { return tablePath + "-journal"; }

Status WriteJournal(Env* env, const std::string& journalPath, RawFile& table, uint64_t oldLength,
                    const std::vector<JournalRegion>& regions) {
  std::unique_ptr<RawFile> journal;
  if (Status created = env->CreateNewFile(journalPath, &journal); !created.ok()) return created;
  Status result = WriteContents(*journal, table, oldLength, regions);
  Status closed = journal->Close();
  if (result.ok()) result = closed;
  if (result.ok()) result = env->SyncFolder(journalPath);
  if (!result.ok()) env->RemoveFile(journalPath);  // torn at worst, should this fail too
  return result;
}

Status InspectJournal(Env* env, const std::string& journalPath, JournalState* state) {
  *state = JournalState::None;
  std::unique_ptr<RawFile> journal;
  if (Status opened = OpenIfExists(env, journalPath, &journal); !opened.ok()) return opened;
  if (!journal) return Status::Ok();
  Parsed parsed;
  bool complete = false;
  Status parsedOk = Parse(*journal, &parsed, &complete);
  journal->Close();
  if (!parsedOk.ok()) return parsedOk;
  *state = complete ? JournalState::Complete : JournalState::Torn;
  return Status::Ok();
}

Status RollBack(Env* env, const std::string& journalPath, RawFile& table, JournalState* state) {
  *state = JournalState::None;
  std::unique_ptr<RawFile> journal;
  if (Status opened = OpenIfExists(env, journalPath, &journal); !opened.ok()) return opened;
  if (!journal) return Status::Ok();
  Parsed parsed;
  bool complete = false;
  Status result = Parse(*journal, &parsed, &complete);
  if (result.ok()) {
    *state = complete ? JournalState::Complete : JournalState::Torn;
    if (complete) result = PutBack(*journal, table, parsed);
  }
  // Closed before removing: Windows cannot delete a file that is still open.
  journal->Close();
  if (result.ok()) result = env->RemoveFile(journalPath);
  // Not flushing the folder is harmless here: a journal that comes back
  // after a crash only puts back the same old bytes again.
  if (result.ok()) env->SyncFolder(journalPath);
  return result;
}

}  // namespace tbl
