// The editor's find bar: Ctrl+F opens it under the list, along the bottom
// of the window, which grows by the bar's height while it is open (no other
// control moves; the bar's own controls keep their places while it searches). Typing narrows the
// list to the matching records (the core's RecordSearch, scanned a slice at a time on the window's
// thread with its progress shown, so a table of a million records stays responsive; a new keystroke
// drops the running search and starts the next); the first match is selected as soon as it is
// known. Enter or F3 selects the next match, Shift+F3 the previous; the bar counts the matches ("12
// 条匹配"). "所有字段" searches every field's box text instead of the ID and the second column.
// Escape closes the bar and shows every record again.
//
// The bar only changes what the list shows and which row is selected; the
// window follows the selection as always, so the session keeps its
// selected record (a record index) whatever the filter.
#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QTimer>
#include <memory>

#include "editor/EditSession.h"
#include "editor/RecordSearch.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

namespace tbl::gui {

class RecordListModel;
class RecordListView;

class FindBar : public QFrame {
  Q_OBJECT
 public:
  // A closed bar in `window`, searching `session` through the list's
  // `model`; it adds the window's find shortcuts (Ctrl+F, F3, Shift+F3,
  // Escape while open).
  FindBar(const EditSession& session, RecordListModel* model, RecordListView* list,
          QWidget* window);
  ~FindBar() override;

  bool isOpen() const { return open_; }
  // While the bar searches every field, the test of one box's text (the
  // window tints the boxes that match); null otherwise.
  const RecordMatcher* allFieldsMatcher() const;
  void Open();
  // Closes the bar and shows every record (then FilterCleared()).
  void Close();
  // Selects the next or previous match, round the end.
  void Next();
  void Previous();

  // How many records a slice reads at most between looks at the clock, and
  // how long a slice may run before the window gets its turn.
  static constexpr int64_t kRowsPerLook = 4096;
  static constexpr int kSliceMilliseconds = 25;

 signals:
  // The list shows every record again (the bar closed or its text was
  // emptied): the window selects the session's record in it.
  void FilterCleared();
  // The bar opened (by its height) or closed (minus it): the window makes
  // room for it at its foot.
  void HeightChanged(int delta);
  // A finished search found nothing: the window shows no record.
  void NoMatches();
  // What the bar looks for changed (the window tints the boxes again).
  void QueryChanged();

 private:
  void Restart();
  void RunSlice();
  void ShowProgress();
  void SelectRow(int row);

  const EditSession& session_;
  RecordListModel* model_;
  RecordListView* list_;
  QWidget* window_;
  QLineEdit* edit_;
  QCheckBox* allFields_;
  QLabel* count_;
  QProgressBar* progress_;
  QAction* closeAction_;
  std::unique_ptr<RecordSearch> search_;
  QTimer slices_;
  int height_ = 0;  // the height the window gave the bar
  bool open_ = false;
  bool placed_ = false;  // a match has been selected for this text
};

}  // namespace tbl::gui
