/*
 * Builds the grid's many-cell changes into a GridChange. ParseFill turns a fill text into one
 * assignment per field. MakeFill, MakeReplace and MakePaste walk sorted cells through
 * RecordPieces, which reads records in pieces, hands each record's original bytes and a copy to a
 * lambda that changes the copy, and then adds that record to the edit. MakeAppend builds new
 * records from texts instead. Once any cell is refused, no further record is added, so
 * refusedCount tells whether the edit is whole.
 */
#include "exchange/GridChange.h"

#include <algorithm>

#include "editor/RecordBoxes.h"
#include "schemas/FieldKinds.h"

namespace tbl {
namespace {

bool IsNumber(FieldKind kind) { return IsIntegerKind(kind) || IsFloatKind(kind); }

// Reads the records of ascending `cells` a piece at a time and hands each
// record, with its cells [first, end), to `visit`, which changes the bytes
// in place. The records read cover at most kPieceBytes beyond the one asked for.
class RecordPieces {
 public:
  // 256 KiB per piece.
  static constexpr uint64_t kPieceBytes = uint64_t{256} << 10;

  explicit RecordPieces(const EditSession& session)
      : session_(session), recordSize_(session.schema().recordSize) {}

  template <typename Visit>
  Status ForEach(const std::vector<GridCell>& cells, Visit visit) {
    // Records per piece, at least one when a record is larger than a piece: for 100-byte records,
    // 262144 / 100 = 2621.
    const auto reach = static_cast<int64_t>(std::max<uint64_t>(1, kPieceBytes / recordSize_));
    std::vector<uint8_t> piece;
    std::vector<uint8_t> record(recordSize_);
    int64_t pieceFirst = 0;
    int64_t pieceCount = 0;
    // Cells are sorted, so the cells of one record are adjacent and form [i, end).
    for (size_t i = 0; i < cells.size();) {
      const int64_t row = cells[i].record;
      size_t end = i + 1;
      while (end < cells.size() && cells[end].record == row) ++end;
      // pieceCount starts at 0, so the first record always reads a piece.
      if (row < pieceFirst || row >= pieceFirst + pieceCount) {
        // From this record up to the last one asked for within reach.
        int64_t last = row;
        // The piece runs to the last requested record below row + reach, including unrequested
        // rows between: with a reach of 2621, rows 10, 12 and 3000 read 10..12, then a new piece
        // at 3000.
        for (size_t k = end; k < cells.size() && cells[k].record < row + reach; ++k) {
          last = cells[k].record;
        }
        pieceFirst = row;
        pieceCount = last - row + 1;
        piece.resize(static_cast<size_t>(pieceCount) * recordSize_);
        if (Status read = session_.ReadRecords(pieceFirst, pieceCount, piece.data()); !read.ok()) {
          return read;
        }
      }
      // `before` stays the bytes as read; `record` is the copy the lambda changes.
      const uint8_t* before = piece.data() + static_cast<size_t>(row - pieceFirst) * recordSize_;
      std::copy(before, before + recordSize_, record.begin());
      visit(row, before, record.data(), i, end);
      i = end;
    }
    return Status::Ok();
  }

