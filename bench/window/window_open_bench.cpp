// Opens the editor window offscreen, as the launcher does, on each table
// given in turn, and prints for each how long that takes until the window
// is drawn (median of several opens after a first one), the heap the open
// window holds, and how long drawing the list takes after jumping to places
// all over it. Given a small and a large table, the difference of the heaps
// over the difference of the rows is the memory each row costs.
//
//   QT_QPA_PLATFORM=offscreen window_open_bench TABLE.tbl... [--opens N]
#include <malloc.h>

#include <QApplication>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/window/Measures.h"
#include "editor/EditSession.h"
#include "editor/window/RecordEditorWindow.h"
#include "editor/window/RecordListView.h"
#include "schemas/Catalogue.h"
#include "words/Reasons.h"

namespace {

using tbl::bench::Clock;
using tbl::bench::HeapInUse;
using tbl::bench::Median;
using tbl::bench::Ms;

class Sink : public tbl::gui::MessageSink {
 public:
  void Show(QWidget*, tbl::gui::MessageKind, const QString&, const QString&,
            const QString&) override {}
  bool AskYesNo(QWidget*, const QString&, const QString&, const QString&) override { return false; }
};

}  // namespace

struct Table {
  std::string path;
  const tbl::TableSchema* schema = nullptr;
  std::vector<double> openMs;
  double scrollMs = 0;
  long long rows = 0;
  size_t heapBytes = 0;
};

// Opens `table` once; the last open also jumps through the list.
bool OpenOnce(Table& table, bool timed, bool last) {
  Sink sink;
  const size_t heapBefore = HeapInUse();
  const Clock::time_point start = Clock::now();
  std::unique_ptr<tbl::EditSession> session;
  tbl::Status opened = tbl::EditSession::Open(tbl::Env::Default(), *table.schema, table.path,
                                              tbl::Access::ReadWrite, &session);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", tbl::Describe(opened).c_str());
    return false;
  }
  table.rows = session->rowCount();
  auto window = std::make_unique<tbl::gui::RecordEditorWindow>(std::move(session), &sink);
  window->show();
  window->grab();  // drawn once, with the rows on screen read
  if (timed) table.openMs.push_back(Ms(start));
  if (last) {
    table.heapBytes = HeapInUse() - heapBefore;
    auto* list = window->findChild<tbl::gui::RecordListView*>(QStringLiteral("ListView1"));
    QScrollBar* bar = list->verticalScrollBar();
    const Clock::time_point scroll = Clock::now();
    constexpr int kJumps = 20;
    for (int i = 0; i <= kJumps; ++i) {
      bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * i / kJumps));
      list->viewport()->grab();
    }
    table.scrollMs = Ms(scroll) / (kJumps + 1);
  }
  window->done(0);
  return true;
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::vector<Table> tables;
  int opens = 15;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--opens" && i + 1 < argc) {
      opens = std::max(1, std::atoi(argv[++i]));
      continue;
    }
    Table table;
    table.path = arg;
    table.schema = tbl::FindTable(arg.substr(arg.find_last_of('/') + 1));
    if (table.schema == nullptr) {
      std::fprintf(stderr, "no table is called %s\n", arg.c_str());
      return 2;
    }
    tables.push_back(table);
  }
  if (tables.empty()) {
    std::fprintf(stderr, "usage: %s TABLE.tbl... [--opens N]\n", argv[0]);
    return 2;
  }
  // The first open of all loads fonts and styles; then the tables take turns.
  if (!OpenOnce(tables[0], false, false)) return 1;
  for (int run = 1; run <= opens; ++run) {
    for (Table& table : tables) {
      if (!OpenOnce(table, true, run == opens)) return 1;
    }
  }
  for (const Table& table : tables) {
    std::printf("rows %lld open_ms %.2f scroll_ms %.3f heap_kib %.1f\n", table.rows,
                Median(table.openMs), table.scrollMs, table.heapBytes / 1024.0);
  }
  return 0;
}
