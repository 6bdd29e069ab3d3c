#include "tablefile/Journal.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tablefile/LittleEndian.h"

namespace tbl {
namespace {

constexpr char kMagic[8] = {'T', 'B', 'L', 'J', 'R', 'N', 'L', '2'};
// What an older build wrote: no record size and no new bytes, so it cannot
// be shown to belong to a table.
constexpr char kOldMagic[8] = {'T', 'B', 'L', 'J', 'R', 'N', 'L', '1'};
constexpr uint64_t kSeal = 0x0A214C414553ULL;  // "SEAL!\n"; an unsealed journal has 0
constexpr size_t kSealAt = kJournalSealOffset;
constexpr size_t kHeaderBytes = 64;
constexpr size_t kRegionHeaderBytes = 40;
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

// A refusal of the journal at `path`: kept, neither applied nor removed.
Status Refused(StatusCode code, const std::string& path, std::string detail = {}) {
  return Status::Failure(code, std::move(detail)).In(StatusStep::kUseJournal, path);
}

// Appends bytes to the journal being written, feeding the checksum. The
// bytes go out in pieces of kWriteBytes, so that a journal of many small
// regions costs few writes.
class JournalWriter {
 public:
  static constexpr size_t kWriteBytes = size_t{1} << 20;

  explicit JournalWriter(RawFile& file) : file_(file) { pending_.reserve(kWriteBytes); }
  Status Put(const uint8_t* bytes, size_t length) {
    checksum_.Add(bytes, length);
    while (length > 0) {
      const size_t part = std::min(length, kWriteBytes - pending_.size());
      pending_.insert(pending_.end(), bytes, bytes + part);
      bytes += part;
      length -= part;
      if (pending_.size() == kWriteBytes) {
        if (Status flushed = Flush(); !flushed.ok()) return flushed;
      }
    }
    return Status::Ok();
  }
  Status PutWord(uint64_t value) {
    uint8_t word[8];
    StoreLittleEndian(value, 8, word);
    return Put(word, sizeof word);
  }
  // The checksum, flushed; then the seal, flushed.
  Status Finish() {
    if (Status flushed = Flush(); !flushed.ok()) return flushed;
    uint8_t sum[kChecksumBytes];
    StoreLittleEndian(checksum_.Value(), 8, sum);
    if (Status written = file_.WriteAt(offset_, sum, sizeof sum); !written.ok()) return written;
    if (Status synced = file_.Sync(); !synced.ok()) return synced;
    uint8_t seal[8];
    StoreLittleEndian(kSeal, 8, seal);
    if (Status written = file_.WriteAt(kSealAt, seal, sizeof seal); !written.ok()) return written;
    return file_.Sync();
  }

 private:
  Status Flush() {
    if (pending_.empty()) return Status::Ok();
    if (Status written = file_.WriteAt(offset_, pending_.data(), pending_.size()); !written.ok()) {
      return written;
    }
    offset_ += pending_.size();
    pending_.clear();
    return Status::Ok();
  }

