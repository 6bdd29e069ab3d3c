// Points the user's settings (QSettings of user scope, INI and native) at a
// scratch folder for as long as it lives, so that a window test neither
// reads nor writes the settings of the user running it: an editor's
// remembered size would change what the test sees.
#pragma once

#include <QSettings>
#include <QTemporaryDir>

namespace tbl::gui::test {

class ScratchSettings {
 public:
  ScratchSettings() {
    for (auto format : {QSettings::IniFormat, QSettings::NativeFormat}) {
      QSettings::setPath(format, QSettings::UserScope, dir_.path());
    }
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace tbl::gui::test
