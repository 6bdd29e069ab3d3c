// The editor window's helps beside editing: the find bar (filtering the
// list by ID, by the second column or by every field, stepping through the
// matches, closing back to the whole list), adding, saving and deleting
// while the list is filtered, a read-only window, copying a record, the
// fields' tooltips and the keyboard.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "editor/EditSession.h"
#include "editor/window/FindBar.h"
#include "editor/window/RecordEditorWindow.h"
#include "editor/window/RecordListView.h"
#include "support/EditorWindowFixture.h"
#include "support/FaultyEnv.h"
#include "support/GuiFakes.h"
#include "support/TableFixture.h"
#include "support/TestFiles.h"
#include "support/WidgetAccess.h"
#include "words/Reasons.h"

using namespace tbl;
using namespace tbl::gui;
using namespace tbl::gui::test;

namespace {

// ID, name, experience, note: five records whose names and IDs overlap.
std::vector<Bytes> FindRecords() {
  const TableSchema& schema = FixtureSchema();
  // Record order is 15, 5, 50, 7, 25. The tests refer to records by this index (record 2 is ID 50,
  // record 0 is ID 15), so reordering these rows changes many expected lists below.
  return {RecordFromBoxes(schema, {"15", "Wolf", "300", ""}),
          RecordFromBoxes(schema, {"5", "狼王", "100", "带着铁剑"}),
          RecordFromBoxes(schema, {"50", "wolfkin", "200", ""}),
          RecordFromBoxes(schema, {"7", "Bear", "300", "铁剑"}),
          RecordFromBoxes(schema, {"25", "熊", "400", ""})};
}

}  // namespace

// Each slot runs between init, which writes the five FindRecords into a fresh Fixture.tbl, and
// cleanup, which checks that no question was asked and tears down the window and folder. The
// private helpers find the bar's widgets by object name; findChild gives nullptr for a name the
// window lacks, and the callers dereference it, so a renamed widget crashes the test instead of
// failing it.
class WorkbenchWindowTest : public QObject, public EditorWindowFixture {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void findNarrowsTheList_data();
  void findNarrowsTheList();
  void findOverAllFields();
  void barKeepsItsLayoutWhileSearching();
  void enterAndF3StepThroughMatches();
  void escapeClosesTheBarThenTheWindow();
  void barOpensUnderTheListMovingNothing();
  void addSaveAndDeleteWhileFiltered();
  void failedWriteWhileFilteredKeepsRowsAndRecordsInStep();
  void newKeystrokeReplacesTheSearch();
  void readOnlyWindowWritesNothing();
  void ctrlCCopiesLabelsAndValues();
  void fieldsTellTheirPlace_data();
  void fieldsTellTheirPlace();
  void keyboard();

 private:
  QLineEdit* FindEdit() const { return window_->findChild<QLineEdit*>("FindEdit"); }
  FindBar* Bar() const { return window_->findChild<FindBar*>("FindBar"); }
  void Find(const QString& text);
  QString CountText() const { return window_->findChild<QLabel*>("FindCount")->text(); }
};

void WorkbenchWindowTest::init() { WriteFixtureTable(FindRecords()); }

void WorkbenchWindowTest::cleanup() {
  // The count is read before CloseAll and checked after it. A failing QVERIFY returns at once, so
  // checking first would skip CloseAll and leave the window open and the folder in place.
  const bool askedNothing = questions_.asked.empty();
  CloseAll();
  // Nothing here calls for a question: finding, copying and the keys ask none.
  QVERIFY(askedNothing);
}

// Opens the bar with Ctrl+F, types `text` and waits for the search to end.
void WorkbenchWindowTest::Find(const QString& text) {
  // Ctrl+F goes to the window itself, not to the list, and must both show the bar and give the
  // edit focus before any text is typed.
  QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
  QVERIFY(Bar()->isVisible());
  QVERIFY(FindEdit()->hasFocus());
  // QTest types Latin-1 only; other text comes as an input method gives it.
  bool latin = true;
  // A code unit of 128 or more sends the whole text through insert, all at once and as a single
  // change. For example, "wolf" is typed key by key, while "狼" is inserted.
  for (QChar c : text) latin = latin && c.unicode() < 128;
  if (latin) {
    QTest::keyClicks(FindEdit(), text);
  } else {
    FindEdit()->insert(text);
  }
  auto* progress = window_->findChild<QProgressBar*>("FindProgress");
  // QTRY_VERIFY polls, up to its timeout, until the progress bar is hidden, so the list and the
  // count are read only after the search has finished.
  QTRY_VERIFY(!progress->isVisible());
}

