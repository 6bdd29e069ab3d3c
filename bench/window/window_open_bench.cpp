// Opens the editor window on a table offscreen, as the launcher does, and
// prints how long that takes until the window is drawn (median of several
// opens after a first one), how long drawing the list takes after jumping
// to places all over it, and the process's peak memory. Run it on a small
// and a large table: the difference of the peaks over the difference of
// the rows is the memory each row costs.
//
//   QT_QPA_PLATFORM=offscreen window_open_bench TABLE.tbl [opens=7]
#include <sys/resource.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/EditSession.h"
#include "editor/window/RecordEditorWindow.h"
#include "schemas/Catalogue.h"
#include "tablefile/Reasons.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

class Sink : public tbl::gui::MessageSink {
 public:
  void Show(QWidget*, tbl::gui::MessageKind, const QString&, const QString&,
            const QString&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TABLE.tbl [opens=7]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const int opens = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const std::string name = path.substr(path.find_last_of('/') + 1);
  const tbl::TableSchema* schema = tbl::FindTable(name);
  if (schema == nullptr) {
    std::fprintf(stderr, "no table is called %s\n", name.c_str());
    return 2;
  }
  Sink sink;
  std::vector<double> openMs;
  double scrollMs = 0;
  long long rows = 0;
  for (int run = 0; run <= opens; ++run) {
    const Clock::time_point start = Clock::now();
    std::unique_ptr<tbl::EditSession> session;
    tbl::Status opened = tbl::EditSession::Open(tbl::Env::Default(), *schema, path,
                                                tbl::Access::ReadWrite, &session);
    if (!opened.ok()) {
      std::fprintf(stderr, "%s\n", tbl::Describe(opened).c_str());
      return 1;
    }
    rows = session->rowCount();
    auto window = std::make_unique<tbl::gui::RecordEditorWindow>(std::move(session), &sink);
    window->show();
    window->grab();                            // drawn once, with the rows on screen read
    if (run > 0) openMs.push_back(Ms(start));  // the first open also loads fonts and styles
    if (run == opens) {
      auto* list = window->findChild<QTableView*>(QStringLiteral("ListView1"));
      QScrollBar* bar = list->verticalScrollBar();
      const Clock::time_point scroll = Clock::now();
      constexpr int kJumps = 20;
      for (int i = 0; i <= kJumps; ++i) {
        bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * i / kJumps));
        list->viewport()->grab();
      }
      scrollMs = Ms(scroll) / (kJumps + 1);
    }
    window->done(0);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("rows %lld open_ms %.2f scroll_ms %.3f peak_kib %ld\n", rows, Median(openMs),
              scrollMs, usage.ru_maxrss);
  return 0;
}
