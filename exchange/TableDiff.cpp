/*
 * Compares two versions of a table file and describes how single records differ. DiffTableFiles
 * opens both files through RecordReader and either pairs records by index or matches them by ID.
 * Matching by ID first runs DiffInStep over the front of the files while their IDs agree. Only
 * then does it load old IDs from where they diverge, match each later new record to the first
 * unmatched old entry of its ID and mark that entry taken; old entries left unmatched are the
 * removed records. For one pair, CompareRecords lists the box fields whose shown text differs,
 * stores the new texts into a copy of the old record, and hands the bytes still differing to
 * HiddenBytes.
 */
#include "exchange/TableDiff.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "editor/RecordBoxes.h"
#include "exchange/RecordReader.h"
#include "schemas/Catalogue.h"
#include "tablefile/FileSteps.h"
#include "tablefile/TableFile.h"

namespace tbl {
namespace {

using versions::IdEntry;
using versions::kTaken;
using versions::ReadIds;
using versions::RecordReader;
using versions::Taken;

// The first unmatched old entry with `id`, or entries.size(). Matched
// entries of an ID always form the front of its group, since they are
// matched in order; `hint` (just past the last match) finds the common
// case of both files in the same order without a search.
size_t FindUnmatched(const std::vector<IdEntry>& entries, int32_t id, size_t hint) {
  // The hint is used only when it points at an untaken entry of `id` that either starts its group
  // or follows a taken entry of the same ID. Otherwise the group is found by binary search, which
  // needs `entries` sorted by ID.
  if (hint < entries.size() && entries[hint].id == id && !Taken(entries[hint]) &&
      (hint == 0 || entries[hint - 1].id != id || Taken(entries[hint - 1]))) {
    return hint;
  }
  auto lo = std::lower_bound(entries.begin(), entries.end(), id,
                             [](const IdEntry& e, int32_t v) { return e.id < v; });
  auto hi =
      std::upper_bound(lo, entries.end(), id, [](int32_t v, const IdEntry& e) { return v < e.id; });
  // Within the group [lo, hi) taken entries come first, so the partition point is the first
  // untaken one. Reaching hi means every old record of this ID is already matched, and the new
  // record counts as added.
  auto p = std::partition_point(lo, hi, Taken);
  return p == hi ? entries.size() : static_cast<size_t>(p - entries.begin());
}

// Compares the two files record by record for as long as the records at
// each index have the same ID; returns in *inStep how many did. Matching
// by ID pairs those records alike, whatever follows: the k-th record of an
// ID in the new file meets the k-th of that ID in the old one. The usual
// case, a table edited in place, is thus read once and needs no IDs held.
Status DiffInStep(RecordReader& oldFile, RecordReader& newFile, uint32_t recordSize,
                  TableDifferences* out, DiffVisitor* visitor, int64_t* inStep) {
  // Only indices that both files hold are walked here; the longer file's tail is left to the
  // matching in DiffById.
  const int64_t both = std::min(oldFile.count(), newFile.count());
  int64_t first = 0;
  while (first < both) {
    const uint8_t* oldBlock = nullptr;
    const uint8_t* newBlock = nullptr;
    int64_t oldRecords = 0;
    int64_t newRecords = 0;
    if (Status s = oldFile.Block(first, &oldBlock, &oldRecords); !s.ok()) return s;
    if (Status s = newFile.Block(first, &newBlock, &newRecords); !s.ok()) return s;
    // The two readers may hand back blocks of different lengths, so each step takes the shorter
    // and then asks both for the next block at the same index.
    const int64_t records = std::min({oldRecords, newRecords, both - first});
    for (int64_t k = 0; k < records; ++k) {
      const size_t at = static_cast<size_t>(k) * recordSize;
      const uint8_t* old = oldBlock + at;
      const uint8_t* record = newBlock + at;
      // Identical bytes imply identical IDs, so such records are matched without reading their ID.
      if (std::memcmp(old, record, recordSize) == 0) continue;
      // The in-step run ends at the first index whose IDs differ. A same-ID pair with other bytes
      // before that point is a change in place: old and new record 5 both with ID 12 but another
      // name give the pair {5, 5}.
      if (RecordId(old, recordSize) != RecordId(record, recordSize)) {
        *inStep = first + k;
        return Status::Ok();
      }
      out->changed.push_back({first + k, first + k});
      if (visitor) {
        if (Status s = visitor->Changed(out->changed.back(), old, record); !s.ok()) return s;
      }
    }
    first += records;
  }
  *inStep = both;
  return Status::Ok();
}

Status DiffById(RecordReader& oldFile, RecordReader& newFile, uint32_t recordSize,
                TableDifferences* out, DiffVisitor* visitor) {
  int64_t inStep = 0;
  if (Status s = DiffInStep(oldFile, newFile, recordSize, out, visitor, &inStep); !s.ok()) {
    return s;
  }
  // The old records before inStep are all matched: they are left out.
  std::vector<IdEntry> entries;
  if (Status s = ReadIds(oldFile, recordSize, inStep, &entries); !s.ok()) return s;
  oldFile.Rewind();
  size_t hint = 0;
  for (int64_t first = inStep; first < newFile.count();) {
    const uint8_t* block = nullptr;
    int64_t records = 0;
    if (Status s = newFile.Block(first, &block, &records); !s.ok()) return s;
    for (int64_t k = 0; k < records; ++k) {
      const int64_t j = first + k;
      const uint8_t* record = block + static_cast<size_t>(k) * recordSize;
      // When new records follow the old order, `hint` finds each match at once without a search.
      size_t p = FindUnmatched(entries, RecordId(record, recordSize), hint);
      if (p == entries.size()) {
        out->added.push_back(j);
        if (visitor) {
          if (Status s = visitor->Added(j, record); !s.ok()) return s;
        }
        continue;
      }
      // Marking sets the kTaken flag in the stored index and masking recovers the index, which is
      // why DiffTableFiles refuses counts above ~kTaken.
      entries[p].index |= kTaken;
      hint = p + 1;
      const int64_t i = entries[p].index & ~kTaken;
      // An old record the reader still holds is used in place; otherwise it is fetched by index.
      const uint8_t* old = oldFile.Held(i);
      if (!old) {
        if (Status s = oldFile.Fetch(i, &old); !s.ok()) return s;
      }
      // A matched pair with identical bytes is no difference even when its index moved, for
      // example old record 3 found at new index 7.
      if (std::memcmp(old, record, recordSize) != 0) {
        out->changed.push_back({i, j});
        if (visitor) {
          if (Status s = visitor->Changed(out->changed.back(), old, record); !s.ok()) return s;
        }
      }
    }
    first += records;
  }
  // Entries are ordered by ID, so the removed indices are sorted back into the old file's order.
  for (const IdEntry& e : entries) {
    if (!Taken(e)) out->removed.push_back(e.index);
  }
  std::sort(out->removed.begin(), out->removed.end());
  return Status::Ok();
}

Status DiffByIndex(RecordReader& oldFile, RecordReader& newFile, uint32_t recordSize,
                   TableDifferences* out, DiffVisitor* visitor) {
  // Record j meets record j whatever the IDs. New indices past the old count are added, and old
  // indices past the new count are removed.
  for (int64_t j = 0; j < newFile.count(); ++j) {
    const uint8_t* record = nullptr;
    if (Status s = newFile.Get(j, &record); !s.ok()) return s;
    if (j >= oldFile.count()) {
      out->added.push_back(j);
      if (visitor) {
        if (Status s = visitor->Added(j, record); !s.ok()) return s;
      }
      continue;
    }
    const uint8_t* old = nullptr;
    if (Status s = oldFile.Get(j, &old); !s.ok()) return s;
    if (std::memcmp(old, record, recordSize) != 0) {
      out->changed.push_back({j, j});
      if (visitor) {
        if (Status s = visitor->Changed(out->changed.back(), old, record); !s.ok()) return s;
      }
    }
  }
  for (int64_t i = newFile.count(); i < oldFile.count(); ++i) out->removed.push_back(i);
  return Status::Ok();
}

FieldPlace PlaceOf(const FieldSpec& field) { return {field.offset, field.width, field.kind}; }

// Whether the box of `field` shows the same text for both records: the
// same bytes of a number, the same bytes of a text up to its zero (the
// conversion from code page 936 is one to one).
bool SameShown(const FieldSpec& field, const uint8_t* a, const uint8_t* b) {
  a += field.offset;
  b += field.offset;
  // Numbers and other non-text fields compare all `width` bytes.
  if (field.kind != FieldKind::Text) return std::memcmp(a, b, field.width) == 0;
  auto length = [&](const uint8_t* text) {
    // A text with no zero byte is shown over its whole width. "ab\0x" and "ab\0y" are thus the
    // same shown text, and their differing tail byte is left to HiddenBytes.
    const void* zero = std::memchr(text, 0, field.width);
    return zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - text) : field.width;
  };
  const size_t n = length(a);
  return n == length(b) && std::memcmp(a, b, n) == 0;
}

}  // namespace