  RawFile& file_;
  uint64_t offset_ = 0;
  std::vector<uint8_t> pending_;
  Checksum checksum_;
};

// Journals each of `plan.ranges` as a region written in place, reading
// their old bytes from `table` a span at a time.
Status WriteRanges(JournalWriter& out, RawFile& table, const JournalPlan& plan) {
  const ByteRanges& ranges = *plan.ranges;
  const uint8_t* fresh = plan.rangeBytes;
  std::vector<uint8_t> span;
  for (size_t i = 0; i < ranges.size();) {
    const RangeSpan piece = SpanFrom(ranges, i);
    span.resize(static_cast<size_t>(piece.length));
    if (Status read = ReadExactly(table, piece.start, span.data(), span.size()); !read.ok()) {
      return read;
    }
    for (size_t j = piece.first; j < piece.end; ++j) {
      const uint64_t length = ranges.lengths[j];
      const uint8_t* old = span.data() + (ranges.offsets[j] - piece.start);
      for (uint64_t word :
           {ranges.offsets[j], length, length, JournalRegion::kKeepNothing, length}) {
        if (Status put = out.PutWord(word); !put.ok()) return put;
      }
      if (Status put = out.Put(fresh, length); !put.ok()) return put;
      if (Status put = out.Put(old, length); !put.ok()) return put;
      Checksum oldSum;
      oldSum.Add(old, length);
      Checksum newSum;
      newSum.Add(fresh, length);
      if (Status put = out.PutWord(oldSum.Value()); !put.ok()) return put;
      if (Status put = out.PutWord(newSum.Value()); !put.ok()) return put;
      fresh += length;
    }
    i = piece.end;
  }
  return Status::Ok();
}

Status WriteContents(RawFile& journal, RawFile& table, const JournalPlan& plan) {
  JournalWriter out(journal);
  uint8_t header[kHeaderBytes] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  StoreLittleEndian(plan.recordSize, 4, header + 16);
  StoreLittleEndian(plan.oldLength, 8, header + 24);
  const uint64_t oldCount =
      plan.recordSize == 0 || plan.oldLength < 4 ? 0 : (plan.oldLength - 4) / plan.recordSize;
  StoreLittleEndian(oldCount, 8, header + 32);
  StoreLittleEndian(plan.newLength, 8, header + 40);
  StoreLittleEndian(plan.regions.size() + (plan.ranges ? plan.ranges->size() : 0), 8, header + 48);
  if (Status put = out.Put(header, sizeof header); !put.ok()) return put;

  std::vector<uint8_t> buffer;
  // The ranges go in their place by offset among the regions.
  bool rangesDone = plan.ranges == nullptr || plan.ranges->empty();
  for (const JournalRegion& region : plan.regions) {
    if (!rangesDone && region.offset >= plan.ranges->offsets.front()) {
      if (Status put = WriteRanges(out, table, plan); !put.ok()) return put;
      rangesDone = true;
    }
    if (Status put = out.PutWord(region.offset); !put.ok()) return put;
    if (Status put = out.PutWord(region.length); !put.ok()) return put;
    if (Status put = out.PutWord(region.NewLength()); !put.ok()) return put;
    if (Status put = out.PutWord(region.keepFrom); !put.ok()) return put;
    if (Status put = out.PutWord(region.written.size()); !put.ok()) return put;
    if (Status put = out.Put(region.written.data(), region.written.size()); !put.ok()) return put;
    Checksum oldSum;
    Checksum newSum;
    newSum.Add(region.written.data(), region.written.size());
    for (uint64_t done = 0; done < region.length;) {
      const auto chunk = static_cast<size_t>(std::min<uint64_t>(kChunkBytes, region.length - done));
      buffer.resize(std::max(buffer.size(), chunk));
      if (Status read = ReadExactly(table, region.offset + done, buffer.data(), chunk);
          !read.ok()) {
        return read;
      }
      if (Status put = out.Put(buffer.data(), chunk); !put.ok()) return put;
      oldSum.Add(buffer.data(), chunk);
      if (region.keepFrom != JournalRegion::kKeepNothing && region.keepFrom < done + chunk) {
        const uint64_t skip = region.keepFrom > done ? region.keepFrom - done : 0;
        newSum.Add(buffer.data() + skip, chunk - static_cast<size_t>(skip));
      }
      done += chunk;
    }
    if (Status put = out.PutWord(oldSum.Value()); !put.ok()) return put;
    if (Status put = out.PutWord(newSum.Value()); !put.ok()) return put;
  }
  if (!rangesDone) {
    if (Status put = WriteRanges(out, table, plan); !put.ok()) return put;
  }
  return out.Finish();
}

// A journal read back: its head and where each region's bytes lie in it.
struct Parsed {
  uint32_t recordSize = 0;
  uint64_t oldLength = 0;
  uint64_t newLength = 0;
  struct Region {
    uint64_t offset;
    uint64_t length;     // old bytes
    uint64_t newLength;  // new bytes
    uint64_t keepFrom;
    uint64_t writtenAt;  // where the written bytes start in the journal
    uint64_t writtenLength;
    uint64_t at;  // where the old bytes start in the journal
    uint64_t oldSum;
    uint64_t newSum;
  };
  std::vector<Region> regions;
};

// The length of a table of `count` records: 0 records may also be an empty file.
bool LengthFits(uint64_t length, uint64_t count, uint32_t recordSize) {
  if (length == 0) return count == 0;
  return length >= 4 && (length - 4) % recordSize == 0 && (length - 4) / recordSize == count;
}

// Reads the journal: *state is Torn for one never sealed, Complete for a
// sealed one whose checksum and layout hold; anything else is refused.
Status Parse(RawFile& journal, const std::string& path, Parsed* parsed, JournalState* state) {
  *state = JournalState::Torn;
  uint64_t size = 0;
  if (Status sized = journal.Size(&size); !sized.ok()) return sized.In(StatusStep::kReadFile, path);
  uint8_t header[kHeaderBytes] = {};
  const auto present = static_cast<size_t>(std::min<uint64_t>(size, kHeaderBytes));
  if (Status read = ReadExactly(journal, 0, header, present); !read.ok()) {
    return read.In(StatusStep::kReadFile, path);
  }
  const size_t magicPresent = std::min(present, sizeof kMagic);
  if (magicPresent == sizeof kOldMagic && std::memcmp(header, kOldMagic, sizeof kOldMagic) == 0) {
    return Refused(StatusCode::kJournalOldFormat, path);
  }
  const bool ours = std::memcmp(header, kMagic, magicPresent) == 0;
  const bool zeros = std::all_of(header, header + magicPresent, [](uint8_t b) { return b == 0; });
  if (!ours && !zeros) return Refused(StatusCode::kNotAJournal, path);
  const uint64_t seal = present >= kSealAt + 8 ? LoadLittleEndian(header + kSealAt, 8) : 0;
  if (seal == 0) return Status::Ok();  // torn: the table was never touched
  if (!ours || seal != kSeal || size < kHeaderBytes + kChecksumBytes) {
    return Refused(StatusCode::kJournalDamaged, path);
  }
  const uint64_t body = size - kChecksumBytes;

  Checksum checksum;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(kChunkBytes, body)));
  for (uint64_t done = 0; done < body;) {
    const auto chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), body - done));
    if (Status read = ReadExactly(journal, done, buffer.data(), chunk); !read.ok()) {
      return read.In(StatusStep::kReadFile, path);
    }
    if (done == 0) std::memset(buffer.data() + kSealAt, 0, 8);  // the seal counts as 0
    checksum.Add(buffer.data(), chunk);
    done += chunk;
  }
  uint8_t stored[kChecksumBytes];
  if (Status read = ReadExactly(journal, body, stored, sizeof stored); !read.ok()) {
    return read.In(StatusStep::kReadFile, path);
  }
  const Status damaged = Refused(StatusCode::kJournalDamaged, path);
  if (LoadLittleEndian(stored, 8) != checksum.Value()) return damaged;

  parsed->recordSize = static_cast<uint32_t>(LoadLittleEndian(header + 16, 4));
  parsed->oldLength = LoadLittleEndian(header + 24, 8);
  const uint64_t oldCount = LoadLittleEndian(header + 32, 8);
  parsed->newLength = LoadLittleEndian(header + 40, 8);
  const uint64_t count = LoadLittleEndian(header + 48, 8);
  if (parsed->recordSize == 0 || !LengthFits(parsed->oldLength, oldCount, parsed->recordSize)) {
    return damaged;
  }

  uint64_t at = kHeaderBytes;
  uint64_t end = 0;  // the end of the regions so far in the table
  for (uint64_t i = 0; i < count; ++i) {
    if (body - at < kRegionHeaderBytes) return damaged;
    uint8_t regionHeader[kRegionHeaderBytes];
    if (Status read = ReadExactly(journal, at, regionHeader, sizeof regionHeader); !read.ok()) {
      return read.In(StatusStep::kReadFile, path);
    }
    at += kRegionHeaderBytes;
    Parsed::Region r{};
    r.offset = LoadLittleEndian(regionHeader, 8);
    r.length = LoadLittleEndian(regionHeader + 8, 8);
    r.newLength = LoadLittleEndian(regionHeader + 16, 8);
    r.keepFrom = LoadLittleEndian(regionHeader + 24, 8);
    r.writtenLength = LoadLittleEndian(regionHeader + 32, 8);
    const uint64_t kept = r.keepFrom == JournalRegion::kKeepNothing ? 0
                          : r.keepFrom <= r.length                  ? r.length - r.keepFrom
                                                                    : ~uint64_t{0};
    if (r.offset < end || r.length > parsed->oldLength - std::min(r.offset, parsed->oldLength) ||
        r.offset > parsed->newLength || r.newLength > parsed->newLength - r.offset ||
        kept == ~uint64_t{0} || r.writtenLength > r.newLength ||
        r.newLength - r.writtenLength != kept || r.writtenLength > body - at) {
      return damaged;
    }
    r.writtenAt = at;
    at += r.writtenLength;
    if (r.length > body - at || body - at - r.length < 16) return damaged;
    r.at = at;
    at += r.length;
    uint8_t sums[16];
    if (Status read = ReadExactly(journal, at, sums, sizeof sums); !read.ok()) {
      return read.In(StatusStep::kReadFile, path);
    }
    r.oldSum = LoadLittleEndian(sums, 8);
    r.newSum = LoadLittleEndian(sums + 8, 8);
    at += 16;
    end = r.offset + std::max(r.length, r.newLength);
    parsed->regions.push_back(r);
  }
  // Nothing may follow the last region: a journal is exactly what was written.
  if (at != body) return damaged;
  *state = JournalState::Complete;
  return Status::Ok();
}

