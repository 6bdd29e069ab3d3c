/*
 * Works out a three-way merge of fixed-size record tables and then streams the merged table.
 * Analyze opens three RecordReaders, InStep compares the records at each shared place block by
 * block, and Rest matches what follows by index or by runs of equal IDs. Each match goes to Group
 * or Repeated, which record edits to OURS's records, appends after them, and conflicts; records
 * merged unit by unit are kept in a byte pool. Choices must then be set, after which Next builds a
 * plan once and streams OURS with the plan's replacements and drops, then the appends.
 * WriteMergedTable drives Next after a Rewind.
 */
#include "exchange/TableMerge.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <tuple>

#include "editor/BoxCheck.h"
#include "editor/RecordBoxes.h"
#include "exchange/RecordReader.h"
#include "tablefile/TableWriter.h"

namespace tbl {
namespace {

using versions::IdEntry;
using versions::ReadIds;
using versions::RecordReader;

// A record of one version: its index, and its bytes while they are at hand
// (null: the version has no such record).
struct Rec {
  // Group and AddConflict test `bytes`, not `index`, to tell whether the version has the record.
  int64_t index = -1;
  const uint8_t* bytes = nullptr;
};

// Where the merged record comes from in place of OURS's.
enum class Source : uint8_t { Drop, Theirs, Base, Merged };

// OURS's record `ours` is dropped, or replaced by record `index` of THEIRS
// or BASE, or by the merged record at `index` in the pool.
struct Edit {
  // OURS's index that Next compares against its running position, so a plan must be sorted by it.
  int64_t ours;
  Source source;
  // THEIRS's or BASE's record index, or for Merged a byte offset into the pool; unused for Drop.
  int64_t index;
};

// A record written after OURS's, in the order of `key` (THEIRS's index).
struct Append {
  // Sorting by key puts THEIRS's appends in THEIRS's order and, through kAfterTheirs, BASE's after
  // them.
  int64_t key;
  Source source;
  int64_t index;
};

// A part of the record that merges as one: a box field, a fixed field or
// a run of bytes no field covers.
struct Unit {
  uint32_t offset;
  uint32_t width;
  // Index into schema.fields when the unit is a box field.
  int64_t field;  // -1 when no box shows it
};

// Box fields, fixed fields and gaps all become units, sorted by offset so MergeFields walks a
// record front to back. Example: recordSize 100 and a unit at offset 96 of width 8 becomes width
// 4; one at offset 100 or of width 0 is left out.
std::vector<Unit> UnitsOf(const TableSchema& schema) {
  std::vector<Unit> units;
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    units.push_back({schema.fields[f].offset, schema.fields[f].width, static_cast<int64_t>(f)});
  }
  for (const FixedField& fixed : schema.fixed) units.push_back({fixed.offset, fixed.width, -1});
  for (const ByteRange& gap : LayoutGaps(schema)) units.push_back({gap.offset, gap.width, -1});
  std::sort(units.begin(), units.end(),
            [](const Unit& a, const Unit& b) { return a.offset < b.offset; });
  // A unit reaching past the record (a faulty layout) is cut at its end.
  std::vector<Unit> inside;
  for (Unit u : units) {
    if (u.offset >= schema.recordSize || u.width == 0) continue;
    u.width = std::min(u.width, schema.recordSize - u.offset);
    inside.push_back(u);
  }
  return inside;
}

int64_t Max3(int64_t a, int64_t b, int64_t c) { return std::max(a, std::max(b, c)); }
int64_t Min3(int64_t a, int64_t b, int64_t c) { return std::min(a, std::min(b, c)); }

// The order key of a record appended from BASE: after THEIRS's.
constexpr int64_t kAfterTheirs = int64_t{1} << 40;

}  // namespace

struct TableMerge::Impl {
  // What a conflict needs beyond what it shows.
  struct Place {
    // Byte offset in `pool` of the record that Plan writes the chosen bytes into.
    int64_t pool = -1;                              // Field, Bytes: the merged record
    // Each version's raw bytes of the unit; Plan copies one of them back for an Ours, Theirs or
    // Base choice.
    std::string baseBytes, oursBytes, theirsBytes;  // Field: the raw bytes
    // RepeatedId: the moved records with the ID in each version.
    std::vector<int64_t> baseRecords, oursRecords, theirsRecords;
  };

