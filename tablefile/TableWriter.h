// Writing a whole table file at once, for the command-line import: the new
// file is built beside the old one and then renamed over it, so the old file
// stays whole until the new one is complete on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tablefile/Env.h"
#include "tablefile/Status.h"

namespace tbl {

// Fills `record` (recordSize bytes, zeroed beforehand) with record `index`.
using RecordProducer = std::function<Status(int64_t index, uint8_t* record)>;

// Replaces the table file at `path` (UTF-8; created if missing), through `env`, with `count`
// records of `recordSize` bytes made by `produce`, in index order, and the
// count field `count`. An existing file is held against other writers from
// the start until it is replaced, so a file another program is writing is
// refused with that reason. A symbolic link at `path` stays; the file it
// leads to is replaced. Any failure (including one `produce` returns)
// leaves the old file as it was and no temporary file behind.
Status ReplaceTableFile(Env* env, const std::string& path, uint32_t recordSize, int64_t count,
                        const RecordProducer& produce);

}  // namespace tbl
