#include "exchange/TableCheck.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "editor/TextCodec.h"
#include "editor/TextField.h"
#include "tablefile/Env.h"
#include "tablefile/LittleEndian.h"
#include "tablefile/RawFile.h"
#include "tablefile/TableFile.h"
#include "tablefile/TableLayout.h"

namespace tbl {
namespace {

std::string Where(int64_t row, const FieldSpec& field) {
  return "记录 " + std::to_string(row) + " 的字段“" + field.name() + "”";
}

std::string HexByte(int byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[(byte >> 4) & 0xF] + kDigits[byte & 0xF];
}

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
      p.message =
          Where(row, field) + "在 " + std::to_string(field.width) + " 字节内没有结尾的零字节";
      emit(p);
    }
    int bad = FirstUndecodableGbkByte(text);
    if (bad >= 0) {
      TableProblem p;
      p.kind = ProblemKind::UndecodableText;
      p.row = row;
      p.field = field.name();
      p.badByte = bad;
      p.message = Where(row, field) + "含有无法按 GBK 解码的字节 " + HexByte(bad);
      emit(p);
    }
  }
}

// The sentence names this many rows of an ID; the problem's `rows` has them all.
constexpr size_t kRowsInMessage = 20;

// The rows of every ID, kept as the records go by: a hash of IDs to the
// first row holding each, and the whole list of rows only for IDs seen twice.
class IdRows {
 public:
  explicit IdRows(int64_t expected) {
    size_t capacity = 64;
    while (capacity < static_cast<size_t>(expected) * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
  }

  void Add(int32_t id, int64_t row) {
    if (used_ * 2 >= slots_.size()) Grow();
    Slot& slot = Find(id);
    if (slot.first < 0) {
      slot = Slot{id, static_cast<int32_t>(row), -1};
      ++used_;
    } else if (slot.repeated < 0) {
      slot.repeated = static_cast<int32_t>(repeated_.size());
      repeated_.push_back({id, {slot.first, row}});
    } else {
      repeated_[static_cast<size_t>(slot.repeated)].rows.push_back(row);
    }
  }

  struct Repeated {
    int32_t id;
    std::vector<int64_t> rows;  // ascending
  };
  std::vector<Repeated>& repeated() { return repeated_; }

 private:
  // Rows fit 32 bits: a table holds at most 2^31 - 1 records.
  struct Slot {
    int32_t id = 0;
    int32_t first = -1;     // -1: empty slot
    int32_t repeated = -1;  // index into repeated_, or -1
  };

  // IDs mostly count up, so neighbouring IDs land in neighbouring slots;
  // the high bits are folded in so that IDs far apart spread too.
  Slot& Find(int32_t id) {
    const auto u = static_cast<uint32_t>(id);
    size_t at = (u ^ (u >> 13) ^ (u >> 23)) & mask_;
    while (slots_[at].first >= 0 && slots_[at].id != id) at = (at + 1) & mask_;
    return slots_[at];
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.first >= 0) Find(slot.id) = slot;
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t used_ = 0;
  std::vector<Repeated> repeated_;
};

void ReportDuplicates(IdRows& ids, const std::function<void(const TableProblem&)>& emit) {
  std::vector<TableProblem> found;
  for (IdRows::Repeated& r : ids.repeated()) {
    TableProblem p;
    p.kind = ProblemKind::DuplicateId;
    p.id = r.id;
    p.rows = std::move(r.rows);
    const size_t n = p.rows.size();
    std::string rowList;
    for (size_t k = 0; k < n && k < kRowsInMessage; ++k) {
      rowList += (k > 0 ? "、" : "") + std::to_string(p.rows[k]);
    }
    std::string id = "编号 " + std::to_string(p.id);
    p.message = n > kRowsInMessage
                    ? id + " 重复出现在 " + std::to_string(n) + " 条记录中：记录 " + rowList + " 等"
                    : id + " 重复出现在记录 " + rowList + " 中";
    found.push_back(std::move(p));
  }
  std::sort(found.begin(), found.end(),
            [](const TableProblem& a, const TableProblem& b) { return a.rows[0] < b.rows[0]; });
  for (const TableProblem& p : found) emit(p);
}

}  // namespace

