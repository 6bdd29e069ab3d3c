#include "exchange/TableCheck.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "editor/TextCodec.h"
#include "editor/TextField.h"
#include "tablefile/Env.h"
#include "tablefile/FileSteps.h"
#include "tablefile/LittleEndian.h"
#include "tablefile/RawFile.h"
#include "tablefile/TableFile.h"
#include "tablefile/TableLayout.h"

namespace tbl {
namespace {

void CheckTexts(const TableSchema& schema, int64_t row, const uint8_t* record,
                const std::function<void(const TableProblem&)>& emit) {
  for (const FieldSpec& field : schema.fields) {
    if (field.kind != FieldKind::Text) continue;
    const uint8_t* at = record + field.offset;
    const std::string_view text = TextFieldBytes(at, field.width);
    if (!TextFieldTerminated(at, field.width)) {
      TableProblem p;
      p.kind = ProblemKind::UnterminatedText;
      p.row = row;
      p.field = field.name();
      p.width = field.width;
      emit(p);
    }
    int bad = FirstUndecodableGbkByte(text);
    if (bad >= 0) {
      TableProblem p;
      p.kind = ProblemKind::UndecodableText;
      p.row = row;
      p.field = field.name();
      p.badByte = bad;
      emit(p);
    }
  }
}

// A set of IDs by open addressing: no allocation per ID.
class IdSet {
 public:
  // Whether `id` was new.
  bool Insert(int32_t id) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    Slot& slot = Find(id);
    if (slot.used) return false;
    slot = Slot{id, true};
    ++used_;
    return true;
  }