void WorkbenchWindowTest::findNarrowsTheList_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QList<int>>("ids");
  QTest::addColumn<int>("selectedId");
  // An exact ID first, and the first match selected; without a match no
  // record is shown (-1: the boxes are empty) and the bar says so.
  QTest::newRow("number") << "5" << QList<int>{5, 15, 50, 25} << 5;
  // Latin letters match in any case: WOLF finds Wolf (15) and wolfkin (50) but not 狼王.
  QTest::newRow("Latin letters in any case") << "WOLF" << QList<int>{15, 50} << 15;
  QTest::newRow("Chinese name") << "狼" << QList<int>{5} << 5;
  // 300 is the experience of records 15 and 7, but by default only the ID and name columns are
  // searched, so nothing matches.
  QTest::newRow("other fields are not searched") << "300" << QList<int>{} << -1;
}

void WorkbenchWindowTest::findNarrowsTheList() {
  QFETCH(QString, text);
  QFETCH(QList<int>, ids);
  QFETCH(int, selectedId);
  OpenWindow();
  Find(text);
  QCOMPARE(ListIds(list_), ids);
  // The count label reads "没有匹配" for no match, or the number of matches before "条匹配". For example,
  // the "number" row shows 4.
  QCOMPARE(CountText(), ids.isEmpty() ? QStringLiteral("没有匹配")
                                      : QStringLiteral("%1 条匹配").arg(ids.size()));
  // With no match, no record is loaded, so all four boxes must be blank rather than left showing
  // the previous record.
  if (ids.isEmpty()) {
    for (const char* box : {"Edit1", "Edit2", "Edit3", "Memo1"}) {
      QCOMPARE(BoxText(window_.get(), box), QString());
    }
    return;
  }
  QCOMPARE(BoxText(window_.get(), "Edit1"), QString::number(selectedId));
  // SelectedRow is a row of the filtered list. Looked up in the expected IDs, it must give
  // selectedId; for WOLF, row 0 gives 15.
  QCOMPARE(ids.at(SelectedRow(list_)), selectedId);
}

void WorkbenchWindowTest::findOverAllFields() {
  OpenWindow();
  // 铁剑 appears only in the note field, of records 5 and 7, so searching only the ID and name finds
  // nothing.
  Find(QStringLiteral("铁剑"));
  QCOMPARE(ListIds(list_), QList<int>{});
  QCOMPARE(window_->findChild<QLabel*>("StatusOutcome")->text(), QStringLiteral("没有匹配"));
  // Checking FindAllFields runs the search again, and it must finish before the list is read.
  window_->findChild<QCheckBox*>("FindAllFields")->setChecked(true);
  QTRY_VERIFY(!window_->findChild<QProgressBar*>("FindProgress")->isVisible());
  // 5 comes before 7 because they are records 1 and 3, in record order.
  QCOMPARE(ListIds(list_), (QList<int>{5, 7}));
  QCOMPARE(CountText(), QStringLiteral("2 条匹配"));
  QCOMPARE(BoxText(window_.get(), "Memo1"), QStringLiteral("带着铁剑"));
  QCOMPARE(window_->findChild<QLabel*>("StatusOutcome")->text(), QString());  // no longer so
  // The box that holds the text is tinted; the others are not.
  auto base = [&](const char* name) {
    return window_->findChild<QWidget*>(name)->palette().color(QPalette::Base);
  };
  // Edit2 holds the name, which contains 铁剑 in neither record, so its colour serves as the
  // untinted reference.
  const QColor plain = base("Edit2");
  QVERIFY(base("Memo1") != plain);
  ClickRow(list_, 1);  // 7, 铁剑
  // Record 7's note is just "铁剑", so the tint follows the newly shown record.
  QVERIFY(base("Memo1") != plain);
  // The ID box holds 7, which does not contain the text, so it keeps the plain colour.
  QCOMPARE(base("Edit1"), plain);
  QTest::keyClick(FindEdit(), Qt::Key_Escape);
  // Escape on the bar closes it, and that also removes the tint.
  QCOMPARE(base("Memo1"), plain);
}

