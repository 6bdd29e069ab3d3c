// A table file whose reads or writes can be made to fail while an editor
// window works on it, to see how the window reports failures.
#pragma once

#include <memory>
#include <string>

#include "editor/EditSession.h"
#include "tablefile/RawFile.h"

namespace tbl::gui::test {

struct Faults {
  bool failReads = false;
  bool failWrites = false;
};

// Opens `path` read-write for `schema` through a file that fails as
// `faults` says at the time of each call (`faults` must outlive the session).
Status OpenWithFaults(const TableSchema& schema, const std::string& path, const Faults* faults,
                      std::unique_ptr<EditSession>* session);

}  // namespace tbl::gui::test