 private:
  struct Slot {
    int32_t id = 0;
    bool used = false;
  };
  // IDs mostly count up, so neighbouring IDs land in neighbouring slots;
  // the high bits are folded in so that IDs far apart spread too.
  Slot& Find(int32_t id) {
    const auto u = static_cast<uint32_t>(id);
    size_t at = (u ^ (u >> 13) ^ (u >> 23)) & (slots_.size() - 1);
    while (slots_[at].used && slots_[at].id != id) at = (at + 1) & (slots_.size() - 1);
    return slots_[at];
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& slot : old) {
      if (slot.used) Find(slot.id) = slot;
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// Which IDs have been seen, kept as the records go by. IDs above every
// earlier one mostly come as runs of consecutive numbers, kept as ranges in
// ascending order and so costing next to nothing for a table in ID order;
// the rest go into a hash set. IDs met a second time are noted apart.
class IdSeen {
 public:
  void Add(int32_t id) {
    if (ranges_.empty() || id > ranges_.back().last) {
      if (!ranges_.empty() && id == ranges_.back().last + 1) {
        ranges_.back().last = id;
      } else {
        ranges_.push_back({id, id});
      }
    } else if (InRanges(id) || !others_.Insert(id)) {
      repeated_.insert(id);
    }
  }
  // Every ID seen more than once.
  const std::unordered_set<int32_t>& repeated() const { return repeated_; }

 private:
  struct Range {
    int32_t first;
    int32_t last;
  };
  bool InRanges(int32_t id) const {
    auto after = std::upper_bound(ranges_.begin(), ranges_.end(), id,
                                  [](int32_t v, const Range& r) { return v < r.first; });
    return after != ranges_.begin() && id <= std::prev(after)->last;
  }

  std::vector<Range> ranges_;
  IdSet others_;
  std::unordered_set<int32_t> repeated_;
};

void ReportDuplicates(std::unordered_map<int32_t, std::vector<int64_t>>& rowsOf,
                      const std::function<void(const TableProblem&)>& emit) {
  std::vector<TableProblem> found;
  for (auto& [id, rows] : rowsOf) {
    TableProblem p;
    p.kind = ProblemKind::DuplicateId;
    p.id = id;
    p.rows = std::move(rows);
    found.push_back(std::move(p));
  }
  std::sort(found.begin(), found.end(),
            [](const TableProblem& a, const TableProblem& b) { return a.rows[0] < b.rows[0]; });
  for (const TableProblem& p : found) emit(p);
}

// The faults of the length and the count field of a file of `size` bytes.
Status CheckContainer(RawFile* raw, uint32_t recordSize, uint64_t size,
                      const std::function<void(const TableProblem&)>& emit) {
  const TableLayout layout(recordSize);
  if (size > 0 && size < TableLayout::kCountBytes) {
    TableProblem p;
    p.kind = ProblemKind::ShortFile;
    p.bytes = static_cast<int64_t>(size);
    emit(p);
  }
  if (size < TableLayout::kCountBytes) return Status::Ok();
  const int64_t expected = layout.WholeRecords(size);
  if (uint64_t tail = layout.TailBytes(size); tail != 0) {
    TableProblem p;
    p.kind = ProblemKind::PartialTail;
    p.bytes = static_cast<int64_t>(tail);
    p.size = size;
    p.recordSize = recordSize;
    emit(p);
  }
  TableLayout::CountField countBytes = {};
  size_t got = 0;
  Status read = raw->ReadAt(0, countBytes.data(), countBytes.size(), &got);
  if (!read.ok()) return read;
  if (got != countBytes.size()) return Status::Failure(StatusCode::kCountShrank);
  int32_t countField = TableLayout::DecodeCount(countBytes.data());
  if (countField != expected) {
    TableProblem p;
    p.kind = ProblemKind::CountMismatch;
    p.countField = countField;
    p.listed = expected;
    emit(p);
  }
  return Status::Ok();
}

}  // namespace

Status CheckTableFile(
    Env* env, const TableSchema& schema, const std::string& path,
    const std::function<void(const TableProblem&)>& report, TableCheckSummary* summary,
    const std::function<void(int64_t first, int64_t records, const uint8_t* bytes)>& visit) {
  *summary = TableCheckSummary{};
  auto emit = [&](TableProblem p) {
    ++summary->problems;
    p.table = path;
    report(p);
  };
  // Held as a reader for the whole check, so that no change happens
  // meanwhile; the journal is looked at under that hold, where no writer is
  // part way through a change.
  std::unique_ptr<TableFile> guard;
  if (Status opened = TableFile::Open(env, path, schema.recordSize, Access::ReadOnly, &guard);
      !opened.ok()) {
    return opened;
  }
  JournalState journal = JournalState::None;
  Status held = guard->BeginReadAsIs(&journal);
  if (IsRefusedJournal(held)) {
    TableProblem p;
    p.kind = ProblemKind::RefusedJournal;
    p.refusal = std::move(held);
    emit(std::move(p));
    return Status::Ok();
  }
  if (!held.ok()) return held;
  if (journal != JournalState::None) {
    TableProblem p;
    p.kind =
        journal == JournalState::Complete ? ProblemKind::LeftJournal : ProblemKind::TornJournal;
    p.journal = TableFile::JournalOf(env, path);
    emit(p);
    if (journal == JournalState::Complete) return Status::Ok();
  }
  std::unique_ptr<RawFile> raw;
  Status opened = env->OpenFile(path, Access::ReadOnly, &raw);
  if (!opened.ok()) return opened;
  uint64_t size = 0;
  Status sized = raw->Size(&size);
  if (!sized.ok()) return sized;
  summary->size = size;

  const uint64_t recordSize = schema.recordSize;
  if (Status read = CheckContainer(raw.get(), schema.recordSize, size, emit); !read.ok()) {
    return read;
  }

  TableFile table(env, std::move(raw), schema.recordSize, path, Access::ReadOnly);
  // IDs are the int32 numbers of the list's first column; a layout whose
  // first column is of another kind has none to compare.
  const ListColumn& idColumn = schema.columns[0];
  const bool hasIds = idColumn.kind == FieldKind::Int32 && idColumn.offset + 4 <= recordSize;
  IdSeen ids;
  const bool hasText = std::any_of(schema.fields.begin(), schema.fields.end(),
                                   [](const FieldSpec& f) { return f.kind == FieldKind::Text; });
  int64_t listed = 0;
  Status listedOk = table.ListRecordPieces(
      [&](int64_t first, int64_t records, const uint8_t* bytes) {
        for (int64_t i = 0; i < records; ++i) {
          const uint8_t* record = bytes + static_cast<size_t>(i) * recordSize;
          if (hasIds) ids.Add(LoadInt32(record + idColumn.offset));
          if (hasText) CheckTexts(schema, first + i, record, emit);
        }
        if (visit) visit(first, records, bytes);
      },
      &listed);
  // The rows of the IDs used twice, in a second pass that only a table with
  // such IDs needs; the reader's hold keeps the table as it was.
  std::unordered_map<int32_t, std::vector<int64_t>> rowsOf;
  if (listedOk.ok() && !ids.repeated().empty()) {
    const std::unordered_set<int32_t>& repeated = ids.repeated();
    int64_t again = 0;
    listedOk = table.ListRecordPieces(
        [&](int64_t first, int64_t records, const uint8_t* bytes) {
          for (int64_t i = 0; i < records; ++i) {
            const int32_t id =
                LoadInt32(bytes + static_cast<size_t>(i) * recordSize + idColumn.offset);
            if (repeated.count(id) != 0) rowsOf[id].push_back(first + i);
          }
        },
        &again);
  }
  Status closed = table.Close();
  if (!listedOk.ok()) return listedOk;
  if (!closed.ok()) return closed;
  summary->listed = listed;
  ReportDuplicates(rowsOf, emit);
  return Status::Ok();
}

bool NamedForTable(const TableSchema& schema, const std::string& path) {
  const std::string name = FileNameOf(path);
  return name.size() == schema.fileName.size() &&
         std::equal(name.begin(), name.end(), schema.fileName.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

Status CheckForOpening(Env* env, const TableSchema& schema, const std::string& path,
                       std::optional<TableProblem>* fault) {
  fault->reset();
  auto first = [fault, &path](const TableProblem& p) {
    if (fault->has_value()) return;
    *fault = p;
    (*fault)->table = path;
  };
  // Held as a reader, so that no change happens meanwhile (and a journal
  // that a writer left is rolled back first where that can be done).
  std::unique_ptr<TableFile> guard;
  if (Status opened = TableFile::Open(env, path, schema.recordSize, Access::ReadOnly, &guard);
      !opened.ok()) {
    return opened;
  }
  if (Status held = guard->BeginRead(); !held.ok()) return held;
  std::unique_ptr<RawFile> raw;
  if (Status opened = env->OpenFile(path, Access::ReadOnly, &raw); !opened.ok()) return opened;
  uint64_t size = 0;
  if (Status sized = raw->Size(&size); !sized.ok()) return sized;
  if (Status read = CheckContainer(raw.get(), schema.recordSize, size, first); !read.ok()) {
    return read;
  }
  const bool hasText = std::any_of(schema.fields.begin(), schema.fields.end(),
                                   [](const FieldSpec& f) { return f.kind == FieldKind::Text; });
  if (fault->has_value() || NamedForTable(schema, path) || !hasText) return Status::Ok();
  // A file chosen under another name: the texts of its first records tell
  // a file of another table, whose bytes are rarely code page 936 text.
  const int64_t records =
      std::min<int64_t>(TableLayout(schema.recordSize).WholeRecords(size), kRecordsSampled);
  if (records == 0) return Status::Ok();
  std::vector<uint8_t> bytes(static_cast<size_t>(records) * schema.recordSize);
  if (Status read = guard->ReadRecords(0, records, bytes.data()); !read.ok()) return read;
  for (int64_t i = 0; i < records && !fault->has_value(); ++i) {
    CheckTexts(schema, i, bytes.data() + static_cast<size_t>(i) * schema.recordSize, first);
  }
  return Status::Ok();
}

const char* ProblemKindName(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::ShortFile:
      return "shortFile";
    case ProblemKind::PartialTail:
      return "partialTail";
    case ProblemKind::CountMismatch:
      return "countMismatch";
    case ProblemKind::DuplicateId:
      return "duplicateId";
    case ProblemKind::UnterminatedText:
      return "unterminatedText";
    case ProblemKind::UndecodableText:
      return "undecodableText";
    case ProblemKind::LeftJournal:
      return "leftJournal";
    case ProblemKind::TornJournal:
      return "tornJournal";
    case ProblemKind::RefusedJournal:
      return "refusedJournal";
  }
  return "unknown";
}

}  // namespace tbl
