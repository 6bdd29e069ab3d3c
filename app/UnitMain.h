// The main window: one button per table of the catalogue (Button1 ...
// Button26, captioned with the table's file name) and the About button
// (Button27). A table button asks for that table's file, opens it for
// editing and runs the table's editor window modally while the main window
// is hidden. A table file dropped on the window opens as its table's
// button would open it with that file chosen.
#pragma once

#include <QWidget>

#include "app/FileChooser.h"
#include "editor/window/MessageSink.h"
#include "schemas/TableSchema.h"

class QDragEnterEvent;
class QDropEvent;
class QResizeEvent;

namespace tbl::gui {

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);

  // Replace the file dialog and the message boxes (tests script them). The
  // replacements are not owned and must outlive the window.
  void SetFileChooser(FileChooser* chooser) { chooser_ = chooser; }
  void SetMessageSink(MessageSink* messages) { messages_ = messages; }

  // The table button's sequence: choose the file; on a confirmed file open
  // it and run the editor modally, the main window hidden meanwhile. A file
  // that cannot be opened is reported and no editor is created.
  void OpenTable(const TableSchema& schema);
  // The rest of that sequence for a chosen `path`: open it (offering
  // read-only when it cannot be written) and run the editor.
  void OpenFile(const TableSchema& schema, const QString& path);
  // A file dropped on the window: opened as its table's file; a name that
  // is no table's is reported with the names that are.
  void OpenDroppedFile(const QString& path);
  // The About box.
  void ShowAbout();

  // An editor's "与其他文件比较…": asks for the other version of the open
  // file `oldPath` of `schema` and opens the comparison window over
  // `editor`, which the window does not outlive. A file that cannot be
  // compared is reported instead.
  void CompareWithOtherFile(const TableSchema& schema, const QString& oldPath, QWidget* editor);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* grid_;  // the buttons, kept in the middle of the window
  FileChooser* chooser_;
  MessageSink* messages_;
};

// An editor's "与其他文件比较…", however the editor was opened: asks
// `chooser` for the other version of the open file `oldPath` of `schema`
// and opens the comparison window over `editor`, which the window does not
// outlive. A file that cannot be compared is reported by `messages`.
void CompareWithOtherFile(FileChooser* chooser, MessageSink* messages, const TableSchema& schema,
                          const QString& oldPath, QWidget* editor);

// The About box's text.
QString AboutText();

// The program's start-up settings, made once the application object exists.
// Qt's own texts (standard buttons, the file dialog) are Chinese, from Qt's
// translations where they are installed.
// The application title "TBL_工具" (AppTitle()) captions the message boxes;
// it is not made Qt's application display name, which Qt would append to
// the caption of every window, where a table's editor must show exactly
// its file name.
void SetUpApplication();

}  // namespace tbl::gui