  Env* env = nullptr;
  const TableSchema* schema = nullptr;
  uint32_t size = 0;
  std::string basePath, oursPath, theirsPath;
  std::vector<Unit> units;
  std::vector<Edit> edits;
  std::vector<Append> appends;
  // Merged records of `size` bytes each, back to back; Edit and Place refer to them by byte
  // offset.
  std::vector<uint8_t> pool;
  // Parallel to *conflicts: AddConflict grows both together and SortConflicts reorders both with
  // one permutation.
  std::vector<Place> places;
  std::vector<MergeChoice> choices;
  std::vector<MergeConflict>* conflicts = nullptr;

  // Writing.
  bool planned = false;
  // The same readers serve analysis and writing; they are rewound between the two passes.
  RecordReader base, ours, theirs;
  // Analysis edits plus those that follow from choices, sorted by OURS's index; Next walks it with
  // nextEdit.
  std::vector<Edit> plan;
  std::vector<Append> tail;
  size_t nextEdit = 0;
  size_t nextAppend = 0;
  int64_t nextOurs = 0;
  // OURS's block at hand while writing: records [blockFirst, blockEnd).
  const uint8_t* block = nullptr;
  int64_t blockFirst = 0;
  int64_t blockEnd = 0;

  // Names the record by OURS's bytes if present, else THEIRS's, else BASE's.
  std::string Name(const Rec& b, const Rec& o, const Rec& t) const {
    const uint8_t* record = o.bytes ? o.bytes : t.bytes ? t.bytes : b.bytes;
    return RecordName(*schema, record);
  }

  // The ID comes from the same first present record; an index is -1 where that version lacks the
  // record. The returned reference lives in a vector, so callers fill it in before adding another
  // conflict.
  MergeConflict& AddConflict(MergeConflict::Kind kind, const Rec& b, const Rec& o, const Rec& t) {
    MergeConflict c;
    c.kind = kind;
    const uint8_t* record = o.bytes ? o.bytes : t.bytes ? t.bytes : b.bytes;
    c.id = RecordId(record, size);
    c.name = Name(b, o, t);
    c.baseIndex = b.bytes ? b.index : -1;
    c.oursIndex = o.bytes ? o.index : -1;
    c.theirsIndex = t.bytes ? t.index : -1;
    conflicts->push_back(std::move(c));
    places.emplace_back();
    return conflicts->back();
  }

  // All three versions have the record, and both sides changed it
  // differently as a whole: merged unit by unit into a record of its own.
  void MergeFields(const Rec& b, const Rec& o, const Rec& t) {
    // Offset of this record in the pool, taken before the pool grows.
    const int64_t at = static_cast<int64_t>(pool.size());
    // Starting from OURS's bytes leaves every unit where OURS changed and THEIRS did not as OURS
    // has it.
    pool.insert(pool.end(), o.bytes, o.bytes + size);
    for (const Unit& u : units) {
      const uint8_t* bu = b.bytes + u.offset;
      const uint8_t* ou = o.bytes + u.offset;
      const uint8_t* tu = t.bytes + u.offset;
      // OURS left the unit as BASE had it, so THEIRS's bytes are taken, changed or not.
      if (std::memcmp(ou, bu, u.width) == 0) {
        std::memcpy(pool.data() + at + u.offset, tu, u.width);
        continue;
      }
      // THEIRS unchanged, or both sides alike: OURS's bytes, already in the pool, stand.
      if (std::memcmp(tu, bu, u.width) == 0 || std::memcmp(ou, tu, u.width) == 0) continue;
      auto raw = [&](const uint8_t* p) {
        return std::string(reinterpret_cast<const char*>(p), u.width);
      };
      bool shown = false;
      std::string texts[3];
      if (u.field >= 0) {
        const FieldSpec& field = schema->fields[static_cast<size_t>(u.field)];
        const FieldPlace place{field.offset, field.width, field.kind};
        texts[0] = DisplayField(place, b.bytes, BoxLineMode(field));
        texts[1] = DisplayField(place, o.bytes, BoxLineMode(field));
        texts[2] = DisplayField(place, t.bytes, BoxLineMode(field));
        // A Field conflict only when the shown texts differ; equal texts over different bytes
        // become a Bytes conflict showing raw bytes.
        shown = texts[1] != texts[2];  // else only bytes past a text's end differ
      }
      MergeConflict& c =
          AddConflict(shown ? MergeConflict::Kind::Field : MergeConflict::Kind::Bytes, b, o, t);
      // Bytes conflicts have no box field; 0 is a placeholder and offset and width locate the run.
      c.field = u.field >= 0 ? static_cast<size_t>(u.field) : 0;
      c.offset = u.offset;
      c.width = u.width;
      Place& p = places.back();
      p.pool = at;
      p.baseBytes = raw(bu);
      p.oursBytes = raw(ou);
      p.theirsBytes = raw(tu);
      if (shown) {
        c.baseValue = std::move(texts[0]);
        c.oursValue = std::move(texts[1]);
        c.theirsValue = std::move(texts[2]);
      } else {
        c.baseValue = p.baseBytes;
        c.oursValue = p.oursBytes;
        c.theirsValue = p.theirsBytes;
      }
    }
    // The merged record replaces OURS's even when every unit resolved; a conflicting unit keeps
    // OURS's bytes until Plan writes the choice.
    edits.push_back({o.index, Source::Merged, at});
  }

