// How the main window asks for a table file. The program runs a file dialog
// (DialogFileChooser, the window's "OpenDialog1"); tests script the answer.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QWidget;

namespace tbl::gui {

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Lets the user pick one existing file. `filter` has the form
  // "TBL格式文件 (NpcBase.tbl)": a description and the only file name
  // offered; further entries may follow, each after ";;" (such as
  // kAnyTableFilter). Returns the confirmed path, or nullopt when cancelled.
  virtual std::optional<QString> ChooseFile(QWidget* parent, const QString& title,
                                            const QString& filter) = 0;
};

// The second entry of a table button's dialog: any table file, for a
// renamed copy ("NpcBase_备份.tbl") that is opened as the button's table.
inline const QString kAnyTableFilter = QStringLiteral("所有表文件 (*.tbl)");

// The filter with every letter of its file name pattern matching either
// case ("npcbase.tbl" -> "[Nn][Pp][Cc]..."), for file systems whose names
// differ by case; the description stays as it is. Wildcards are taken
// literally, except a "*" that begins the pattern ("*.tbl": any name).
QString CaseInsensitiveFilter(const QString& filter);

// The user's settings of the program (an INI file in the user's settings
// folder; tests point QSettings::setPath at a folder of their own).
// DialogFileChooser keeps there, for each table's file name, the folder it
// was last opened from, and the recently opened files.
QString SettingsOrganization();

// A file dialog: existing file only, single selection. It starts in the
// folder from which the filter's file was chosen last (kept across runs in
// the user's settings), else in the folder of the last chosen file (of
// this run, else of the recent files), else in the user's documents folder
// (or home, without one); its history offers the folders of the files
// opened recently.
class DialogFileChooser : public QObject, public FileChooser {
  Q_OBJECT
 public:
  explicit DialogFileChooser(QObject* parent = nullptr) : QObject(parent) {}
  std::optional<QString> ChooseFile(QWidget* parent, const QString& title,
                                    const QString& filter) override;

  static constexpr int kRecentFiles = 10;

 private:
  QString lastFile_;
};

}  // namespace tbl::gui
