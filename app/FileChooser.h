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
  // offered. Returns the confirmed path, or nullopt when cancelled.
  virtual std::optional<QString> ChooseFile(QWidget* parent, const QString& title,
                                            const QString& filter) = 0;
};

// The filter with every letter of its file name pattern matching either
// case ("npcbase.tbl" -> "[Nn][Pp][Cc]..."), for file systems whose names
// differ by case; the description stays as it is.
QString CaseInsensitiveFilter(const QString& filter);

// A file dialog: existing file only, single selection, starting in the
// folder of the last chosen file (the program's folder the first time).
class DialogFileChooser : public QObject, public FileChooser {
  Q_OBJECT
 public:
  explicit DialogFileChooser(QObject* parent = nullptr) : QObject(parent) {}
  std::optional<QString> ChooseFile(QWidget* parent, const QString& title,
                                    const QString& filter) override;

 private:
  QString lastFile_;
};

}  // namespace tbl::gui
