// Undo of a delete against the delete itself, through the editing session
// as the editor window runs them: deletes record 0 of TABLE (a copy the
// caller does not need), then undoes it, which puts the record back at
// row 0 (every later record moves up again) through the rollback journal.
// Then the question add asks about a used ID: the first one, which reads
// every ID once, and one about an ID that no record has, which looks at
// every ID in memory and reads nothing.
//
//   undo_delete_bench TABLE
//
// Prints "delete_ms D undo_ms U first_id_ms F free_id_ms N rows R" on one line.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/EditSession.h"
#include "schemas/Catalogue.h"
#include "words/Reasons.h"

namespace {

double Milliseconds(const std::function<bool()>& step, const char* label) {
  auto start = std::chrono::steady_clock::now();
  const bool ok = step();
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (!ok) {
    std::fprintf(stderr, "%s failed\n", label);
    std::exit(1);
  }
  return took.count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "用法：%s 表文件\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const tbl::TableSchema* schema = tbl::FindTable(std::filesystem::path(path).filename().string());
  if (schema == nullptr) {
    std::fprintf(stderr, "不认识的表：%s\n", path.c_str());
    return 2;
  }
  std::unique_ptr<tbl::EditSession> session;
  tbl::Status opened =
      tbl::EditSession::Open(tbl::Env::Default(), *schema, path, tbl::Access::ReadWrite, &session);
  if (!opened.ok() || session->rowCount() == 0) {
    std::fprintf(stderr, "%s\n", opened.ok() ? "表是空的" : tbl::Describe(opened).c_str());
    return 1;
  }
  const long long rows = session->rowCount();
  const double deleted = Milliseconds(
      [&] {
        tbl::Outcome outcome = session->Delete();
        if (!outcome.status.ok()) {
          std::fprintf(stderr, "%s\n", tbl::Describe(outcome.status).c_str());
        }
        return outcome.status.ok();
      },
      "delete first");
  const double undone = Milliseconds(
      [&] {
        tbl::Outcome outcome = session->Undo();
        if (!outcome.status.ok()) {
          std::fprintf(stderr, "%s\n", tbl::Describe(outcome.status).c_str());
        }
        return outcome.status.ok();
      },
      "undo");
  // The boxes show record 0 again: its ID is taken (by row 0 itself).
  auto ask = [&](bool taken) {
    std::optional<tbl::UsedId> used;
    return session->FindUsedId(&used).ok() && used.has_value() == taken;
  };
  const double firstId = Milliseconds([&] { return ask(true); }, "first used-ID question");
  for (size_t i = 0; i < schema->fields.size(); ++i) {
    if (schema->fields[i].offset == schema->columns[0].offset) session->SetBox(i, "-2147483647");
  }
  const double freeId = Milliseconds([&] { return ask(false); }, "free ID question");
  std::printf("delete_ms %.3f undo_ms %.3f first_id_ms %.3f free_id_ms %.3f rows %lld\n", deleted,
              undone, firstId, freeId, rows);
  return 0;
}
