// Table files for the window tests. A small table of the tests' own, with a
// number, a text, a 64-bit number and a memo, so that every kind of box is
// on one window; and table files written from box texts for any schema.
#pragma once

#include <QList>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "schemas/TableSchema.h"
#include "support/TestFiles.h"

namespace tbl::gui::test {

using tbl::test::Bytes;

// Edit1 "编号" int32 at 0, Edit2 "名称" text of 16 bytes at 4, Edit3 "经验"
// int64 at 20, Memo1 "说明" text of 36 bytes at 28; 64 bytes a record.
const TableSchema& FixtureSchema();

// A record of `schema` built from one text per field, as add would build it.
Bytes RecordFromBoxes(const TableSchema& schema, const std::vector<std::string>& boxes);

// The bytes of a whole table file holding `records`.
Bytes TableBytes(const std::vector<Bytes>& records);

// Writes `records` as the table file `fileName` in `dir`; returns its path (UTF-8).
std::string WriteTable(const QTemporaryDir& dir, const std::string& fileName,
                       const std::vector<Bytes>& records);

// The three records of the fixture table: IDs 1, 2 and 3.
std::vector<Bytes> FixtureRecords();

// The IDs of the records in the fixture-schema table file at `path`, with
// -999 added when its count field disagrees with its length.
QList<int> FileIds(const std::string& path);

}  // namespace tbl::gui::test