// The bytes of one region, a piece at a time: the old ones from the
// journal, the new ones made from the written bytes and the old ones kept.
class RegionBytes {
 public:
  RegionBytes(RawFile& journal, const Parsed::Region& region)
      : journal_(journal), region_(region) {}

  // The old bytes [from, from + length) of the region (within its old length).
  Status Old(uint64_t from, size_t length, uint8_t* out) {
    return ReadExactly(journal_, region_.at + from, out, length);
  }
  // The new bytes [from, from + length) (within its new length).
  Status New(uint64_t from, size_t length, uint8_t* out) {
    if (from < region_.writtenLength) {
      const auto part =
          static_cast<size_t>(std::min<uint64_t>(length, region_.writtenLength - from));
      if (Status read = ReadExactly(journal_, region_.writtenAt + from, out, part); !read.ok()) {
        return read;
      }
      from += part;
      out += part;
      length -= part;
    }
    if (length == 0) return Status::Ok();
    return Old(region_.keepFrom + (from - region_.writtenLength), length, out);
  }

 private:
  RawFile& journal_;
  const Parsed::Region& region_;
};

// Pieces compared at a time when a region is neither wholly old nor new.
constexpr size_t kCompareBytes = size_t{1} << 20;

// Whether the table's bytes of `region` are each its old or its new value
// (or 0 beyond the shorter of the two lengths, where a change of length
// grows the file with zeros before writing it). `length` is the table's.
Status RegionFits(RawFile& journal, RawFile& table, const Parsed& parsed,
                  const Parsed::Region& region, uint64_t length, const std::string& path) {
  const uint64_t span = std::max(region.length, region.newLength);
  const uint64_t present =
      region.offset >= length ? 0 : std::min<uint64_t>(span, length - region.offset);
  // First as a whole: the region holds its old bytes or its new ones.
  {
    Checksum sum;
    Checksum oldSum;
    Checksum newSum;
    const uint64_t shorter = std::min(region.length, region.newLength);
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(kChunkBytes, span)));
    bool haveOld = present >= region.length;
    bool haveNew = present >= region.newLength;
    if (shorter == 0) {
      if (region.length == 0) oldSum = sum;
      if (region.newLength == 0) newSum = sum;
    }
    for (uint64_t done = 0; done < present && (haveOld || haveNew);) {
      auto chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), present - done));
      // Stop at the shorter length, so that its sum can be taken there.
      if (done < shorter && done + chunk > shorter) chunk = static_cast<size_t>(shorter - done);
      if (Status read = ReadExactly(table, region.offset + done, buffer.data(), chunk);
          !read.ok()) {
        return read;
      }
      sum.Add(buffer.data(), chunk);
      done += chunk;
      if (done == region.length) oldSum = sum;
      if (done == region.newLength) newSum = sum;
    }
    if ((haveOld && oldSum.Value() == region.oldSum) ||
        (haveNew && newSum.Value() == region.newSum)) {
      return Status::Ok();
    }
  }
  // Part way through: byte by byte.
  const uint64_t shorterFile = std::min(parsed.oldLength, parsed.newLength);
  RegionBytes bytes(journal, region);
  std::vector<uint8_t> current(kCompareBytes);
  std::vector<uint8_t> oldBytes(kCompareBytes);
  std::vector<uint8_t> newBytes(kCompareBytes);
  for (uint64_t done = 0; done < present;) {
    const auto chunk = static_cast<size_t>(std::min<uint64_t>(kCompareBytes, present - done));
    if (Status read = ReadExactly(table, region.offset + done, current.data(), chunk); !read.ok()) {
      return read;
    }
    const size_t olds = done >= region.length
                            ? 0
                            : static_cast<size_t>(std::min<uint64_t>(chunk, region.length - done));
    const size_t news =
        done >= region.newLength
            ? 0
            : static_cast<size_t>(std::min<uint64_t>(chunk, region.newLength - done));
    if (olds > 0) {
      if (Status read = bytes.Old(done, olds, oldBytes.data()); !read.ok()) {
        return read.In(StatusStep::kReadFile, path);
      }
    }
    if (news > 0) {
      if (Status read = bytes.New(done, news, newBytes.data()); !read.ok()) {
        return read.In(StatusStep::kReadFile, path);
      }
    }
    for (size_t i = 0; i < chunk; ++i) {
      const uint8_t c = current[i];
      if (i < olds && c == oldBytes[i]) continue;
      if (i < news && c == newBytes[i]) continue;
      if (c == 0 && region.offset + done + i >= shorterFile) continue;
      return Refused(StatusCode::kJournalContent, path, std::to_string(region.offset + done + i));
    }
    done += chunk;
  }
  return Status::Ok();
}

