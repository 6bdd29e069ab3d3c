// Writing a whole table file at once, for the command-line import and patch:
// the new file is built beside the old one and then renamed over it, so the
// old file stays whole until the new one is complete on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tablefile/Env.h"
#include "tablefile/Status.h"

namespace tbl {

class TableFile;

// Fills `record` (recordSize bytes, zeroed beforehand) with record `index`.
using RecordProducer = std::function<Status(int64_t index, uint8_t* record)>;

// Fills `record` (recordSize bytes, zeroed beforehand) with the next record,
// or sets *ended when the records have ended (`record` is then not used).
using RecordStream = std::function<Status(uint8_t* record, bool* ended)>;

// Replaces the table file at `path` (UTF-8; created if missing), through `env`, with `count`
// records of `recordSize` bytes made by `produce`, in index order, and the
// count field `count`. An existing file is held against other writers from
// the start until it is replaced, so a file another program is writing is
// refused with that reason; a change a writer that died left unfinished is
// rolled back first. A symbolic link at `path` stays; the file it leads to
// is replaced, keeping its owner, group and permissions (a hard link to the
// old file keeps the old content). Temporary files earlier writers of
// `path` left behind are removed. Any failure (including one `produce`
// returns) leaves the old file as it was and no temporary file behind. Once
// the new file has replaced the old one the call succeeds; a step after
// that which failed is put in *warning, if given.
Status ReplaceTableFile(Env* env, const std::string& path, uint32_t recordSize, int64_t count,
                        const RecordProducer& produce, Status* warning = nullptr);

// Replaces the table file at `path` as ReplaceTableFile does, with the
// records `next` makes, in order, until it says they have ended: each is
// written as it comes, and their number goes into the count field once they
// have ended, before the new file replaces the old one. A record beyond
// TableLayout::kMaxRecords fails with kTooManyRecords (the record is made,
// then refused).
// `beforeReplacing`, if given, is called once the new file is complete and
// before it replaces the old one: a caller that reads the old file through
// handles of its own closes them there (Windows renames over no file that
// is open).
Status ReplaceTableFileStreamed(Env* env, const std::string& path, uint32_t recordSize,
                                const RecordStream& next, Status* warning = nullptr,
                                const std::function<void()>& beforeReplacing = {});

// Works out a table's new records from its current ones: given the table as
// it is, opened for writing, sets *count and *produce for the new content.
// The table stays open until the new content is written, so `produce` may
// read it.
// A failure it returns (a conflict with what it found, ...) stops the
// replacement.
using TableRewrite =
    std::function<Status(TableFile& current, int64_t* count, RecordProducer* produce)>;

// Replaces the existing table file at `path` as ReplaceTableFile does, with
// what `rewrite` makes of its current content. The writer lock is taken
// first and held until the new file has replaced the old one, and a change
// a writer that died left unfinished is rolled back before `rewrite` is
// called: so what `rewrite` reads is the file that gets replaced, and no
// change another writer makes in between can be lost. A missing file fails
// as opening it does; a file another program is writing is refused, and
// `rewrite` is not called.
Status RewriteTableFile(Env* env, const std::string& path, uint32_t recordSize,
                        const TableRewrite& rewrite, Status* warning = nullptr);

}  // namespace tbl
