// The grid on a large table, offscreen: how long the window takes to open
// with the form and with the grid shown (until drawn, median of several
// opens), how long sorting by a number column takes until the sorted rows
// are shown, and a fill of that column over every record and its undo,
// with the heap the fill's change and its undo step hold.
//
//   QT_QPA_PLATFORM=offscreen grid_bench TABLE.tbl FIELD [--opens N]
#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/window/Measures.h"
#include "editor/EditSession.h"
#include "editor/window/GridModel.h"
#include "editor/window/GridView.h"
#include "editor/window/RecordEditorWindow.h"
#include "schemas/Catalogue.h"
#include "words/Reasons.h"

namespace {

using tbl::bench::Clock;
using tbl::bench::HeapInUse;
using tbl::bench::Median;
using tbl::bench::Ms;

// Prints every message with its detail to stderr and answers yes to every question, so no message
// box waits for a click.
class Sink : public tbl::gui::MessageSink {
 public:
  void Show(QWidget*, tbl::gui::MessageKind, const QString& text, const QString&,
            const QString& detail) override {
    std::fprintf(stderr, "%s %s\n", qPrintable(text), qPrintable(detail));
  }
  bool AskYesNo(QWidget*, const QString&, const QString&, const QString&) override { return true; }
};

// Discards unsaved changes when asked and says yes to every question, so neither undo nor closing
// the window stops on a dialog.
class Yes : public tbl::gui::QuestionSink {
 public:
  tbl::gui::UnsavedAnswer AskUnsaved(QWidget*, const QString&, const QString&) override {
    return tbl::gui::UnsavedAnswer::Discard;
  }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
};

// Opens the table read-write in an editing session and hands the session to a new window. On
// failure it prints the reason and returns null.
std::unique_ptr<tbl::gui::RecordEditorWindow> Open(const tbl::TableSchema& schema,
                                                   const std::string& path, Sink* sink) {
  std::unique_ptr<tbl::EditSession> session;
  tbl::Status opened =
      tbl::EditSession::Open(tbl::Env::Default(), schema, path, tbl::Access::ReadWrite, &session);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", tbl::Describe(opened).c_str());
    return nullptr;
  }
  return std::make_unique<tbl::gui::RecordEditorWindow>(std::move(session), sink);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TABLE.tbl FIELD [--opens N]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const std::string label = argv[2];
  // --opens is read only as the third and fourth arguments. atoi gives 0 for bad text, which is
  // raised to 1. Without the option there are 7 timed opens of each kind.
  const int opens =
      argc > 4 && std::string(argv[3]) == "--opens" ? std::max(1, std::atoi(argv[4])) : 7;
  // The table is looked up by the part after the last '/'. With no '/' at all, npos + 1 wraps to 0
  // and the whole path is used.
  const tbl::TableSchema* schema = tbl::FindTable(path.substr(path.find_last_of('/') + 1));
  if (schema == nullptr) {
    std::fprintf(stderr, "no table is called %s\n", path.c_str());
    return 2;
  }
  int field = -1;
  // A field matches by label or by control name. When several fields match, the last one is taken.
  for (size_t i = 0; i < schema->fields.size(); ++i) {
    if (schema->fields[i].label == label || schema->fields[i].control == label) {
      field = static_cast<int>(i);
    }
  }
  if (field < 0) {
    std::fprintf(stderr, "no field %s\n", label.c_str());
    return 2;
  }
  Sink sink;
  Yes yes;
  std::vector<double> listMs;
  std::vector<double> gridMs;
  // Run 0 is a warm-up whose times are not kept, so there are opens + 1 pairs of opens, each pair
  // without and then with the grid.
  for (int run = 0; run <= opens; ++run) {
    for (bool grid : {false, true}) {
      const Clock::time_point start = Clock::now();
      auto window = Open(*schema, path, &sink);
      if (!window) return 1;
      window->show();
      if (grid) window->findChild<QAction*>(QStringLiteral("GridAction"))->trigger();
      // grab draws the window, so each time covers the open up to the first drawing.
      window->grab();
      if (run > 0) (grid ? gridMs : listMs).push_back(Ms(start));
      window->done(0);
    }
  }

  auto window = Open(*schema, path, &sink);
  if (!window) return 1;
  // Answers are set before any edit, so the undo and done() below never wait on a dialog.
  window->SetQuestions(&yes);
  window->show();
  window->findChild<QAction*>(QStringLiteral("GridAction"))->trigger();
  auto* grid = window->findChild<tbl::gui::GridView*>(QStringLiteral("GridView"));
  tbl::gui::GridModel* model = grid->model();
  const long long rows = model->rowCount();
  // The heap growth across the sort, divided by the row count, gives the bytes per row that the
  // sorted order keeps.
  const size_t heapBefore = HeapInUse();
  Clock::time_point start = Clock::now();
  grid->SortByColumn(field);
  while (model->busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  grid->table()->viewport()->grab();
  const double sortMs = Ms(start);
  const double sortedBytesPerRow =
      static_cast<double>(HeapInUse() - heapBefore) / static_cast<double>(rows);
  // Column -1 puts the rows back in file order, so the fill below runs over the records as the
  // file holds them.
  model->SortBy(-1, true);  // the file's order again for the fill

  QItemSelectionModel* selection = grid->table()->selectionModel();
  // The current index moves to row 0 without touching the selection. Then the whole column, from
  // the first row to the last, replaces any earlier selection.
  selection->setCurrentIndex(model->index(0, field), QItemSelectionModel::NoUpdate);
  selection->select(
      QItemSelection(model->index(0, field), model->index(model->rowCount() - 1, field)),
      QItemSelectionModel::ClearAndSelect);
  // The heap growth across the fill is what the change and its undo step keep, shown in KiB.
  const size_t heapFill = HeapInUse();
  start = Clock::now();
  grid->Fill(QStringLiteral("+1"));
  const double fillMs = Ms(start);
  const double heldKib = static_cast<double>(HeapInUse() - heapFill) / 1024.0;
  start = Clock::now();
  window->findChild<QAction*>(QStringLiteral("UndoAction"))->trigger();
  const double undoMs = Ms(start);
  window->done(0);
  std::printf(
      "rows %lld list_open_ms %.2f grid_open_ms %.2f sort_ms %.1f sorted_bytes_per_row %.2f "
      "fill_ms %.1f fill_held_kib %.1f undo_ms %.1f\n",
      rows, Median(listMs), Median(gridMs), sortMs, sortedBytesPerRow, fillMs, heldKib, undoMs);
  return 0;
}