int32_t RecordId(const uint8_t* record, uint32_t recordSize) {
  // Bytes 01 00 00 80 give 0x80000001, that is -2147483647.
  if (recordSize < 4) return 0;
  // Spelled out byte by byte so that the compiler makes it one load.
  return static_cast<int32_t>(
      static_cast<uint32_t>(record[0]) | static_cast<uint32_t>(record[1]) << 8 |
      static_cast<uint32_t>(record[2]) << 16 | static_cast<uint32_t>(record[3]) << 24);
}

Status CheckVersions(Env* env, const TableSchema& schema, const std::string& oldPath,
                     const std::string& newPath) {
  for (const std::string& path : {oldPath, newPath}) {
    PathKind kind = PathKind::kMissing;
    if (Status s = env->KindOf(path, &kind); !s.ok()) return s.In(StatusStep::kOpenFile, path);
    if (kind == PathKind::kMissing) return Status::Of(StatusCode::kFileMissing, {path});
    if (kind != PathKind::kRegular) return Status::Of(StatusCode::kNotAFile, {path});
    uint64_t size = 0;
    if (Status s = env->FileSize(path, &size); !s.ok()) return s.In(StatusStep::kReadFile, path);
    // Testing against 4 first keeps size - 4 from wrapping. With 100-byte records, a file of 304
    // bytes holds 3 records, while one of 350 bytes fails.
    if (size < 4 || (size - 4) % schema.recordSize != 0) {
      return Status::Of(StatusCode::kLengthNotOfTable, {path, std::to_string(size), schema.name,
                                                        std::to_string(schema.recordSize)});
    }
  }
  return Status::Ok();
}