// The bar's controls stay where they are while a search shows its progress.
void WorkbenchWindowTest::barKeepsItsLayoutWhileSearching() {
  OpenWindow();
  Find(QStringLiteral("wolf"));
  auto* progress = window_->findChild<QProgressBar*>("FindProgress");
  // The four controls are captured after the search has ended and the progress bar is hidden.
  QWidget* controls[] = {window_->findChild<QWidget*>("FindAllFields"),
                         window_->findChild<QWidget*>("FindNext"),
                         window_->findChild<QWidget*>("FindClose"), FindEdit()};
  QList<QRect> before;
  for (QWidget* w : controls) before << w->geometry();
  progress->show();  // as a long search does
  // activate lays the bar out now instead of on a later event loop pass, so the geometry read next
  // reflects the shown progress bar.
  Bar()->layout()->activate();
  for (int i = 0; i < 4; ++i) QCOMPARE(controls[i]->geometry(), before[i]);
  // The bar is hidden again, so the window is left as a finished search leaves it.
  progress->hide();
}

void WorkbenchWindowTest::enterAndF3StepThroughMatches() {
  OpenWindow();
  Find(QStringLiteral("5"));  // 5, 15, 50, 25 with 5 selected
  // Return in the edit and F3 on the window both step forward from the selected match 5.
  QTest::keyClick(FindEdit(), Qt::Key_Return);
  QCOMPARE(BoxText(window_.get(), "Edit1"), QStringLiteral("15"));
  QTest::keyClick(window_.get(), Qt::Key_F3);
  QCOMPARE(BoxText(window_.get(), "Edit1"), QStringLiteral("50"));
  QTest::keyClick(window_.get(), Qt::Key_F3);
  QCOMPARE(BoxText(window_.get(), "Edit1"), QStringLiteral("25"));
  QTest::keyClick(window_.get(), Qt::Key_F3);  // round the end
  QCOMPARE(BoxText(window_.get(), "Edit1"), QStringLiteral("5"));
  // Shift+F3 steps back, and from the first match 5 it wraps to the last one, 25.
  QTest::keyClick(window_.get(), Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(BoxText(window_.get(), "Edit1"), QStringLiteral("25"));
  // 25 is row 3 of the filtered list 5, 15, 50, 25.
  QCOMPARE(SelectedRow(list_), 3);
}

void WorkbenchWindowTest::escapeClosesTheBarThenTheWindow() {
  OpenWindow();
  const QSize size = window_->size();
  Find(QStringLiteral("wolfkin"));
  QCOMPARE(ListIds(list_), QList<int>{50});
  QTest::keyClick(FindEdit(), Qt::Key_Escape);
  QVERIFY(!Bar()->isVisible());
  QVERIFY(window_->isVisible());
  // Closing the bar gives back the height that opening it added (see
  // barOpensUnderTheListMovingNothing).
  QCOMPARE(window_->size(), size);
  QCOMPARE(ListIds(list_), (QList<int>{15, 5, 50, 7, 25}));
  QCOMPARE(SelectedRow(list_), 2);  // the same record, in the whole list
  QCOMPARE(BoxText(window_.get(), "Edit2"), QStringLiteral("wolfkin"));
  // With the bar closed, the next Escape, this time on the list, hides the window.
  QTest::keyClick(list_, Qt::Key_Escape);
  QVERIFY(!window_->isVisible());
}

void WorkbenchWindowTest::barOpensUnderTheListMovingNothing() {
  OpenWindow();
  QMap<QWidget*, QRect> before;
  for (QWidget* child : window_->findChildren<QWidget*>()) {
    // Only visible widgets are recorded; the bar itself is still hidden and is not among them.
    if (child->isVisible()) before[child] = child->geometry();
  }
  const QSize size = window_->size();
  QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
  FindBar* bar = Bar();
  QVERIFY(bar->isVisible());
  for (auto it = before.begin(); it != before.end(); ++it) {
    // The status line is skipped because it moves down by the bar's height.
    if (it.key()->objectName() == QStringLiteral("StatusBar")) continue;
    QCOMPARE(it.key()->geometry(), it.value());
  }
  QCOMPARE(window_->size(), QSize(size.width(), size.height() + bar->height()));
  // Above the status line, which stays at the foot.
  auto* status = window_->findChild<QWidget*>("StatusBar");
  const int statusTop = size.height() - status->height();
  QCOMPARE(bar->geometry(), QRect(0, statusTop, size.width(), bar->height()));
  QCOMPARE(status->y(), statusTop + bar->height());
  QVERIFY(bar->geometry().top() >= list_->geometry().bottom());
}

void WorkbenchWindowTest::addSaveAndDeleteWhileFiltered() {
  OpenWindow();
  Find(QStringLiteral("wolf"));  // records 0 (15) and 2 (50)
  QCOMPARE(ListIds(list_), (QList<int>{15, 50}));

  // Row 1 of the filtered list is record 2, ID 50.
  ClickRow(list_, 1);
  QCOMPARE(BoxText(window_.get(), "Edit1"), QStringLiteral("50"));
  QVERIFY(SetBoxText(window_.get(), "Edit2", QStringLiteral("wolfking")));
  // spSkinXFormButton3 is followed by the save message.
  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton3"));
  QCOMPARE(messages_.shown.back().text, QStringLiteral("保存成功"));
  // Cell(list_, 1, 1) is filtered row 1 in the name column, and it shows the new name without
  // another search.
  QCOMPARE(Cell(list_, 1, 1), QStringLiteral("wolfking"));
  // The whole file must equal the original table with only record 2 replaced, which shows that the
  // filtered row was written back to its own record.
  QCOMPARE(tbl::test::ReadFileBytes(path_), TableBytes([] {
             auto records = FindRecords();
             records[2] = RecordFromBoxes(FixtureSchema(), {"50", "wolfking", "200", ""});
             return records;
           }()));

  ClickRow(list_, 0);
  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton2"));  // record 0, ID 15
  QCOMPARE(messages_.shown.back().text, QStringLiteral("删除成功"));
  // Record 0 (ID 15) is gone from the file, and the others keep their order.
  QCOMPARE(FileIds(path_), (QList<int>{5, 50, 7, 25}));
  QCOMPARE(ListIds(list_), QList<int>{50});
  ClickRow(list_, 0);  // row 0 now stands for record 1
  QCOMPARE(BoxText(window_.get(), "Edit2"), QStringLiteral("wolfking"));

  // Changing the ID and name and then clicking spSkinXFormButton1 adds a new record, which is
  // appended after 25 in the file.
  QVERIFY(SetBoxText(window_.get(), "Edit1", QStringLiteral("77")));
  QVERIFY(SetBoxText(window_.get(), "Edit2", QStringLiteral("Wolf77")));
  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton1"));
  QCOMPARE(messages_.shown.back().text, QStringLiteral("增加成功"));
  QCOMPARE(FileIds(path_), (QList<int>{5, 50, 7, 25, 77}));
  QCOMPARE(ListIds(list_), (QList<int>{50, 77}));  // it matches, so it shows
  QCOMPARE(CountText(), QStringLiteral("2 条匹配"));
  ClickRow(list_, 1);
  QCOMPARE(BoxText(window_.get(), "Edit1"), QStringLiteral("77"));

  // Closing the bar brings back the whole list, and the selection stays on 77, now row 4, the last
  // record.
  QTest::keyClick(FindEdit(), Qt::Key_Escape);
  QCOMPARE(ListIds(list_), FileIds(path_));
  QCOMPARE(SelectedRow(list_), 4);
}

void WorkbenchWindowTest::failedWriteWhileFilteredKeepsRowsAndRecordsInStep() {
  tbl::test::FaultyEnv env;
  // Every file the session opens goes through env, so the faults armed below strike its writes.
  OpenWindow(Access::ReadWrite, &env);
  Find(QStringLiteral("wolf"));
  ClickRow(list_, 1);  // record 2, ID 50
  // Every write fails from now on, as on a full disk: the session lists the
  // file again, and the find starts over on the new rows.
  env.Arm({tbl::test::FileCall::WriteAt, 1, false, Status::Failure(StatusCode::kNoSpace), true});
  env.Also({tbl::test::FileCall::Truncate, 1, false, Status::Failure(StatusCode::kNoSpace), true});
  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton2"));
  QCOMPARE(messages_.shown.back().text, QStringLiteral("删除失败"));
  // The list is refilled after the failure, so QTRY waits for the record that was not deleted to
  // show again with 50.
  QTRY_COMPARE(ListIds(list_), (QList<int>{15, 50}));
  QTRY_VERIFY(!window_->findChild<QProgressBar*>("FindProgress")->isVisible());
  // Disarm removes the faults, so the next delete reaches the file.
  env.Disarm();
  ClickRow(list_, 1);
  QCOMPARE(BoxText(window_.get(), "Edit1"), QStringLiteral("50"));
  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton2"));
  QCOMPARE(messages_.shown.back().text, QStringLiteral("删除成功"));
  // Only record 2, ID 50, is removed. Record 0 survived the failed attempt.
  QCOMPARE(FileIds(path_), (QList<int>{15, 5, 7, 25}));
  QCOMPARE(ListIds(list_), QList<int>{15});
}

void WorkbenchWindowTest::newKeystrokeReplacesTheSearch() {
  std::vector<Bytes> records;
  // Every record gets ID i and the name "n", so only the ID column can match "1999".
  for (int i = 0; i < 200000; ++i) {
    records.push_back(RecordFromBoxes(FixtureSchema(), {std::to_string(i), "n", "", ""}));
  }
  path_ = WriteTable(*dir_, "Many.tbl", records);
  OpenWindow();
  QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
  // keyClicks sends 1, 19, 199, 1999 one key at a time, so three searches must each give way to
  // the next.
  QTest::keyClicks(FindEdit(), QStringLiteral("1999"));  // each key starts over
  QTRY_VERIFY(!window_->findChild<QProgressBar*>("FindProgress")->isVisible());
  // The IDs 0 ... 199999 that contain "1999", in record order.
  QList<int> expected;
  // The expected IDs are built the same way: for example, 1999, 11999, 19990 to 19999, up to
  // 199999.
  for (int id = 0; id < 200000; ++id) {
    if (QString::number(id).contains(QStringLiteral("1999"))) expected << id;
  }
  QCOMPARE(ListIds(list_), expected);
  QCOMPARE(CountText(), QStringLiteral("%1 条匹配").arg(expected.size()));
}

void WorkbenchWindowTest::readOnlyWindowWritesNothing() {
  // The file's bytes are taken before the window opens, so the final compare covers everything the
  // window did.
  const Bytes before = tbl::test::ReadFileBytes(path_);
  OpenWindow(Access::ReadOnly);
  QCOMPARE(window_->windowTitle(), QStringLiteral("Fixture.tbl [只读]"));
  // The three write buttons are disabled, while spSkinXFormButton4, whose tooltip names Esc, stays
  // usable.
  for (const char* name : {"spSkinXFormButton1", "spSkinXFormButton2", "spSkinXFormButton3"}) {
    QVERIFY2(!window_->findChild<QPushButton*>(name)->isEnabled(), name);
  }
  QVERIFY(window_->findChild<QPushButton*>("spSkinXFormButton4")->isEnabled());
  QVERIFY(window_->findChild<QLineEdit*>("Edit2")->isReadOnly());
  // Ctrl+S and Delete must do nothing at all, not even show a message.
  QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(list_, Qt::Key_Delete);
  QVERIFY(messages_.shown.empty());
  // Selecting, finding and copying work.
  Find(QStringLiteral("熊"));
  QCOMPARE(ListIds(list_), QList<int>{25});
  // Find left the focus in the find edit, so the list is focused for Ctrl+C to reach it.
  list_->setFocus();
  QTest::keyClick(list_, Qt::Key_C, Qt::ControlModifier);
  // endsWith skips the header line of labels (see ctrlCCopiesLabelsAndValues). The empty note
  // leaves a tab before the newline.
  QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("25\t熊\t400\t\n")));
  QCOMPARE(tbl::test::ReadFileBytes(path_), before);
}

