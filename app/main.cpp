// tbledit: the table editor program. Reads its command line first (--help
// and --version need no display), then shows the main window (or, with
// --diff, the comparison window; with --merge, the merge window; with a FILE, only that file's
// editor window, or the main window when that file cannot be opened) and runs until it is closed.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/OpenFromCommandLine.h"
#include "app/UnitMain.h"
#include "cli/ProcessEdge.h"
#include "editor/window/CompareWindow.h"
#include "editor/window/MergeWindow.h"
#include "exchange/TableDiff.h"
#include "schemas/Catalogue.h"
#include "tablefile/FileSteps.h"
#include "words/Reasons.h"

namespace {

// Whether someone can see a window: Windows always has a desktop; elsewhere
// a display server must be there (a box drawn offscreen would wait for a
// click that never comes).
bool HasDisplay() {
#ifdef Q_OS_WIN
  return true;
#else
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.startsWith("offscreen") || platform.startsWith("minimal")) return false;
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
  // In UTF-8 on every system: on Windows argv is in the ANSI code page, in
  // which a file dropped on the program from a folder named in another
  // language cannot be spelled.
  std::vector<std::string> words = tbl::cli::CommandLineWords(argc, argv);
  if (!words.empty()) words.erase(words.begin());
  const tbl::app::CommandLine line = tbl::app::ParseCommandLine(words);
  switch (line.action) {
    case tbl::app::CommandLine::Action::Help:
      std::fputs(tbl::app::HelpText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case tbl::app::CommandLine::Action::Version:
      std::fputs(tbl::app::VersionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case tbl::app::CommandLine::Action::Error:
      std::fprintf(stderr, "tbledit: %s（用法见 tbledit --help）\n", line.error.c_str());
      return 2;
    case tbl::app::CommandLine::Action::Run:
      break;
  }

  if (!line.diffOld.empty()) {
    const tbl::TableSchema* schema = nullptr;
    tbl::Status fits =
        tbl::ComparedTable(tbl::Env::Default(), line.diffOld, line.diffNew, line.table, &schema);
    if (!fits.ok()) {
      std::fprintf(stderr, "tbledit: %s\n", tbl::Describe(fits).c_str());
      // Started from a desktop, the terminal is nowhere to be seen: the
      // reason is shown in a message box too.
      if (HasDisplay()) {
        QApplication app(argc, argv);
        tbl::gui::SetUpApplication();
        tbl::gui::BoxMessageSink messages;
        tbl::gui::MayCompare(tbl::Env::Default(), line, &messages, &schema);
      }
      return 2;
    }
    QApplication app(argc, argv);
    tbl::gui::SetUpApplication();
    tbl::gui::CompareWindow window(*schema, QString::fromStdString(line.diffOld),
                                   QString::fromStdString(line.diffNew));
    window.show();
    return QApplication::exec();
  }

  if (!line.merge.empty()) {
    const tbl::TableSchema* schema = nullptr;
    const tbl::TableSchema* other = nullptr;
    tbl::Status fits =
        tbl::ComparedTable(tbl::Env::Default(), line.merge[0], line.merge[1], line.table, &schema);
    if (fits.ok()) {
      fits = tbl::ComparedTable(tbl::Env::Default(), line.merge[0], line.merge[2],
                                line.table.empty() ? schema->name : line.table, &other);
    }
    if (!fits.ok()) {
      std::fprintf(stderr, "tbledit: %s\n", tbl::Describe(fits).c_str());
      return 2;
    }
    if (line.table.empty() && tbl::FindTable(tbl::FileNameOf(line.merge[2])) &&
        tbl::FindTable(tbl::FileNameOf(line.merge[2])) != schema) {
      std::fprintf(stderr, "tbledit: 三个文件不是同一个表\n");
      return 2;
    }
    QApplication app(argc, argv);
    tbl::gui::SetUpApplication();
    auto path = [](const std::string& p) { return QString::fromStdString(p); };
    tbl::gui::MergeWindow window(*schema, path(line.merge[0]), path(line.merge[1]),
                                 path(line.merge[2]),
                                 path(line.mergeOut.empty() ? line.merge[1] : line.mergeOut));
    window.show();
    return QApplication::exec();
  }

  QApplication app(argc, argv);
  tbl::gui::SetUpApplication();
  if (!line.file.empty()) {
    // Started for one file: the program ends with its window. A file that
    // could not be opened leaves the user at the main window instead.
    tbl::gui::BoxMessageSink messages;
    if (tbl::gui::RunEditorForFile(tbl::Env::Default(), line, &messages) == 0) return 0;
  }
  tbl::gui::TMainForm mainForm;
  mainForm.show();
  return QApplication::exec();
}