  // A record in every version it is in, matched.
  void Group(const Rec& b, const Rec& o, const Rec& t) {
    auto same = [&](const uint8_t* x, const uint8_t* y) { return std::memcmp(x, y, size) == 0; };
    if (b.bytes && o.bytes && t.bytes) {
      // OURS unchanged: THEIRS's record is taken only if THEIRS changed it. OURS changed: THEIRS
      // unchanged or equal to OURS leaves OURS's record as is.
      if (same(o.bytes, b.bytes)) {
        if (!same(t.bytes, b.bytes)) edits.push_back({o.index, Source::Theirs, t.index});
      } else if (!same(t.bytes, b.bytes) && !same(o.bytes, t.bytes)) {
        MergeFields(b, o, t);
      }
    } else if (b.bytes && o.bytes) {  // deleted by THEIRS
      if (same(o.bytes, b.bytes)) {
        // THEIRS deleted a record OURS left alone, so it is dropped; had OURS changed it, a
        // conflict arises.
        edits.push_back({o.index, Source::Drop, 0});
      } else {
        AddConflict(MergeConflict::Kind::DeletedChanged, b, o, t);
      }
    } else if (b.bytes && t.bytes) {  // deleted by OURS
      // OURS deleted it; if THEIRS left it unchanged it stays deleted with no edit.
      if (!same(t.bytes, b.bytes)) AddConflict(MergeConflict::Kind::DeletedChanged, b, o, t);
    } else if (o.bytes && t.bytes) {  // added on both sides
      // Added alike on both sides, OURS's copy stays with no edit.
      if (!same(o.bytes, t.bytes)) AddConflict(MergeConflict::Kind::BothAdded, b, o, t);
    } else if (t.bytes) {
      // Only THEIRS has it: appended. Only OURS: kept. Only BASE: deleted on both sides, nothing
      // emitted.
      appends.push_back({t.index, Source::Theirs, t.index});
    }
  }

  // OURS's records `oursRecords` become `records` of version `source`:
  // pair by pair in place, OURS's extra ones dropped, the other's extra
  // ones appended.
  void TakeRecords(const std::vector<int64_t>& oursRecords, Source source,
                   const std::vector<int64_t>& records, std::vector<Edit>* toEdits,
                   std::vector<Append>* toAppends) const {
    // Example: OURS's 3 against the other's 2 gives two replacements and one drop; OURS's 1
    // against 3 gives one replacement and two appends.
    const size_t paired = std::min(oursRecords.size(), records.size());
    for (size_t k = 0; k < oursRecords.size(); ++k) {
      toEdits->push_back(k < paired ? Edit{oursRecords[k], source, records[k]}
                                    : Edit{oursRecords[k], Source::Drop, 0});
    }
    for (size_t k = paired; k < records.size(); ++k) {
      int64_t key = source == Source::Theirs ? records[k] : kAfterTheirs + records[k];
      toAppends->push_back({key, source, records[k]});
    }
  }