void WorkbenchWindowTest::ctrlCCopiesLabelsAndValues() {
  OpenWindow();
  // In the full list, row 1 is record 1, ID 5.
  ClickRow(list_, 1);
  QVERIFY(SetBoxText(window_.get(), "Edit2", QStringLiteral("typed, not stored")));
  QTest::keyClick(list_, Qt::Key_C, Qt::ControlModifier);
  // The clipboard holds the field labels, then the stored record tab-separated, so text typed into
  // a box but not saved is not copied.
  QCOMPARE(QGuiApplication::clipboard()->text(),
           QStringLiteral("编号\t名称\t经验\t说明\n5\t狼王\t100\t带着铁剑\n"));
}

void WorkbenchWindowTest::fieldsTellTheirPlace_data() {
  QTest::addColumn<QString>("widget");
  QTest::addColumn<QString>("tip");
  // Each tip gives a field's offset, byte width and kind from FixtureSchema. A label's tip is the
  // same as its box's.
  QTest::newRow("label") << "Label1"
                         << "偏移 0，4 字节，int32";
  QTest::newRow("number box") << "Edit1"
                              << "偏移 0，4 字节，int32";
  // A text field of 16 bytes allows at most 15.
  QTest::newRow("text") << "Edit2"
                        << "偏移 4，16 字节，text，最多 15 字节";
  // Edit3's field is an int64 at offset 20, 8 bytes wide.
  QTest::newRow("64-bit number") << "Label3"
                                 << "偏移 20，8 字节，int64";
  QTest::newRow("memo") << "Memo1"
                        << "偏移 28，36 字节，text，最多 35 字节";
}

