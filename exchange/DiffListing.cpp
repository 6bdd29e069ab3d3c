/*
 * Lists the differences between two table files. DiffTableFiles reports added and changed records
 * to a Collector, which turns each one into a DiffEntry. The removed records are then read back
 * from the old file by index and appended after them. FieldRows lays out one record's two versions
 * field by field, adding rows of hex bytes for what no box shows. ReadOneRecord fetches the single
 * record that FieldRows needs from either file.
 */
#include "exchange/DiffListing.h"

#include "editor/RecordBoxes.h"

namespace tbl {
namespace {

// Turns each added or changed record that DiffTableFiles reports into a DiffEntry appended to
// entries_; removed records are added afterwards by ListDifferences itself.
class Collector : public DiffVisitor {
 public:
  Collector(const TableSchema& schema, std::vector<DiffEntry>* entries)
      : schema_(schema), entries_(entries) {}

  Status Added(int64_t newIndex, const uint8_t* record) override {
    entries_->push_back({DiffEntry::Kind::Added,
                         -1,
                         newIndex,
                         RecordId(record, schema_.recordSize),
                         RecordName(schema_, record),
                         {}});
    return Status::Ok();
  }

  // The id and name come from the old version; the new version supplies only newName, so a renamed
  // record shows both names.
  Status Changed(const RecordPair& pair, const uint8_t* oldRecord,
                 const uint8_t* newRecord) override {
    entries_->push_back({DiffEntry::Kind::Changed, pair.oldIndex, pair.newIndex,
                         RecordId(oldRecord, schema_.recordSize), RecordName(schema_, oldRecord),
                         RecordName(schema_, newRecord)});
    return Status::Ok();
  }

 private:
  const TableSchema& schema_;
  std::vector<DiffEntry>* entries_;
};

}  // namespace

Status ListDifferences(Env* env, const TableSchema& schema, const std::string& oldPath,
                       const std::string& newPath, DiffMatch match, std::vector<DiffEntry>* entries,
                       TableDifferences* differences) {
  entries->clear();
  TableDifferences own;
  // A local TableDifferences is used when the caller passes none, because the removed indices in d
  // are still needed below.
  TableDifferences* d = differences ? differences : &own;
  Collector collector(schema, entries);
  Status s = DiffTableFiles(env, oldPath, newPath, schema.recordSize, match, d, &collector);
  if (s.ok()) {
    s = VisitRecords(env, oldPath, schema.recordSize, d->removed,
                     [&](int64_t index, const uint8_t* record) {
                       entries->push_back({DiffEntry::Kind::Removed,
                                           index,
                                           -1,
                                           RecordId(record, schema.recordSize),
                                           RecordName(schema, record),
                                           {}});
                       return Status::Ok();
                     });
  }
  // On any failure the partly filled list is emptied, so the caller sees either every entry or
  // none.
  if (!s.ok()) entries->clear();
  return s;
}

std::vector<FieldRow> FieldRows(const TableSchema& schema, const uint8_t* oldRecord,
                                const uint8_t* newRecord) {
  std::vector<FieldRow> rows;
  std::vector<std::string> oldBoxes;
  std::vector<std::string> newBoxes;
  if (oldRecord) oldBoxes = RecordToBoxes(schema, oldRecord);
  if (newRecord) newBoxes = RecordToBoxes(schema, newRecord);
  const bool both = oldRecord && newRecord;
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    FieldRow row;
    row.name = schema.fields[f].name();
    if (oldRecord) row.oldText = oldBoxes[f];
    if (newRecord) row.newText = newBoxes[f];
    // With one version missing, every field row counts as changed, even one whose text is empty.
    row.changed = !both || row.oldText != row.newText;
    rows.push_back(std::move(row));
  }
  // For example, offset 12 gives the row name "@12".
  auto bytesRow = [](uint32_t offset) { return "@" + std::to_string(offset); };
  if (both) {
    for (const FieldDifference& d : CompareRecords(schema, oldRecord, newRecord)) {
      // Only differences marked hidden get a byte row of their own, with both versions in hex.
      if (d.hidden) {
        rows.push_back({bytesRow(d.offset), HexBytes(d.oldValue), HexBytes(d.newValue), true});
      }
    }
  } else if (oldRecord || newRecord) {
    // For a record in one version only, each byte run goes in that version's column and the other
    // column stays empty.
    for (const ByteRun& run : BytesBeyondBoxes(schema, oldRecord ? oldRecord : newRecord)) {
      FieldRow row{bytesRow(run.offset), {}, {}, true};
      (oldRecord ? row.oldText : row.newText) = HexBytes(run.bytes);
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

Status ReadOneRecord(Env* env, const std::string& path, uint32_t recordSize, int64_t index,
                     std::vector<uint8_t>* record) {
  // VisitRecords is given only {index}, so the callback copies recordSize bytes from that one
  // record.
  return VisitRecords(env, path, recordSize, {index}, [&](int64_t, const uint8_t* bytes) {
    record->assign(bytes, bytes + recordSize);
    return Status::Ok();
  });
}

}  // namespace tbl