  // An ID with more than one record among the moved ones of some version.
  Status Repeated(const std::vector<IdEntry>* groups[3], const size_t begin[3],
                  const size_t end[3]) {
    // Each version's records for the ID are read in entry order and joined, so the versions are
    // compared as whole sequences.
    RecordReader* readers[3] = {&base, &ours, &theirs};
    std::vector<int64_t> indices[3];
    std::vector<uint8_t> bytes[3];
    for (int v = 0; v < 3; ++v) {
      for (size_t k = begin[v]; k < end[v]; ++k) {
        const int64_t i = (*groups[v])[k].index;
        const uint8_t* record = nullptr;
        if (Status s = readers[v]->Get(i, &record); !s.ok()) return s;
        indices[v].push_back(i);
        bytes[v].insert(bytes[v].end(), record, record + size);
      }
    }
    const bool oursSame = bytes[1] == bytes[0];
    const bool theirsSame = bytes[2] == bytes[0];
    // THEIRS unchanged or both alike: OURS's records stay.
    if (theirsSame || bytes[1] == bytes[2]) return Status::Ok();
    // Only THEIRS changed the group, so THEIRS's records take the places of OURS's.
    if (oursSame) {
      TakeRecords(indices[1], Source::Theirs, indices[2], &edits, &appends);
      return Status::Ok();
    }
    // A version with none of the records keeps an empty Rec, so AddConflict gives it index -1.
    Rec r[3];
    for (int v = 0; v < 3; ++v) {
      if (!indices[v].empty()) r[v] = {indices[v][0], bytes[v].data()};
    }
    MergeConflict& c = AddConflict(MergeConflict::Kind::RepeatedId, r[0], r[1], r[2]);
    // The values shown are how many records each version has for the ID.
    c.baseValue = std::to_string(indices[0].size());
    c.oursValue = std::to_string(indices[1].size());
    c.theirsValue = std::to_string(indices[2].size());
    Place& p = places.back();
    p.baseRecords = std::move(indices[0]);
    p.oursRecords = std::move(indices[1]);
    p.theirsRecords = std::move(indices[2]);
    return Status::Ok();
  }

  // The records at each place from 0 on while the three versions' IDs
  // agree there (by index: while all three have one). Sets *from to the
  // first place where they do not.
  Status InStep(bool byId, int64_t* from) {
    // Only places that all three files have can be compared side by side.
    const int64_t both = Min3(base.count(), ours.count(), theirs.count());
    int64_t first = 0;
    while (first < both) {
      const uint8_t* blocks[3] = {};
      int64_t records[3] = {};
      if (Status s = base.Block(first, &blocks[0], &records[0]); !s.ok()) return s;
      if (Status s = ours.Block(first, &blocks[1], &records[1]); !s.ok()) return s;
      if (Status s = theirs.Block(first, &blocks[2], &records[2]); !s.ok()) return s;
      // A step covers the fewest records any of the three blocks holds, capped at the places left.
      const int64_t n = std::min(Min3(records[0], records[1], records[2]), both - first);
      for (int64_t k = 0; k < n; ++k) {
        const size_t at = static_cast<size_t>(k) * size;
        const uint8_t* b = blocks[0] + at;
        const uint8_t* o = blocks[1] + at;
        const uint8_t* t = blocks[2] + at;
        const bool oursSame = std::memcmp(o, b, size) == 0;
        // Identical records need no ID check, so equal runs stay in step even when matching by ID.
        if (oursSame && std::memcmp(t, b, size) == 0) continue;
        if (byId) {
          const int32_t id = RecordId(b, size);
          // The first place where the IDs part ends the in-step pass; Rest matches everything from
          // there.
          if (RecordId(o, size) != id || RecordId(t, size) != id) {
            *from = first + k;
            return Status::Ok();
          }
        }
        const int64_t i = first + k;
        Group({i, b}, {i, o}, {i, t});
      }
      first += n;
    }
    *from = both;
    return Status::Ok();
  }