void WorkbenchWindowTest::fieldsTellTheirPlace() {
  QFETCH(QString, widget);
  QFETCH(QString, tip);
  OpenWindow();
  QWidget* found = window_->findChild<QWidget*>(widget);
  QVERIFY(found != nullptr);
  // A box's tooltip goes on with what the check of its text says.
  QCOMPARE(found->toolTip().section(QLatin1Char('\n'), 0, 0), tip);
}

void WorkbenchWindowTest::keyboard() {
  OpenWindow();
  // The buttons name their shortcuts.
  QVERIFY(window_->findChild<QPushButton*>("spSkinXFormButton3")->toolTip().contains("Ctrl+S"));
  QVERIFY(window_->findChild<QPushButton*>("spSkinXFormButton4")->toolTip().contains("Esc"));
  // Tab goes from box to box in field order.
  auto* first = window_->findChild<QLineEdit*>("Edit1");
  first->setFocus();
  QStringList order{first->objectName()};
  // Three Tabs from Edit1 should visit the other three boxes in field order.
  for (int i = 0; i < 3; ++i) {
    // The focus moves on each press, so every key goes to the widget that holds focus now.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(order, (QStringList{"Edit1", "Edit2", "Edit3", "Memo1"}));
  // Ctrl+S saves from a box.
  QVERIFY(SetBoxText(window_.get(), "Edit3", QStringLiteral("999")));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  // Exactly one message is expected, so Ctrl+S must save once and not also trigger the button.
  QCOMPARE(messages_.shown.size(), size_t{1});
  QCOMPARE(messages_.shown[0].text, QStringLiteral("保存成功"));
  // The file starts with a 4-byte record count, so 4 + 20 is record 0's experience field, the
  // record shown on opening.
  QCOMPARE(tbl::test::GetInt64(tbl::test::ReadFileBytes(path_), 4 + 20), 999);
  // F3 with the bar closed opens it.
  QTest::keyClick(window_.get(), Qt::Key_F3);
  QVERIFY(Bar()->isVisible());
}

QTEST_MAIN(WorkbenchWindowTest)
#include "WorkbenchWindowTest.moc"
