// tbledit: the table editor program. Shows the main window and runs until
// it is closed.
#include <QApplication>

#include "app/UnitMain.h"
#include "editor/window/MessageSink.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tbledit"));
  QApplication::setApplicationDisplayName(tbl::gui::AppTitle());
  tbl::gui::TMainForm mainForm;
  mainForm.show();
  return QApplication::exec();
}
