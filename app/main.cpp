// tbledit: the table editor program. Shows the main window and runs until
// it is closed.
#include <QApplication>

#include "app/UnitMain.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  tbl::gui::SetUpApplication();
  tbl::gui::TMainForm mainForm;
  mainForm.show();
  return QApplication::exec();
}