  // By index, every place up to the largest count is grouped, with a version too short left empty.
  // By ID, the walk takes the smallest ID at the three heads and each version's run of that ID, so
  // it expects each entry list grouped in ascending ID order.
  Status Rest(bool byId, int64_t from) {
    RecordReader* readers[3] = {&base, &ours, &theirs};
    if (!byId) {
      const int64_t last = Max3(base.count(), ours.count(), theirs.count());
      for (int64_t i = from; i < last; ++i) {
        Rec r[3];
        for (int v = 0; v < 3; ++v) {
          if (i >= readers[v]->count()) continue;
          r[v].index = i;
          if (Status s = readers[v]->Get(i, &r[v].bytes); !s.ok()) return s;
        }
        Group(r[0], r[1], r[2]);
      }
      return Status::Ok();
    }
    std::vector<IdEntry> entries[3];
    for (int v = 0; v < 3; ++v) {
      if (Status s = ReadIds(*readers[v], size, from, &entries[v]); !s.ok()) return s;
      // Rewound after ReadIds and before the Get calls below.
      readers[v]->Rewind();
    }
    const std::vector<IdEntry>* groups[3] = {&entries[0], &entries[1], &entries[2]};
    size_t at[3] = {0, 0, 0};
    for (;;) {
      bool any = false;
      int32_t id = 0;
      for (int v = 0; v < 3; ++v) {
        // Picks the smallest ID among the three heads.
        if (at[v] < entries[v].size() && (!any || entries[v][at[v]].id < id)) {
          id = entries[v][at[v]].id;
          any = true;
        }
      }
      if (!any) break;
      size_t end[3];
      bool repeated = false;
      for (int v = 0; v < 3; ++v) {
        end[v] = at[v];
        while (end[v] < entries[v].size() && entries[v][end[v]].id == id) ++end[v];
        // More than one entry for the ID in any version sends the whole run to Repeated. Example:
        // ID 7 twice in OURS and once in BASE.
        repeated = repeated || end[v] - at[v] > 1;
      }
      if (repeated) {
        if (Status s = Repeated(groups, at, end); !s.ok()) return s;
      } else {
        Rec r[3];
        for (int v = 0; v < 3; ++v) {
          if (end[v] == at[v]) continue;
          r[v].index = entries[v][at[v]].index;
          if (Status s = readers[v]->Get(r[v].index, &r[v].bytes); !s.ok()) return s;
        }
        Group(r[0], r[1], r[2]);
      }
      // Moves each head past its run; a version without the ID keeps its place.
      for (int v = 0; v < 3; ++v) at[v] = end[v];
    }
    return Status::Ok();
  }

  // Conflicts by OURS's place, then THEIRS's, then BASE's; a record's in
  // field order.
  void SortConflicts() {
    std::vector<size_t> order(conflicts->size());
    std::iota(order.begin(), order.end(), size_t{0});
    auto key = [&](size_t n) {
      const MergeConflict& c = (*conflicts)[n];
      // A missing index (-1) sorts last, so conflicts without an OURS record follow those with
      // one.
      auto place = [](int64_t i) { return i < 0 ? INT64_MAX : i; };
      return std::make_tuple(place(c.oursIndex), place(c.theirsIndex), place(c.baseIndex),
                             c.offset);
    };
    // The permutation moves each Place with its conflict; the stable sort keeps creation order on
    // ties.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return key(a) < key(b); });
    std::vector<MergeConflict> sorted;
    std::vector<Place> sortedPlaces;
    for (size_t n : order) {
      sorted.push_back(std::move((*conflicts)[n]));
      sortedPlaces.push_back(std::move(places[n]));
    }
    *conflicts = std::move(sorted);
    places = std::move(sortedPlaces);
  }

