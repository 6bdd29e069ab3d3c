// Finding records in a table by what the operator remembers of them: a
// text that the ID or the second list column contains (or, asked for, the
// box text of any field), compared without regard to the case of Latin
// letters; a number also finds the records whose ID is exactly that number,
// and those come first.
//
// A search scans the table a slice at a time (Step), so that a window can
// keep answering between slices and drop the search when the text changes;
// the list of matching record indices is the only memory it keeps per
// match. It follows the session's rows (Appended, Removed, Inserted) so that match k
// keeps naming the right record while records are added and deleted.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "schemas/TableSchema.h"
#include "tablefile/Status.h"

namespace tbl {

struct SearchQuery {
  std::string text;  // UTF-8; leading and trailing spaces are ignored
  bool allFields = false;
};

// How one record answers a query.
enum class MatchKind { None, Contains, ExactId };

// The test of one record against a query, without any scanning.
class RecordMatcher {
 public:
  RecordMatcher(const TableSchema& schema, const SearchQuery& query);
  // An empty text matches every record (as Contains).
  MatchKind Test(const uint8_t* record) const;
  // Whether one box's text holds the text looked for (never for an empty
  // one): which box made a record match when every field is searched.
  bool BoxMatches(const std::string& boxText) const;

 private:
  const TableSchema& schema_;
  std::string needle_;  // trimmed, Latin letters in lower case
  bool allFields_;
  bool idCanContain_;  // the needle could stand in a decimal ID at all
};

// The rows a search reads: `count` records from `first` into `buffer`.
using RecordReader = std::function<Status(int64_t first, int64_t count, uint8_t* buffer)>;

class RecordSearch {
 public:
  // A search over records 0 .. rowCount-1, read through `read`.
  RecordSearch(const TableSchema& schema, const SearchQuery& query, int64_t rowCount,
               RecordReader read);

  const RecordMatcher& matcher() const { return matcher_; }

  // Scans up to `rows` more records. A read that fails ends the scan (done()
  // is then true) and is returned; the matches found so far stay.
  Status Step(int64_t rows);
  bool done() const { return scanned_ >= total_; }
  int64_t scanned() const { return scanned_; }
  int64_t total() const { return total_; }

  // The matches so far: exact-ID matches first, then the rest, each in
  // record order.
  int64_t size() const { return static_cast<int64_t>(exact_.size() + others_.size()); }
  int64_t exactCount() const { return static_cast<int64_t>(exact_.size()); }
  int64_t At(int64_t k) const;
  // The place of `record` among the matches, if it is one.
  std::optional<int64_t> IndexOf(int64_t record) const;

  // The table gained its record total() (appended at the end): a finished
  // search tests it at once, one still running reaches it by scanning.
  // Returns the match index it took, if it matched.
  std::optional<int64_t> Appended(const uint8_t* record);
  // Record `record` left the table and the later ones moved down by one.
  void Removed(int64_t record);
  // The table gained record `record` (`bytes`) in front of the one that
  // stood there, and the later ones moved up by one. A part already scanned
  // tests it at once; one still to be scanned reaches it by scanning.
  void Inserted(int64_t record, const uint8_t* bytes);

 private:
  RecordMatcher matcher_;
  uint32_t recordSize_;
  RecordReader read_;
  int64_t total_;
  int64_t scanned_ = 0;
  std::vector<int64_t> exact_;
  std::vector<int64_t> others_;
  std::vector<uint8_t> buffer_;
};

}  // namespace tbl
