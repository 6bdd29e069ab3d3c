// The record editor window, one class for every table: built from the
// table's schema, it lists the records of an open editing session, shows the
// selected record in labelled boxes and adds, deletes and saves records.
// It is a thin view: every editing rule is the session's. The window hands
// the boxes' texts to the session, calls it, shows the outcome sentence and
// mirrors the session's rows and selection.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <memory>
#include <vector>

#include "editor/EditSession.h"
#include "editor/window/EditorLayout.h"
#include "editor/window/MessageSink.h"
#include "editor/window/Questions.h"
#include "exchange/FolderReferences.h"

class QFileSystemWatcher;
class QItemSelection;
class QLabel;
class QPushButton;
class QStatusBar;
class QTimer;
class QWidget;

namespace tbl::gui {

class FindBar;
class GridView;
class RecordListModel;
class RecordListView;
class RuleBoxes;

class RecordEditorWindow : public QDialog {
  Q_OBJECT
 public:
  // Shows `session` (opened, listed, row 0 selected if any). Messages go to
  // `messages`, which must outlive the window; when null, to the window's
  // own message boxes ("Message1").
  explicit RecordEditorWindow(std::unique_ptr<EditSession> session, MessageSink* messages = nullptr,
                              QWidget* parent = nullptr);
  ~RecordEditorWindow() override;

  const EditSession& session() const { return *session_; }

  // Questions go to `questions`, which must outlive the window; when null
  // (and at first), to the window's own message boxes.
  void SetQuestions(QuestionSink* questions);

  // The rules of the table's folder serve its boxes from now on
  // (editor/window/RuleBoxes.h). Once per window; later calls do nothing.
  void UseReferences(std::unique_ptr<FolderReferences> references);
  RuleBoxes* ruleBoxes() const { return rules_; }
  MessageSink* messages() const { return messages_; }

  // Closing the window by any way releases the file first.
  void done(int result) override;

  // How often a read-only window looks at its file besides the watcher's
  // word, in case the system does not give one (network shares).
  static constexpr int kPollMilliseconds = 2000;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 signals:
  // The list's context menu entry "与其他文件比较…" was chosen: the open
  // file is to be compared with another version of it.
  void CompareRequested();

 private:
  void BuildControls();
  void AddClicked();
  void DeleteClicked();
  void SaveClicked();
  void SelectionChanged();

  // The boxes' texts into the session, and back.
  void PushBoxes();
  void ShowBoxes();
  // Makes the list's selection the session's.
  void MirrorSelection();
  void ShowOutcome(const Outcome& outcome);
  // A plain success only in the status line; a failure or a warning also
  // in a message box.
  void SayOrShowOutcome(const Outcome& outcome);
  void Warn(const QString& text, const Status& status);
  // Before add or save: boxes whose text would be stored as its default are
  // named in one question; false when the user says no.
  bool MayStoreDefaults(const QString& action);

  // The status line: the file's path, the record count, the selected
  // position, and what the last action came to (`said`).
  void BuildStatusLine();
  void UpdateStatus();
  void Say(const QString& said);
  // The list and the help box take what the window has beyond its laid-out
  // size; the find bar and the status line stay at its foot.
  void Relayout();
  // The window's size, kept per table across runs.
  void RestoreSize();
  void RememberSize();

  // A read-only window follows its file as another program changes it; F5
  // reads it again in any window.
  void WatchFile();
  void FileMayHaveChanged();
  void ReadFileAgain();
  // Ctrl+S: saves, or says why it cannot.
  void SaveKey();

  // Beside the editing: the find bar, the keyboard (Ctrl+S, Ctrl+C on the
  // list) and the tooltips, a read-only window's disabled writes, and the
  // caption (the file name, "*" while the record is modified, " [只读]"
  // when read-only).
  void SetUpFindBar();
  void SetUpKeysAndToolTips();
  void SetUpReadOnly();
  void UpdateCaption();
  void CopySelectedRecord();
  // Editing without losing anything: live checks of the boxes, the question
  // before a modified record is left, undo and redo, duplicate.
  void ConnectEditing();
  void BoxEdited(size_t field);
  // A box's background: its check's tint, else read-only grey or, while the
  // find bar searches every field, the tint of a box holding the text.
  void TintBox(size_t field);
  void TintMatches();
  // Before the selected record's boxes are left: asks whether to save them
  // if they were changed. False to stay (cancelled, or the save failed);
  // *saved tells whether a save ran.
  bool MayLeaveRecord(bool* saved = nullptr);
  bool SaveRecord();
  void UndoOrRedo(bool undo);
  // The grid ("表格", Ctrl+T): a second view of the table over the form.
  void SetUpGrid();
  void ShowGrid(bool shown);
  void DuplicateRecord();

  std::unique_ptr<EditSession> session_;
  MessageSink* messages_;
  QuestionSink* questions_ = nullptr;
  QuestionSink* ownQuestions_ = nullptr;
  RecordListModel* model_ = nullptr;
  RecordListView* list_ = nullptr;
  std::vector<QWidget*> boxes_;  // one per schema field, in field order
  FindBar* findBar_ = nullptr;
  GridView* grid_ = nullptr;
  RuleBoxes* rules_ = nullptr;  // with a rules file only
  EditorLayout layout_;         // the laid-out size and places of the controls
  QWidget* help_ = nullptr;
  QWidget* panel_ = nullptr;
  QWidget* fieldsScroll_ = nullptr;  // the boxes' scrolled area, if they have one
  QStatusBar* status_ = nullptr;
  QLabel* said_ = nullptr;
  QLabel* position_ = nullptr;
  QLabel* pathLabel_ = nullptr;
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* poll_ = nullptr;
  qint64 seenSize_ = -1;  // the file as last read: its size and time
  QDateTime seenTime_;
  bool grewForBar_ = false;  // the window grew by the open find bar's height
  bool mirroring_ = false;   // the list's selection is being set from the session
};

}  // namespace tbl::gui