// Whether the journal belongs to `table`: see the header.
Status Belongs(RawFile& journal, RawFile& table, uint32_t recordSize, const Parsed& parsed,
               const std::string& path) {
  if (recordSize != 0 && recordSize != parsed.recordSize) {
    return Refused(StatusCode::kJournalRecordSize, path, std::to_string(parsed.recordSize));
  }
  uint64_t length = 0;
  if (Status sized = table.Size(&length); !sized.ok()) return sized;
  if (length != parsed.oldLength && length != parsed.newLength) {
    return Refused(StatusCode::kJournalLength, path);
  }
  // Putting back may lengthen the table only by bytes the journal holds.
  if (parsed.oldLength > length) {
    uint64_t covered = length;
    for (const Parsed::Region& region : parsed.regions) {
      if (region.offset <= covered && region.offset + region.length > covered) {
        covered = region.offset + region.length;
      }
    }
    if (covered < parsed.oldLength) return Refused(StatusCode::kJournalLength, path);
  }
  for (const Parsed::Region& region : parsed.regions) {
    if (Status fits = RegionFits(journal, table, parsed, region, length, path); !fits.ok()) {
      return fits;
    }
  }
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
  return table.Sync();
}

// Opens the journal at `path` for reading; *file stays null when there is
// none. Something there that is no regular file is no journal.
Status OpenIfExists(Env* env, const std::string& path, std::unique_ptr<RawFile>* file) {
  file->reset();
  PathKind kind = PathKind::kMissing;
  if (Status checked = env->KindOf(path, &kind); !checked.ok()) {
    return checked.In(StatusStep::kOpenFile, path);
  }
  if (kind == PathKind::kMissing) return Status::Ok();
  if (kind != PathKind::kRegular) return Refused(StatusCode::kNotAJournal, path);
  Status opened = env->OpenFile(path, Access::ReadOnly, file);
  if (opened.code() == StatusCode::kNotRegular) return Refused(StatusCode::kNotAJournal, path);
  return opened.In(StatusStep::kOpenFile, path);
}

