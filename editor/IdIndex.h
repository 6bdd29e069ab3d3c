// The IDs of a table's records (list column 0, an integer field), one per
// row, so that "which record already has ID N" and "what is the largest
// ID" are answered without reading the file: add asks the first before it
// writes a record whose ID is taken, duplicate the second for the copy's ID.
// The editing session builds it on first use with one pass over the file
// and keeps it in step with every change it makes. 8 bytes a record.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "editor/FieldConversion.h"
#include "tablefile/Status.h"
#include "tablefile/TableFile.h"

namespace tbl {

// The ID at `place` in `record`, or nullopt when the place is not an integer
// field. Signed kinds are widened with their sign; an unsigned 64-bit ID is
// its bit pattern.
std::optional<int64_t> IdAt(const FieldPlace& place, const uint8_t* record);

// Writes `id` at `place` in `record`; false (and nothing written) when the
// place is not an integer field or `id` is not a value of its kind.
bool PutId(const FieldPlace& place, int64_t id, uint8_t* record);

class IdIndex {
 public:
  bool built() const { return built_; }

  // Reads the ID of each of the first `rows` records of `file`.
  Status Build(TableFile* file, const FieldPlace& place, int64_t rows);
  // Forgets every ID; the next question builds it again.
  void Forget();

  // The file changed; each is ignored while the index is not built.
  void Inserted(int64_t row, int64_t id);
  void Removed(int64_t row);
  void Changed(int64_t row, int64_t id);

  // The first row whose ID is `id`, leaving out row `except` (-1: none).
  std::optional<int64_t> FirstRowWith(int64_t id, int64_t except = -1) const;
  // The largest ID, or nullopt for an empty table.
  std::optional<int64_t> Largest() const;

 private:
  std::vector<int64_t> ids_;
  bool built_ = false;
};

}  // namespace tbl
