// Table files as the editor writes them, for the tool tests: every record
// built from box texts by the same conversion that add and save use, so
// texts are zero-filled after their terminator and fixed fields hold their
// constants.
#pragma once

#include <string>
#include <vector>

#include "schemas/TableSchema.h"
#include "support/TestFiles.h"
#include "tablefile/Env.h"

namespace tbl::test {

using BoxRows = std::vector<std::vector<std::string>>;

// Box texts for record `r` (0 to 3) of `schema` that probe its fields:
// ordinary values with commas and quotes, the extremes of each kind (a
// text of width - 1 bytes), empty boxes, and texts holding bytes that are
// no character or line-break bytes in a single-line field.
std::vector<std::string> SampleBoxes(const TableSchema& schema, int r);

// SampleBoxes for records 0 to count - 1.
BoxRows SampleRows(const TableSchema& schema, int count);

// The bytes of a table file holding `rows` (count field included).
Bytes EditorWrittenFile(const TableSchema& schema, const BoxRows& rows);

// The boxes for `schema` with `text` in the field whose label or control is
// `name` (others empty).
std::vector<std::string> Boxes(const TableSchema& schema,
                               const std::vector<std::pair<std::string, std::string>>& named);

// What a run of tbltool inside the test program did.
struct InProcessRun {
  int status = -1;
  std::string err;
};

// Runs tbltool's commands in this process over `env`, with `args` (not
// including the program name); its standard output is dropped.
InProcessRun RunInProcess(Env* env, std::vector<std::string> args);

}  // namespace tbl::test