  // The edits and appends with every conflict's choice, in order.
  Status Plan() {
    // Copies so that each planning starts from the analysis's edits and appends alone.
    plan = edits;
    tail = appends;
    for (size_t n = 0; n < conflicts->size(); ++n) {
      const MergeConflict& c = (*conflicts)[n];
      const MergeChoice& choice = choices[n];
      const Place& p = places[n];
      using Take = MergeChoice::Take;
      if (choice.take == Take::Undecided) {
        // Fails on the first undecided conflict, numbered from 1.
        return Status::Of(StatusCode::kUndecidedConflict, {std::to_string(n + 1)});
      }
      switch (c.kind) {
        case MergeConflict::Kind::Field:
        case MergeConflict::Kind::Bytes: {
          uint8_t* record = pool.data() + p.pool;
          // A typed value for a box field is stored as box text; a Bytes value is copied raw
          // below.
          if (choice.take == Take::Value && c.kind == MergeConflict::Kind::Field) {
            if (Status s = StoreBoxText(*schema, c.field, choice.value, record); !s.ok()) return s;
            break;
          }
          // Ours copies OURS's bytes back explicitly, since an earlier plan may have written
          // another choice into the pool.
          const std::string& bytes = choice.take == Take::Value    ? choice.value
                                     : choice.take == Take::Theirs ? p.theirsBytes
                                     : choice.take == Take::Base   ? p.baseBytes
                                                                   : p.oursBytes;
          // A raw choice must match the unit's width exactly.
          if (bytes.size() != c.width) {
            return Status::Of(
                StatusCode::kChoiceWidth,
                {std::to_string(n + 1), std::to_string(c.width), std::to_string(bytes.size())});
          }
          std::memcpy(record + c.offset, bytes.data(), bytes.size());
          break;
        }
        case MergeConflict::Kind::DeletedChanged:
          // THEIRS deleted it: Theirs drops OURS's record, Base restores BASE's in place, and Ours
          // keeps OURS's with no edit.
          if (c.oursIndex >= 0) {  // deleted by THEIRS, changed by OURS
            if (choice.take == Take::Theirs) plan.push_back({c.oursIndex, Source::Drop, 0});
            if (choice.take == Take::Base) plan.push_back({c.oursIndex, Source::Base, c.baseIndex});
          } else {  // deleted by OURS, changed by THEIRS
            // OURS deleted it: Theirs or Base appends that version's record, and Ours leaves it
            // deleted.
            if (choice.take == Take::Theirs)
              tail.push_back({c.theirsIndex, Source::Theirs, c.theirsIndex});
            if (choice.take == Take::Base)
              tail.push_back({c.theirsIndex, Source::Base, c.baseIndex});
          }
          break;
        case MergeConflict::Kind::BothAdded:
          // Theirs replaces OURS's record in place; Base (neither) drops it; Ours keeps it.
          if (choice.take == Take::Theirs)
            plan.push_back({c.oursIndex, Source::Theirs, c.theirsIndex});
          if (choice.take == Take::Base) plan.push_back({c.oursIndex, Source::Drop, 0});
          break;
        case MergeConflict::Kind::RepeatedId:
          // Ours keeps OURS's records; the other two replace them pair by pair as in the analysis.
          if (choice.take == Take::Theirs)
            TakeRecords(p.oursRecords, Source::Theirs, p.theirsRecords, &plan, &tail);
          if (choice.take == Take::Base)
            TakeRecords(p.oursRecords, Source::Base, p.baseRecords, &plan, &tail);
          break;
      }
    }
    // Next can only match edits by stepping through OURS's indices in ascending order.
    std::stable_sort(plan.begin(), plan.end(),
                     [](const Edit& a, const Edit& b) { return a.ours < b.ours; });
    std::stable_sort(tail.begin(), tail.end(),
                     [](const Append& a, const Append& b) { return a.key < b.key; });
    return Status::Ok();
  }

  // Drop writes nothing into `record`; Next skips drops before calling.
  Status Copy(Source source, int64_t index, uint8_t* record) {
    const uint8_t* from = nullptr;
    switch (source) {
      case Source::Theirs:
        if (Status s = theirs.Get(index, &from); !s.ok()) return s;
        break;
      case Source::Base:
        if (Status s = base.Get(index, &from); !s.ok()) return s;
        break;
      case Source::Merged:
        from = pool.data() + index;
        break;
      case Source::Drop:
        return Status::Ok();
    }
    std::memcpy(record, from, size);
    return Status::Ok();
  }
};

TableMerge::TableMerge() : impl_(std::make_unique<Impl>()) {}
TableMerge::~TableMerge() = default;