// The count field of a table of `count` records.
std::vector<uint8_t> CountBytes(int64_t count) {
  std::vector<uint8_t> bytes(4);
  StoreLittleEndian(static_cast<uint64_t>(count), 4, bytes.data());
  return bytes;
}

uint64_t TableLength(uint32_t recordSize, int64_t count) {
  return 4 + static_cast<uint64_t>(count) * recordSize;
}

// The count field's region of a table `oldLength` bytes long.
JournalRegion HeadRegion(uint64_t oldLength, int64_t newCount) {
  JournalRegion head;
  head.offset = 0;
  head.length = std::min<uint64_t>(oldLength, 4);
  head.written = CountBytes(newCount);
  return head;
}

}  // namespace

std::string JournalPath(const std::string& tablePath) { return tablePath + "-journal"; }

uint64_t JournalChecksum(const uint8_t* bytes, size_t length) {
  Checksum checksum;
  for (size_t done = 0; done < length; done += 8) {
    uint8_t word[8] = {};
    const size_t part = std::min<size_t>(8, length - done);
    std::memcpy(word, bytes + done, part);
    if (done < kSealAt + 8 && done + part > kSealAt) {
      for (size_t i = 0; i < part; ++i) {
        if (done + i >= kSealAt && done + i < kSealAt + 8) word[i] = 0;
      }
    }
    checksum.Add(word, part);
  }
  return checksum.Value();
}