Status CheckTableFile(Env* env, const TableSchema& schema, const std::string& path,
                      const std::function<void(const TableProblem&)>& report,
                      TableCheckSummary* summary) {
  *summary = TableCheckSummary{};
  auto emit = [&](const TableProblem& p) {
    ++summary->problems;
    report(p);
  };
  JournalState journal = JournalState::None;
  if (Status inspected = InspectJournal(env, JournalPath(path), &journal); !inspected.ok()) {
    return inspected;
  }
  if (journal != JournalState::None) {
    TableProblem p;
    p.kind =
        journal == JournalState::Complete ? ProblemKind::LeftJournal : ProblemKind::TornJournal;
    p.message = journal == JournalState::Complete
                    ? "表旁留有一次没有完成的写入的日志“" + JournalPath(path) +
                          "”，表需要恢复：运行 “tbltool recover " + path + "”"
                    : "表旁留有一份没写完的日志“" + JournalPath(path) +
                          "”，表本身完好；运行 “tbltool recover " + path + "” 可将其删除";
    emit(p);
    if (journal == JournalState::Complete) return Status::Ok();
  }
  // Held as a reader for the whole check, so that no change happens meanwhile.
  std::unique_ptr<TableFile> guard;
  if (Status opened = TableFile::Open(env, path, schema.recordSize, Access::ReadOnly, &guard);
      !opened.ok()) {
    return opened;
  }
  if (Status held = guard->BeginRead(); !held.ok()) return held;
  std::unique_ptr<RawFile> raw;
  Status opened = env->OpenFile(path, Access::ReadOnly, &raw);
  if (!opened.ok()) return opened;
  uint64_t size = 0;
  Status sized = raw->Size(&size);
  if (!sized.ok()) return sized;
  summary->size = size;

  const TableLayout layout(schema.recordSize);
  const uint64_t recordSize = schema.recordSize;
  if (size > 0 && size < TableLayout::kCountBytes) {
    TableProblem p;
    p.kind = ProblemKind::ShortFile;
    p.bytes = static_cast<int64_t>(size);
    p.message = "文件只有 " + std::to_string(size) + " 字节，连记录数都放不下";
    emit(p);
  }
  const int64_t expected = layout.WholeRecords(size);
  if (size >= TableLayout::kCountBytes) {
    uint64_t tail = layout.TailBytes(size);
    if (tail != 0) {
      TableProblem p;
      p.kind = ProblemKind::PartialTail;
      p.bytes = static_cast<int64_t>(tail);
      p.message = "文件长度 " + std::to_string(size) + " 字节不是 4 加记录大小 " +
                  std::to_string(recordSize) + " 的整数倍：末尾有 " + std::to_string(tail) +
                  " 字节的残缺记录";
      emit(p);
    }
    TableLayout::CountField countBytes = {};
    size_t got = 0;
    Status read = raw->ReadAt(0, countBytes.data(), countBytes.size(), &got);
    if (!read.ok()) return read;
    if (got != countBytes.size()) return Status::Invalid("读取记录数时文件变短了");
    int32_t countField = TableLayout::DecodeCount(countBytes.data());
    if (countField != expected) {
      TableProblem p;
      p.kind = ProblemKind::CountMismatch;
      p.countField = countField;
      p.listed = expected;
      p.message = "文件头的记录数是 " + std::to_string(countField) + "，而文件中有 " +
                  std::to_string(expected) + " 条完整记录";
      emit(p);
    }
  }

  TableFile table(env, std::move(raw), schema.recordSize, path, Access::ReadOnly);
  // IDs are the int32 numbers of the list's first column; a layout whose
  // first column is of another kind has none to compare.
  const ListColumn& idColumn = schema.columns[0];
  const bool hasIds = idColumn.kind == FieldKind::Int32 && idColumn.offset + 4 <= recordSize;
  IdRows ids(hasIds ? expected : 0);
  const bool hasText = std::any_of(schema.fields.begin(), schema.fields.end(),
                                   [](const FieldSpec& f) { return f.kind == FieldKind::Text; });
  int64_t listed = 0;
  Status listedOk = table.ListRecordPieces(
      [&](int64_t first, int64_t records, const uint8_t* bytes) {
        for (int64_t i = 0; i < records; ++i) {
          const uint8_t* record = bytes + static_cast<size_t>(i) * recordSize;
          if (hasIds) ids.Add(LoadInt32(record + idColumn.offset), first + i);
          if (hasText) CheckTexts(schema, first + i, record, emit);
        }
      },
      &listed);
  Status closed = table.Close();
  if (!listedOk.ok()) return listedOk;
  if (!closed.ok()) return closed;
  summary->listed = listed;
  ReportDuplicates(ids, emit);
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
  }
  return "unknown";
}

}  // namespace tbl