Status ComparedTable(Env* env, const std::string& oldPath, const std::string& newPath,
                     const std::string& tableOption, const TableSchema** schema) {
  *schema = nullptr;
  const TableSchema* found = nullptr;
  if (!tableOption.empty()) {
    found = FindTable(tableOption);
    if (!found) return Status::Failure(StatusCode::kUnknownTable, tableOption);
  } else {
    // With no table option the file names decide. When both name a table it must be the same one;
    // when only one does, its table serves both.
    const TableSchema* a = FindTable(FileNameOf(oldPath));
    const TableSchema* b = FindTable(FileNameOf(newPath));
    if (a && b && a != b) {
      return Status::Of(StatusCode::kTwoTables, {oldPath, a->name, newPath, b->name});
    }
    found = a ? a : b;
    if (!found) return Status::Failure(StatusCode::kTableNotNamed);
  }
  // Both files are checked before *schema is set, so on any failure *schema stays null.
  if (Status s = CheckVersions(env, *found, oldPath, newPath); !s.ok()) return s;
  *schema = found;
  return Status::Ok();
}

std::string RecordName(const TableSchema& schema, const uint8_t* record) {
  // The first text column among the list's first two wins. Only when neither shows text is the
  // first text box used, on a single line.
  for (int column = 0; column < 2; ++column) {
    if (schema.columns[static_cast<size_t>(column)].kind == FieldKind::Text) {
      return ColumnText(schema, column, record);
    }
  }
  for (const FieldSpec& field : schema.fields) {
    if (field.kind == FieldKind::Text) {
      return DisplayField(PlaceOf(field), record, LineMode::SingleLine);
    }
  }
  return std::string();
}