JournalPlan PlanOverwrite(uint32_t recordSize, int64_t count, int64_t index,
                          const uint8_t* record) {
  JournalPlan plan;
  plan.recordSize = recordSize;
  plan.oldLength = plan.newLength = TableLength(recordSize, count);
  JournalRegion region;
  region.offset = TableLength(recordSize, index);
  region.length = recordSize;
  region.written.assign(record, record + recordSize);
  plan.regions.push_back(std::move(region));
  return plan;
}

JournalPlan PlanInsert(uint32_t recordSize, uint64_t oldLength, int64_t index,
                       const uint8_t* record) {
  const auto count = static_cast<int64_t>(oldLength < 4 ? 0 : (oldLength - 4) / recordSize);
  JournalPlan plan;
  plan.recordSize = recordSize;
  plan.oldLength = oldLength;
  plan.newLength = TableLength(recordSize, count + 1);
  plan.regions.push_back(HeadRegion(plan.oldLength, count + 1));
  JournalRegion region;
  region.offset = TableLength(recordSize, index);
  region.length = plan.oldLength > region.offset ? plan.oldLength - region.offset : 0;
  region.written.assign(record, record + recordSize);
  region.keepFrom = 0;  // the records from `index` on move up behind it
  plan.regions.push_back(std::move(region));
  return plan;
}

JournalPlan PlanDelete(uint32_t recordSize, int64_t count, int64_t index) {
  JournalPlan plan;
  plan.recordSize = recordSize;
  plan.oldLength = TableLength(recordSize, count);
  plan.newLength = TableLength(recordSize, count - 1);
  plan.regions.push_back(HeadRegion(plan.oldLength, count - 1));
  JournalRegion region;
  region.offset = TableLength(recordSize, index);
  region.length = plan.oldLength - region.offset;
  region.keepFrom = recordSize;  // the records after `index` move down
  plan.regions.push_back(std::move(region));
  return plan;
}

bool ByteRanges::Ordered() const {
  if (offsets.size() != lengths.size()) return false;
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (lengths[i] == 0 || (i > 0 && offsets[i] < End(i - 1))) return false;
    if (offsets[i] > ~uint64_t{0} - lengths[i]) return false;
  }
  return true;
}

RangeSpan SpanFrom(const ByteRanges& ranges, size_t first) {
  // Ranges closer than a page share a read; a piece stays under 1 MiB.
  constexpr uint64_t kGap = 4096;
  constexpr uint64_t kMost = uint64_t{1} << 20;
  RangeSpan span{first, first + 1, ranges.offsets[first], ranges.lengths[first]};
  while (span.end < ranges.size()) {
    const uint64_t next = ranges.offsets[span.end];
    const uint64_t end = ranges.End(span.end);
    if (next - (span.start + span.length) > kGap || end - span.start > kMost) break;
    span.length = end - span.start;
    ++span.end;
  }
  return span;
}