Status TableMerge::Analyze(Env* env, const TableSchema& schema, const std::string& basePath,
                           const std::string& oursPath, const std::string& theirsPath,
                           DiffMatch match) {
  // A fresh Impl discards the previous analysis, choices and write state.
  impl_ = std::make_unique<Impl>();
  conflicts_.clear();
  Impl& m = *impl_;
  m.env = env;
  m.schema = &schema;
  m.size = schema.recordSize;
  m.basePath = basePath;
  m.oursPath = oursPath;
  m.theirsPath = theirsPath;
  m.conflicts = &conflicts_;
  // A zero record size is refused before any file is opened.
  if (m.size == 0) return Status::Failure(StatusCode::kBadRecordSize);
  m.units = UnitsOf(schema);
  if (Status s = m.base.Open(env, basePath, m.size); !s.ok()) return s;
  if (Status s = m.ours.Open(env, oursPath, m.size); !s.ok()) return s;
  if (Status s = m.theirs.Open(env, theirsPath, m.size); !s.ok()) return s;
  // Record counts above the bound from versions::kTaken are refused.
  if (Max3(m.base.count(), m.ours.count(), m.theirs.count()) >
      static_cast<int64_t>(~versions::kTaken)) {
    return Status::Failure(StatusCode::kTooManyRecords);
  }
  const bool byId = match == DiffMatch::ById;
  int64_t from = 0;
  // InStep reports the first place out of step, and Rest matches from there.
  if (Status s = m.InStep(byId, &from); !s.ok()) return s;
  if (Status s = m.Rest(byId, from); !s.ok()) return s;
  m.SortConflicts();
  // Sized after sorting, so choice n belongs to sorted conflict n.
  m.choices.assign(conflicts_.size(), MergeChoice());
  // Writing reads each file again from its start.
  m.base.Rewind();
  m.ours.Rewind();
  m.theirs.Rewind();
  return Status::Ok();
}

std::vector<MergeChange> TableMerge::Changes() const {
  const Impl& m = *impl_;
  // Only the analysis's edits, sorted by OURS's index; choices play no part.
  std::vector<Edit> edits = m.edits;
  std::stable_sort(edits.begin(), edits.end(),
                   [](const Edit& a, const Edit& b) { return a.ours < b.ours; });
  // Edits on a record some conflict lists are left out, such as a Merged record with a field
  // conflict.
  std::vector<int64_t> conflicted;  // OURS's records a conflict lists
  for (const MergeConflict& c : conflicts_) conflicted.push_back(c.oursIndex);
  std::sort(conflicted.begin(), conflicted.end());
  std::vector<MergeChange> changes;
  for (const Edit& e : edits) {
    if (std::binary_search(conflicted.begin(), conflicted.end(), e.ours)) continue;
    switch (e.source) {
      case Source::Drop:
        changes.push_back({MergeChange::Kind::Deleted, e.ours, -1});
        break;
      case Source::Theirs:
        changes.push_back({MergeChange::Kind::FromTheirs, e.ours, e.index});
        break;
      case Source::Merged:
      case Source::Base:
        changes.push_back({MergeChange::Kind::Merged, e.ours, -1});
        break;
    }
  }
  std::vector<Append> appends = m.appends;
  std::stable_sort(appends.begin(), appends.end(),
                   [](const Append& a, const Append& b) { return a.key < b.key; });
  for (const Append& a : appends) {
    if (a.source == Source::Theirs) changes.push_back({MergeChange::Kind::Added, -1, a.index});
  }
  return changes;
}

// Non-Value choices are taken unchecked. A value is checked against the field's box and then
// stored into a copy of the merged record, so a refused text never touches the pool. Only Bytes
// takes raw bytes of the exact width; other kinds refuse a value.
ChoiceFault TableMerge::Choose(size_t n, const MergeChoice& choice, Status* why) {
  if (n >= conflicts_.size()) return ChoiceFault::kNoConflict;
  const MergeConflict& c = conflicts_[n];
  if (choice.take == MergeChoice::Take::Value) {
    if (c.kind == MergeConflict::Kind::Field) {
      const Impl& m = *impl_;
      // A text the field does not take as typed would store its parse
      // default, as the editor warns; a choice is refused instead.
      const BoxCheck check = CheckBoxText(m.schema->fields[c.field], choice.value);
      if (check.verdict != BoxCheck::Verdict::Fine) {
        if (why) *why = check.why;
        return ChoiceFault::kBadValue;
      }
      std::vector<uint8_t> record(m.pool.begin() + m.places[n].pool,
                                  m.pool.begin() + m.places[n].pool + m.size);
      Status stored = StoreBoxText(*m.schema, c.field, choice.value, record.data());
      if (!stored.ok()) {
        if (why) *why = std::move(stored);
        return ChoiceFault::kBadValue;
      }
    } else if (c.kind == MergeConflict::Kind::Bytes) {
      if (choice.value.size() != c.width) return ChoiceFault::kBadBytes;
    } else {
      return ChoiceFault::kNoValue;
    }
  }
  // Plan runs once per pass, so a choice made after Next has begun takes effect only after Rewind.
  impl_->choices[n] = choice;
  return ChoiceFault::kNone;
}