 private:
  const EditSession& session_;
  uint32_t recordSize_;
};

// Only the first kListed refusals are kept, but every one is counted.
void Refuse(GridChange* change, RefusedCell refused) {
  if (change->refused.size() < GridChange::kListed) change->refused.push_back(std::move(refused));
  ++change->refusedCount;
}

// The position of `field` among `fields`.
size_t IndexOf(const std::vector<uint32_t>& fields, uint32_t field) {
  // Returns fields.size() when `field` is absent.
  return static_cast<size_t>(std::find(fields.begin(), fields.end(), field) - fields.begin());
}

}  // namespace

ExpressionFault ParseFill(const TableSchema& schema, const std::vector<uint32_t>& fields,
                          const std::string& text, std::vector<FieldAssignment>* perField) {
  perField->clear();
  for (uint32_t f : fields) {
    const FieldSpec& field = schema.fields[f];
    std::string op = "=";
    std::string value = text;
    // A leading '=' sets the rest as it stands, so "=-3" sets -3 instead of subtracting 3.
    if (!text.empty() && text[0] == '=') {
      value = text.substr(1);
    } else if (!text.empty() && IsNumber(field.kind) &&
               (text[0] == '+' || text[0] == '-' || text[0] == '*')) {
      // The operator becomes "+=", "-=" or "*=": "*1.1" on a field Edit3 parses as "Edit3*=1.1".
      // For a text field, "+5" keeps "=" and sets "+5".
      op = text.substr(0, 1) + "=";
      value = text.substr(1);
    }
    // The field by its control name where it has one: labels may repeat.
    const std::string& name = field.control.empty() ? field.label : field.control;
    std::vector<FieldAssignment> parsed;
    // Each field is parsed on its own, so the first field that refuses the text ends the loop with
    // its fault.
    if (ExpressionFault fault = ParseFieldAssignments(schema, {name + op + value}, &parsed)) {
      if (fault.kind == ExpressionFault::Kind::kBadNumber ||
          fault.kind == ExpressionFault::Kind::kDoesNotFit) {
        fault.text = field.name();  // which column refuses it; the value is the caller's
      }
      return fault;
    }
    // Pinned to f, so perField[i] always answers fields[i].
    parsed.front().field = f;
    perField->push_back(std::move(parsed.front()));
  }
  // An empty fault means every field parsed.
  return {};
}

Status MakeFill(const EditSession& session, const std::vector<GridCell>& cells,
                const std::vector<uint32_t>& fields, const std::vector<FieldAssignment>& perField,
                GridChange* change) {
  const TableSchema& schema = session.schema();
  // One single-assignment list per field, the form ApplyAssignments takes.
  std::vector<std::vector<FieldAssignment>> single;
  for (const FieldAssignment& a : perField) single.push_back({a});
  RecordPieces pieces(session);
  return pieces.ForEach(
      cells, [&](int64_t row, const uint8_t* before, uint8_t* record, size_t first, size_t end) {
        int64_t changed = 0;
        for (size_t i = first; i < end; ++i) {
          const size_t k = IndexOf(fields, cells[i].field);
          // Cells whose field is not among `fields` are left as they are.
          if (k == fields.size()) continue;
          if (ChangeProblem problem = ApplyAssignments(schema, single[k], record, &changed)) {
            Refuse(change, {cells[i], problem, {}});
          }
        }
        // Reached only while nothing is refused, this one record's cells included.
        if (change->refusedCount == 0) change->edit.Change(row, before, record, changed);
      });
}

Status MakeReplace(const EditSession& session, const std::vector<GridCell>& cells,
                   const std::string& from, const std::string& to, bool regex,
                   ExpressionFault* fault, GridChange* change) {
  const TableSchema& schema = session.schema();
  *fault = {};
  // One replacement per text field among the cells.
  std::vector<int> byField(schema.fields.size(), -1);
  std::vector<TextReplacement> replacements;
  for (const GridCell& cell : cells) {
    const FieldSpec& field = schema.fields[cell.field];
    if (field.kind != FieldKind::Text || byField[cell.field] >= 0) continue;
    TextReplacement r;
    const std::string& name = field.control.empty() ? field.label : field.control;
    // A bad pattern returns a success status with *fault set, before any record is read or the
    // change touched.
    if ((*fault = ParseTextReplacement(schema, name, from, to, regex, &r))) return Status::Ok();
    r.field = cell.field;
    byField[cell.field] = static_cast<int>(replacements.size());
    replacements.push_back(std::move(r));
  }
  // When no cell holds text, the result is the kNotText fault, again with a success status.
  if (replacements.empty()) {
    fault->kind = ExpressionFault::Kind::kNotText;
    return Status::Ok();
  }
  RecordPieces pieces(session);
  return pieces.ForEach(
      cells, [&](int64_t row, const uint8_t* before, uint8_t* record, size_t first, size_t end) {
        int64_t changed = 0;
        for (size_t i = first; i < end; ++i) {
          const int r = byField[cells[i].field];
          // Cells of fields that hold no text are passed over.
          if (r < 0) continue;
          if (ChangeProblem problem = ApplyReplacement(schema, replacements[static_cast<size_t>(r)],
                                                       record, &changed)) {
            Refuse(change, {cells[i], problem, {}});
          }
        }
        if (change->refusedCount == 0) change->edit.Change(row, before, record, changed);
      });
}

Status MakePaste(const EditSession& session, const std::vector<GridCell>& cells,
                 const std::vector<std::string>& texts, GridChange* change) {
  const TableSchema& schema = session.schema();
  RecordPieces pieces(session);
  return pieces.ForEach(
      cells, [&](int64_t row, const uint8_t* before, uint8_t* record, size_t first, size_t end) {
        int64_t changed = 0;
        for (size_t i = first; i < end; ++i) {
          const FieldSpec& field = schema.fields[cells[i].field];
          // A text the box would store as a default, or would refuse, is refused here with the
          // check's reason.
          const BoxCheck check = CheckBoxText(field, texts[i]);
          if (check.verdict != BoxCheck::Verdict::Fine) {
            Refuse(change, {cells[i], {}, check.why});
            continue;
          }
          // The text is stored into a zeroed scratch field of the field's width first, so a failed
          // store leaves the record untouched and the result can be compared.
          std::vector<uint8_t> scratch(field.width, 0);
          const FieldPlace place{0, field.width, field.kind};
          if (Status failure = StoreField(place, texts[i], field.parseDefault, field.name(),
                                          scratch.data(), nullptr, field.parseDefaultReal);
              !failure.ok()) {
            Refuse(change, {cells[i], {}, std::move(failure)});
            continue;
          }
          // Only a field whose bytes differ is copied and counted in `changed`.
          if (!std::equal(scratch.begin(), scratch.end(), record + field.offset)) {
            std::copy(scratch.begin(), scratch.end(), record + field.offset);
            ++changed;
          }
        }
        if (change->refusedCount == 0) change->edit.Change(row, before, record, changed);
      });
}

void MakeAppend(const EditSession& session, uint32_t firstField,
                const std::vector<std::vector<std::string>>& rows, GridChange* change) {
  const TableSchema& schema = session.schema();
  std::vector<uint8_t> record(schema.recordSize);
  for (size_t i = 0; i < rows.size(); ++i) {
    // New records are numbered after the session's current rows, so row 0 of `rows` in a 40-record
    // table is record 40.
    const int64_t row = session.rowCount() + static_cast<int64_t>(i);
    std::vector<std::string> boxes(schema.fields.size());
    bool fine = true;
    // Text j fills field firstField + j; fields without a text keep empty boxes.
    for (size_t j = 0; j < rows[i].size(); ++j) {
      const auto field = static_cast<uint32_t>(firstField + j);
      const BoxCheck check = CheckBoxText(schema.fields[field], rows[i][j]);
      if (check.verdict != BoxCheck::Verdict::Fine) {
        Refuse(change, {{row, field}, {}, check.why});
        fine = false;
      }
      boxes[field] = rows[i][j];
    }
    if (!fine) continue;
    // The buffer is reused across rows, so it is zeroed before each build.
    std::fill(record.begin(), record.end(), uint8_t{0});
    if (Status built = BoxesToRecord(schema, boxes, record.data()); !built.ok()) {
      // A failed build is charged to the row's first field.
      Refuse(change, {{row, firstField}, {}, std::move(built)});
      continue;
    }
    // Appended only while no cell has been refused.
    if (change->refusedCount == 0) change->edit.Append(row, record.data());
  }
}

}  // namespace tbl
