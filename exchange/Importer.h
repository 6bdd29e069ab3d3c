// Replacing every record of a table file with the records of a CSV or JSON
// file, each built as the editor's add builds a record from its boxes. The
// input is read through a bounded buffer, and each record is built once,
// straight into the new file beside the old one. All or nothing: any
// problem stops the writing and removes the new file, and the new file is
// renamed over the old one only when complete.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exchange/Formats.h"
#include "exchange/ImportSource.h"
#include "schemas/TableSchema.h"
#include "tablefile/Env.h"
#include "tablefile/Status.h"

namespace tbl {

// What an import did: how many records it wrote, or the problems that
// kept it from writing any, and a failure that came after the new file
// replaced the old one.
struct ImportResult {
  int64_t records = 0;
  // The first Importer::kListedProblems problems, in the order of the
  // input, and how many there were beyond them.
  std::vector<ImportProblem> problems;
  int64_t unlisted = 0;
  // On success, a failure after the new file replaced the old one (the
  // folder could not be flushed): the records are in the table, but may
  // not last a crash of the system.
  Status warning;
};

// The file to import and how to read it.
struct ImportInput {
  std::string path;
  Format format = Format::Csv;
  bool gbk = false;  // a CSV file without a UTF-8 byte order mark is GBK
};

class Importer {
 public:
  // At most this many problems are kept; the rest are only counted.
  static constexpr size_t kListedProblems = 100;

  // Told the number of records written so far, every so many records.
  using Progress = std::function<void(int64_t records)>;

  // `env` and `schema` must outlive the Importer.
  Importer(Env* env, const TableSchema& schema);

  // Replaces every record of the table file `table` (made when there is
  // none) with the records of `input`. A JSON file is read in one pass,
  // and read again with a check of the whole document first when that pass
  // cannot be sure of its records. Fails
  //  - in step kReadInput on `input.path` when the input cannot be read
  //    (the system's code) or is not a file of its format (kWideText,
  //    kJsonSyntax, kJsonNumberRange, kImportShape, kInputChanged, kCsvEmpty);
  //  - with kImportProblems when records have problems, which *result
  //    lists;
  //  - with the fault of the table's layout that no record can be built
  //    with;
  //  - with kOutOfMemory, or as replacing the table fails (kTooManyRecords
  //    among others).
  // The table is unchanged on every failure but kNeedsRecovery. *result
  // says what was done, on success and on failure alike.
  Status Run(const std::string& table, const ImportInput& input, ImportResult* result,
             const Progress& progress = {});

 private:
  // Run's work, leaving what it did in the members below.
  Status Import(const std::string& table, const ImportInput& input, const Progress& progress);
  Status Open(const ImportInput& input, bool onePass);
  // Reads the next record and builds it into `record`, collecting its
  // problems; false at the end of the input.
  bool Convert(uint8_t* record);
  void KeepListed();

  Env* env_;
  const TableSchema& schema_;
  const RecordImport builder_;
  std::unique_ptr<ImportSource> source_;
  std::vector<FieldProblem> fieldProblems_;
  // What the run under way has done so far.
  std::vector<ImportProblem> problems_;
  int64_t records_ = 0;
  int64_t unlisted_ = 0;
  Status warning_;
};

}  // namespace tbl