// at() throws std::out_of_range for a number with no conflict.
const MergeChoice& TableMerge::choice(size_t n) const { return impl_->choices.at(n); }

void TableMerge::ChooseAll(MergeChoice::Take take) {
  for (MergeChoice& choice : impl_->choices) {
    // Only undecided conflicts change, and each gets an empty value.
    if (choice.take == MergeChoice::Take::Undecided) choice = {take, {}};
  }
}

bool TableMerge::Decided() const {
  return std::none_of(impl_->choices.begin(), impl_->choices.end(),
                      [](const MergeChoice& c) { return c.take == MergeChoice::Take::Undecided; });
}

void TableMerge::CloseFiles() {
  Impl& m = *impl_;
  m.base.Finish();
  m.ours.Finish();
  m.theirs.Finish();
}

void TableMerge::Rewind() {
  Impl& m = *impl_;
  // Clearing `planned` makes the next Next build its plan again from the current choices.
  m.planned = false;
  m.nextEdit = 0;
  m.nextAppend = 0;
  m.nextOurs = 0;
  m.block = nullptr;
  m.blockFirst = 0;
  m.blockEnd = 0;
  m.base.Rewind();
  m.ours.Rewind();
  m.theirs.Rewind();
}

Status TableMerge::Next(uint8_t* record, bool* ended) {
  Impl& m = *impl_;
  *ended = false;
  // Planning happens on the first call, when every conflict must have a choice.
  if (!m.planned) {
    if (Status s = m.Plan(); !s.ok()) return s;
    m.planned = true;
  }
  // Example: a plan of a single drop at index 2, with 4 OURS records, yields 0, 1 and 3 and then
  // the tail.
  while (m.nextOurs < m.ours.count()) {
    const int64_t j = m.nextOurs++;
    if (m.nextEdit < m.plan.size() && m.plan[m.nextEdit].ours == j) {
      const Edit& e = m.plan[m.nextEdit++];
      // A dropped record yields nothing; the loop moves on within the same call.
      if (e.source == Source::Drop) continue;
      return m.Copy(e.source, e.index, record);
    }
    // OURS is read front to back a block at a time.
    if (j >= m.blockEnd) {
      int64_t records = 0;
      if (Status s = m.ours.Block(j, &m.block, &records); !s.ok()) return s;
      m.blockFirst = j;
      m.blockEnd = j + records;
    }
    std::memcpy(record, m.block + static_cast<size_t>(j - m.blockFirst) * m.size, m.size);
    return Status::Ok();
  }
  // After OURS's last record come the sorted appends, one per call.
  if (m.nextAppend < m.tail.size()) {
    const Append& a = m.tail[m.nextAppend++];
    return m.Copy(a.source, a.index, record);
  }
  *ended = true;
  return Status::Ok();
}

Status WriteMergedTable(Env* env, TableMerge* merge, uint32_t recordSize, const std::string& path,
                        int64_t* count, Status* warning,
                        const std::function<void()>& beforeReplacing) {
  // Rewind resets the cursors and replans, so a retried write starts over with the current
  // choices.
  merge->Rewind();
  *count = 0;
  return ReplaceTableFileStreamed(
      env, path, recordSize,
      [&](uint8_t* record, bool* ended) {
        Status s = merge->Next(record, ended);
        // Counts only records actually produced, not the final ended call.
        if (s.ok() && !*ended) ++*count;
        return s;
      },
      warning, [&] {
        // The readers are let go of before the callback and the replacement.
        merge->CloseFiles();
        if (beforeReplacing) beforeReplacing();
      });
}

}  // namespace tbl
