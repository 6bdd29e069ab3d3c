// tbledit: the table editor program. Reads its command line first (--help
// and --version need no display), then shows the main window and runs until
// it is closed.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/UnitMain.h"

int main(int argc, char* argv[]) {
  const tbl::app::CommandLine line =
      tbl::app::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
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

  QApplication app(argc, argv);
  tbl::gui::SetUpApplication();
  tbl::gui::TMainForm mainForm;
  mainForm.show();
  return QApplication::exec();
}