JournalPlan PlanOverwriteRanges(uint32_t recordSize, uint64_t oldLength, const ByteRanges& ranges,
                                const uint8_t* bytes, const TailChange& tail) {
  const auto count = static_cast<int64_t>(oldLength < 4 ? 0 : (oldLength - 4) / recordSize);
  const int64_t newCount = count + tail.addedCount - tail.removedCount;
  JournalPlan plan;
  plan.recordSize = recordSize;
  plan.oldLength = oldLength;
  plan.newLength = tail.addedCount == 0 && tail.removedCount == 0
                       ? oldLength
                       : TableLength(recordSize, newCount);
  plan.ranges = &ranges;
  plan.rangeBytes = bytes;
  if (tail.addedCount > 0 || tail.removedCount > 0) {
    plan.regions.push_back(HeadRegion(oldLength, newCount));
    JournalRegion end;
    end.offset = TableLength(recordSize, std::min(count, newCount));
    end.length = plan.oldLength > end.offset ? plan.oldLength - end.offset : 0;
    if (tail.addedCount > 0) {
      end.written.assign(tail.added,
                         tail.added + static_cast<size_t>(tail.addedCount) * recordSize);
    }
    plan.regions.push_back(std::move(end));
  }
  return plan;
}

Status WriteJournal(Env* env, const std::string& journalPath, RawFile& table,
                    const JournalPlan& plan) {
  std::unique_ptr<RawFile> journal;
  if (Status created = env->CreateNewFile(journalPath, &journal); !created.ok()) {
    return created.In(StatusStep::kCreateFile, journalPath);
  }
  Status result = WriteContents(*journal, table, plan);
  Status closed = journal->Close();
  if (result.ok()) result = closed;
  if (result.ok()) result = env->SyncFolder(journalPath);
  if (!result.ok()) {
    env->RemoveFile(journalPath);  // torn at worst, should this fail too
    if (result.step() == StatusStep::kNone) result = result.In(StatusStep::kWriteFile, journalPath);
  }
  return result;
}

bool IsRefusedJournal(const Status& status) {
  switch (status.code()) {
    case StatusCode::kJournalDamaged:
    case StatusCode::kJournalOldFormat:
    case StatusCode::kNotAJournal:
    case StatusCode::kJournalRecordSize:
    case StatusCode::kJournalLength:
    case StatusCode::kJournalContent:
    case StatusCode::kJournalWithoutTable:
      return true;
    default:
      return false;
  }
}

Status InspectJournal(Env* env, const std::string& journalPath, RawFile* table, uint32_t recordSize,
                      JournalState* state) {
  *state = JournalState::None;
  std::unique_ptr<RawFile> journal;
  if (Status opened = OpenIfExists(env, journalPath, &journal); !opened.ok()) return opened;
  if (!journal) return Status::Ok();
  Parsed parsed;
  JournalState found = JournalState::Torn;
  Status result = Parse(*journal, journalPath, &parsed, &found);
  if (result.ok() && found == JournalState::Complete && table) {
    result = Belongs(*journal, *table, recordSize, parsed, journalPath);
  }
  journal->Close();
  if (result.ok()) *state = found;
  return result;
}

Status RollBack(Env* env, const std::string& journalPath, RawFile& table, uint32_t recordSize,
                JournalState* state) {
  *state = JournalState::None;
  std::unique_ptr<RawFile> journal;
  if (Status opened = OpenIfExists(env, journalPath, &journal); !opened.ok()) return opened;
  if (!journal) return Status::Ok();
  Parsed parsed;
  JournalState found = JournalState::Torn;
  Status result = Parse(*journal, journalPath, &parsed, &found);
  if (result.ok() && found == JournalState::Complete) {
    result = Belongs(*journal, table, recordSize, parsed, journalPath);
    if (result.ok()) result = PutBack(*journal, table, parsed);
  }
  if (result.ok() || !IsRefusedJournal(result)) *state = found;
  // Closed before removing: Windows cannot delete a file that is still open.
  journal->Close();
  if (result.ok()) result = env->RemoveFile(journalPath);
  // Not flushing the folder is harmless here: a journal that comes back
  // after a crash only puts back the same old bytes again.
  if (result.ok()) env->SyncFolder(journalPath);
  return result;
}

}  // namespace tbl