Status DiffTableFiles(Env* env, const std::string& oldPath, const std::string& newPath,
                      uint32_t recordSize, DiffMatch match, TableDifferences* differences,
                      DiffVisitor* visitor) {
  *differences = TableDifferences();
  // A zero record size is refused before any file is opened.
  if (recordSize == 0) return Status::Failure(StatusCode::kBadRecordSize);
  RecordReader oldFile;
  RecordReader newFile;
  if (Status s = oldFile.Open(env, oldPath, recordSize); !s.ok()) return s;
  if (Status s = newFile.Open(env, newPath, recordSize); !s.ok()) return s;
  // Every index must stay below the kTaken flag, so DiffById can mark entries taken without
  // altering an index.
  if (std::max(oldFile.count(), newFile.count()) > static_cast<int64_t>(~kTaken)) {
    return Status::Failure(StatusCode::kTooManyToCompare);
  }
  Status compared = match == DiffMatch::ById
                        ? DiffById(oldFile, newFile, recordSize, differences, visitor)
                        : DiffByIndex(oldFile, newFile, recordSize, differences, visitor);
  // Finish is consulted only after a successful comparison, and the first failure is returned. On
  // failure `differences` keeps whatever had been found before it.
  if (compared.ok()) compared = oldFile.Finish();
  if (compared.ok()) compared = newFile.Finish();
  return compared;
}

Status VisitRecords(Env* env, const std::string& path, uint32_t recordSize,
                    const std::vector<int64_t>& indices,
                    const std::function<Status(int64_t index, const uint8_t* record)>& visit) {
  RecordReader file;
  if (Status s = file.Open(env, path, recordSize); !s.ok()) return s;
  for (int64_t i : indices) {
    const uint8_t* record = nullptr;
    // An index outside the present record count fails as kLengthChanged on reading `path`, before
    // `visit` sees that record.
    if (i < 0 || i >= file.count()) {
      return Status::Failure(StatusCode::kLengthChanged).In(StatusStep::kReadFile, path);
    }
    if (Status s = file.Get(i, &record); !s.ok()) return s;
    if (Status s = visit(i, record); !s.ok()) return s;
  }
  return file.Finish();
}

Status VisitRecordPairs(Env* env, const std::string& oldPath, const std::string& newPath,
                        uint32_t recordSize, const std::vector<RecordPair>& pairs,
                        const std::function<Status(const RecordPair& pair, const uint8_t* oldRecord,
                                                   const uint8_t* newRecord)>& visit) {
  RecordReader oldFile;
  RecordReader newFile;
  if (Status s = oldFile.Open(env, oldPath, recordSize); !s.ok()) return s;
  if (Status s = newFile.Open(env, newPath, recordSize); !s.ok()) return s;
  std::vector<uint8_t> old(recordSize);
  for (const RecordPair& p : pairs) {
    const uint8_t* record = nullptr;
    if (p.oldIndex >= oldFile.count() || p.newIndex >= newFile.count()) {
      return Status::Failure(StatusCode::kLengthChanged);
    }
    if (Status s = oldFile.Get(p.oldIndex, &record); !s.ok()) return s;
    std::memcpy(old.data(), record, recordSize);  // the next Get may reuse its buffer
    if (Status s = newFile.Get(p.newIndex, &record); !s.ok()) return s;
    if (Status s = visit(p, old.data(), record); !s.ok()) return s;
  }
  if (Status s = oldFile.Finish(); !s.ok()) return s;
  return newFile.Finish();
}

Status StoreBoxText(const TableSchema& schema, size_t field, const std::string& text,
                    uint8_t* record) {
  const FieldSpec& box = schema.fields[field];
  // Clearing first means a shorter text leaves zeros after its terminator rather than the record's
  // earlier bytes.
  std::memset(record + box.offset, 0, box.width);
  return StoreField(PlaceOf(box), text, box.parseDefault, box.name(), record);
}

