// The editor's boxes as the folder's rules file sees them
// (exchange/FolderReferences.h): a reference box shows the name it stands
// for at its end and turns red when it names no record, offers the
// referred records as it is typed into, and opens the record it names
// (Ctrl+click, "打开引用" in its menu) in a read-only window beside the
// editor; an enum box opens a drop-down of its names, a flags box a list
// of check boxes (by the button at its end, Alt+Down or F4); a value
// outside the rule's range, enum or flags, or a required one left empty,
// tints the box red. The list's menu gains "在哪里被引用". A big referred
// table is read on a thread of its own the first time its names are
// needed. Every rule itself is the core's; this only shows it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/EditSession.h"
#include "editor/window/MessageSink.h"
#include "exchange/FolderReferences.h"

class QAbstractItemView;
class QLabel;
class QThread;
class QWidget;

namespace tbl::gui {

class RecordEditorWindow;

class RuleBoxes : public QObject {
  Q_OBJECT
 public:
  // For `window`, whose boxes are `boxes` (one per field of the session's
  // table) and whose record list is `list`.
  RuleBoxes(RecordEditorWindow* window, const EditSession& session,
            std::unique_ptr<FolderReferences> references, const std::vector<QWidget*>& boxes,
            QAbstractItemView* list, MessageSink* messages);
  ~RuleBoxes() override;

  FolderReferences& references() { return *references_; }

  // After the window's own check of box `field` (`valueFine`: it passed):
  // shows beside it what its value stands for and, when the value breaks
  // its rule, tints it red and adds why to its tooltip. True when it did.
  bool ShowRuleCheck(size_t field, bool valueFine);

  // Whether field `field` has a rule, and whether the grid's cells of it
  // show names beside their
  // values (a reference, an enum or flags).
  bool HasRule(size_t field) const;
  bool ShowsNames(size_t field) const;
  // What a cell of the grid holding `text` in field `field` shows beside
  // it: the names it stands for, as its box does ("？" for a reference to
  // no record); the names and why the value breaks its rule as a tooltip;
  // and whether it does (then it is tinted as the box would be). The
  // referred table is asked once a turn of the event loop, however many
  // cells are painted, and each cell is then a lookup in what was read.
  struct CellNames {
    QString names;
    QString tip;
    bool broken = false;
  };
  CellNames NamesOfCell(size_t field, const std::string& text);

  // Opens the record that box `field` names (the word at the cursor in a
  // list) read-only beside the editor.
  void OpenReferenced(size_t field);

  // The records of the folder's other tables that refer to the selected one.
  void ShowReferrers();

  // A referred table of at least this many bytes is read on a thread of
  // its own, its boxes saying so meanwhile, when its names are first
  // needed (and after its file changed).
  static constexpr uint64_t kReadAsideFrom = uint64_t{32} << 20;
  void SetReadAsideFrom(uint64_t bytes) { readAsideFrom_ = bytes; }
  bool readingAside() const { return reading_ != nullptr; }

 signals:
  // A referred table read aside is in: the boxes are to be checked again.
  void NamesRead();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What a value of field `field` stands for by its rule, and why it
  // breaks the rule, if it does. A cell's (`cell`) references are looked up
  // in what was read this turn; a box's are asked of the file.
  struct Verdict {
    QStringList shown;
    QStringList notes;
    bool broken = false;
  };
  Verdict Judge(size_t field, const std::string& text, bool cell);
  // This turn's answer for the cells of reference field `field`: its
  // referred table is being read aside, or was read (or failed to be).
  struct CellCheck {
    bool reading = false;
    Status read;
  };
  CellCheck CheckCells(size_t field);

  void SetUpReference(size_t field);
  void SetUpEnum(size_t field);
  void SetUpFlags(size_t field);
  void SetUpChoices(size_t field, const QString& suffix, const QString& tip,
                    void (RuleBoxes::*show)(size_t));
  // Offers the referred records that match what is typed in box `field`.
  void OfferMatches(size_t field);
  // Lays out the name at the end of box `field` (after a change of the name or the box).
  void PlaceName(size_t field);
  void ShowEnumList(size_t field);
  void ShowFlagsList(size_t field);
  size_t FieldOfBox(QObject* box) const;
  // Whether box `field` waits for its referred table, read aside (which
  // this starts when the table is big and needs reading).
  bool ReadingAside(size_t field);
  void ShowReadingProgress(int percent);
  void ReadAside(std::unique_ptr<FolderReferences::Reading> reading, const Status& read);

  RecordEditorWindow* window_;
  const EditSession& session_;
  std::unique_ptr<FolderReferences> references_;
  std::vector<QWidget*> boxes_;
  QAbstractItemView* list_;
  MessageSink* messages_;
  std::vector<QLabel*> names_;  // per field: the grey name at its box's end, or null
  uint64_t readAsideFrom_ = kReadAsideFrom;
  QThread* reading_ = nullptr;  // the table read aside, if one is
  std::string readingTable_;
  std::shared_ptr<std::atomic<bool>> stopReading_;
  std::set<std::string> failedAside_;       // tables whose reading aside failed
  std::map<size_t, CellCheck> cellChecks_;  // the cells' fields checked this turn
};

// Opens record `row` of the table file at `path` (of `schema`) read-only in
// a window beside `editor`, with the rules `rules` of its folder; shows why
// when it cannot. The window closes with the editor.
void OpenRecordBeside(QWidget* editor, MessageSink* messages, const std::string& path,
                      SchemaPtr schema, int64_t row, const Rules& rules);

// Finds the rules file for the window's table (`given`, or the one beside
// it) and gives the window its rules. A rules file that cannot be read or
// is faulty is named in a warning, and the window goes on without rules.
void UseRulesFile(RecordEditorWindow* window, const std::string& given, MessageSink* messages);

}  // namespace tbl::gui