std::vector<ByteRun> HiddenBytes(const TableSchema& schema, const uint8_t* built,
                                 const uint8_t* record) {
  std::vector<ByteRun> runs;
  const uint32_t size = schema.recordSize;
  for (uint32_t at = 0; at < size;) {
    if (built[at] == record[at]) {
      ++at;
      continue;
    }
    // Example: with a fixed field at offset 8 of width 4 and only byte 10 differing, the run
    // starts as [10, 11). The field widens it to [8, 12), and the next pass adds nothing.
    uint32_t begin = at;
    uint32_t end = at + 1;
    // Grow over differing bytes and over the whole of every fixed field
    // touched, until neither adds anything.
    for (bool grew = true; grew;) {
      grew = false;
      while (end < size && built[end] != record[end]) ++end;
      for (const FixedField& fixed : schema.fixed) {
        uint32_t fixedEnd = fixed.offset + fixed.width;
        if (fixed.offset < end && fixedEnd > begin) {
          if (fixed.offset < begin) begin = fixed.offset, grew = true;
          if (fixedEnd > end) end = std::min(fixedEnd, size), grew = true;
        }
      }
    }
    // A run that widened back into the previous one is merged with it, keeping the previous start
    // and this run's end.
    if (!runs.empty() && begin < runs.back().offset + runs.back().bytes.size()) {
      begin = runs.back().offset;
      runs.pop_back();
    }
    runs.push_back(
        {begin, std::string(reinterpret_cast<const char*>(record + begin), end - begin)});
    // Scanning resumes after the run, so no byte is reported in two runs.
    at = end;
  }
  return runs;
}

std::vector<ByteRun> BytesBeyondBoxes(const TableSchema& schema, const uint8_t* record) {
  std::vector<uint8_t> built(schema.recordSize, 0);
  // A record whose boxes cannot be stored again is all beyond them.
  if (!BoxesToRecord(schema, RecordToBoxes(schema, record), built.data()).ok()) {
    // A failed rebuild may have written part of `built`, so it is cleared. Against zeros, every
    // nonzero byte of the record, widened to whole fixed fields, comes out as hidden.
    std::fill(built.begin(), built.end(), 0);
  }
  return HiddenBytes(schema, built.data(), record);
}

std::vector<FieldDifference> CompareRecords(const TableSchema& schema, const uint8_t* oldRecord,
                                            const uint8_t* newRecord) {
  std::vector<FieldDifference> differences;
  // `applied` starts as the old record and takes each differing field's new text. The hidden-byte
  // pass below then sees only what the box texts do not account for.
  std::vector<uint8_t> applied(oldRecord, oldRecord + schema.recordSize);
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    const FieldSpec& field = schema.fields[f];
    // Comparing shown text rather than raw bytes means bytes after a text's zero produce no field
    // difference; they appear as a hidden run instead.
    if (SameShown(field, oldRecord, newRecord)) continue;
    std::string before = DisplayField(PlaceOf(field), oldRecord, BoxLineMode(field));
    std::string after = DisplayField(PlaceOf(field), newRecord, BoxLineMode(field));
    // A text that cannot be stored again leaves the field clear; its bytes
    // then come out as hidden bytes below.
    (void)StoreBoxText(schema, f, after, applied.data());
    differences.push_back({false, f, field.offset, std::move(before), std::move(after)});
  }
  for (ByteRun& run : HiddenBytes(schema, applied.data(), newRecord)) {
    FieldDifference d;
    d.hidden = true;
    d.offset = run.offset;
    // The old bytes of a hidden run are taken from oldRecord at the run's offset and length.
    d.oldValue.assign(reinterpret_cast<const char*>(oldRecord + run.offset), run.bytes.size());
    d.newValue = std::move(run.bytes);
    differences.push_back(std::move(d));
  }
  return differences;
}

std::string HexBytes(std::string_view bytes) {
  // For example, bytes 0A FF give "0A FF".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (i > 0) text += ' ';
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  }
  return text;
}

bool ParseHexBytes(std::string_view text, std::string* bytes) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // Empty or all-space text succeeds with no bytes.
  bytes->clear();
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // Each byte needs two adjacent digits, so "0aFF" gives 0A FF, while "A B" or an odd number of
    // digits fails. On failure `bytes` keeps the pairs read so far.
    if (i + 1 >= text.size() || digit(text[i]) < 0 || digit(text[i + 1]) < 0) return false;
    bytes->push_back(static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1])));
    i += 2;
  }
  return true;
}

}  // namespace tbl
