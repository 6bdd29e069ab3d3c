// The record editor window as a safety net: boxes that say what add and
// save will make of their text, the question before typed changes are
// left, undo and redo of every change to the file, the Delete key,
// duplicate as new and the question about an ID already used.
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "editor/EditSession.h"
#include "editor/window/BoxTips.h"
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

// Size of one record in bytes. undoAndRedoAcrossSeveralChanges derives a row count from file size
// as (size - 4) / 64, so three records make a 196-byte file.
constexpr size_t kRecordSize = 64;

// Sends one press and release to the widget given, so a test chooses whether the list or a box
// receives the shortcut. Modifiers default to none.
void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(widget, key, modifiers);
}

}  // namespace

// QTest runs each private slot as a test. init writes the fixture table before each one and
// cleanup runs after it. The fixture supplies window_, list_, path_, dir_ and the fakes questions_
// and messages_, which answer questions and record messages.
class UndoGuardWindowTest : public QObject, public EditorWindowFixture {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void boxesAreTintedAndExplainedAsTyped_data();
  void boxesAreTintedAndExplainedAsTyped();
  void captionMarksAModifiedRecord();
  void leavingAModifiedRecordAsks_data();
  void leavingAModifiedRecordAsks();
  void undoAndRedoGiveBackTheExactBytes_data();
  void undoAndRedoGiveBackTheExactBytes();
  void undoAndRedoAcrossSeveralChanges();
  void undoAfterAFailedWrite();
  void failedUndoReportsAndKeepsListAndFileInStep();
  void deleteKeyDeletesWithoutAsking();
  void undoKeysInABoxUndoItsTypingFirst();
  void duplicateTakesTheNextFreeIdAmongRepeatedOnes();
  void addingAUsedIdAsksFirst_data();
  void addingAUsedIdAsksFirst();

 private:
  // Reads the table file again on each call, so comparing two results shows whether an action
  // wrote to disk.
  Bytes FileBytes() const { return tbl::test::ReadFileBytes(path_); }
  // Looks up a box by object name among the window's descendants, giving null when no widget has
  // that name.
  QWidget* Box(const char* name) const { return window_->findChild<QWidget*>(name); }
};

// Writes the fixture records again before every test function and every data row: IDs 1, 2 and 3
// in rows 0 to 2.
void UndoGuardWindowTest::init() { WriteFixtureTable(FixtureRecords()); }

void UndoGuardWindowTest::cleanup() { CloseAll(); }

// Each row names a box, the text typed, the verdict expected and the second tooltip line, which is
// empty when only the field's place line shows. Byte counts: "甲乙a" is 2 + 2 + 1 = 5 of 15, and
// eight two-byte characters make 16 against 15. The memo stores a line break as two bytes, so one,
// break, two is 2 + 2 + 2 = 6.
void UndoGuardWindowTest::boxesAreTintedAndExplainedAsTyped_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("verdict");
  QTest::addColumn<QString>("toolTip");
  using V = BoxCheck::Verdict;
  // A $ prefix is accepted as a number, just as "$3" becomes ID 3 in addingAUsedIdAsksFirst.
  QTest::newRow("number") << "Edit1"
                          << "$2A" << int(V::Fine) << "";
  QTest::newRow("not a number") << "Edit1"
                                << "12a" << int(V::Defaulted) << "不是有效的数字，将保存为 0";
  // With a trailing space, Edit3's text is not a number, so it would be stored as 0.
  QTest::newRow("64-bit, trailing space")
      << "Edit3"
      << "5 " << int(V::Defaulted) << "不是有效的数字，将保存为 0";
  QTest::newRow("text within") << "Edit2"
                               << "甲乙a" << int(V::Fine) << "已用 5 / 15 字节";
  QTest::newRow("text too long") << "Edit2"
                                 << "一二三四五六七八" << int(V::Refused)
                                 << "超出长度：16 字节，最多 15 字节";
  QTest::newRow("text not encodable")
      << "Edit2"
      << "a😀" << int(V::Refused) << "字符“😀”(U+1F600)无法用 GBK 编码，无法保存";
  QTest::newRow("memo lines") << "Memo1"
                              << "一\n二" << int(V::Fine) << "已用 6 / 35 字节";
  // Eighteen copies of U+7532 at two bytes each give 36 bytes, one more than the memo's 35.
  QTest::newRow("memo too long") << "Memo1" << QString(18, QChar(0x7532)) << int(V::Refused)
                                 << "超出长度：36 字节，最多 35 字节";
}

void UndoGuardWindowTest::boxesAreTintedAndExplainedAsTyped() {
  QFETCH(QString, box);
  QFETCH(QString, text);
  QFETCH(int, verdict);
  QFETCH(QString, toolTip);
  OpenWindow();
  const Bytes before = FileBytes();
  // The plain base colour is read before typing, because a verdict with no tint must leave the box
  // in it.
  const QColor plain = window_->palette().color(QPalette::Base);
  QVERIFY(SetBoxText(window_.get(), box, text));
  QWidget* edit = window_->findChild<QWidget*>(box);
  // BoxTint gives an invalid colour for a verdict with no tint, and then the plain colour is
  // expected.
  const QColor tint = BoxTint(static_cast<BoxCheck::Verdict>(verdict));
  QCOMPARE(edit->palette().color(QPalette::Base), tint.isValid() ? tint : plain);
  // The field's place and kind come first, then what the check says.
  const QStringList lines = edit->toolTip().split(QLatin1Char('\n'));
  QVERIFY(lines.first().startsWith(QStringLiteral("偏移 ")));
  // The tooltip has one line when the check has nothing to say and two when it does.
  QCOMPARE(lines.size(), toolTip.isEmpty() ? 1 : 2);
  if (!toolTip.isEmpty()) QCOMPARE(lines.last(), toolTip);
  QCOMPARE(FileBytes(), before);  // advice only

  // Showing another record checks the boxes again.
  questions_.unsaved = UnsavedAnswer::Discard;
  // The typed text left the record modified, so leaving it asks first; the Discard answer set just
  // above lets the click reach row 1.
  ClickRow(list_, 1);
  // The tint from the typed text does not carry over to the newly shown record.
  QCOMPARE(edit->palette().color(QPalette::Base), plain);
}

// The title gains an asterisk while the boxes differ from the shown record. It loses the asterisk
// when they match again, whether by typing the stored text back or by saving.
void UndoGuardWindowTest::captionMarksAModifiedRecord() {
  OpenWindow();
  QCOMPARE(window_->windowTitle(), QStringLiteral("Fixture.tbl"));
  QVERIFY(SetBoxText(window_.get(), "Edit2", "改"));
  QCOMPARE(window_->windowTitle(), QStringLiteral("Fixture.tbl*"));
  // Typing the stored text back clears the mark without a save, so the mark compares box text with
  // the record rather than counting edits.
  QVERIFY(SetBoxText(window_.get(), "Edit2", "甲"));  // as the record holds it
  QCOMPARE(window_->windowTitle(), QStringLiteral("Fixture.tbl"));
  QVERIFY(SetBoxText(window_.get(), "Memo1", "新"));
  QCOMPARE(window_->windowTitle(), QStringLiteral("Fixture.tbl*"));
  // spSkinXFormButton3 saves. After the save the record matches the boxes.
  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton3"));
  QCOMPARE(window_->windowTitle(), QStringLiteral("Fixture.tbl"));
  QVERIFY(questions_.asked.empty());
}

// Crosses four ways of leaving (another row, the close button, Escape in a box, a close from the
// window system) with each of the three answers, giving twelve rows.
void UndoGuardWindowTest::leavingAModifiedRecordAsks_data() {
  QTest::addColumn<QString>("way");
  QTest::addColumn<int>("answer");
  for (const char* way : {"select", "close button", "escape", "window system"}) {
    QTest::addRow("%s, save", way) << way << int(UnsavedAnswer::Save);
    QTest::addRow("%s, do not save", way) << way << int(UnsavedAnswer::Discard);
    QTest::addRow("%s, cancel", way) << way << int(UnsavedAnswer::Cancel);
  }
}

void UndoGuardWindowTest::leavingAModifiedRecordAsks() {
  QFETCH(QString, way);
  QFETCH(int, answer);
  OpenWindow();
  const Bytes before = FileBytes();
  QVERIFY(SetBoxText(window_.get(), "Edit2", "改"));
  questions_.unsaved = static_cast<UnsavedAnswer>(answer);

  // -2 is neither a row nor the -1 of no selection, so if the question is never asked the check
  // below fails.
  int selectedWhileAsking = -2;
  // Runs while the question is open and records which row the list shows at that moment.
  questions_.whileAsking = [&] { selectedWhileAsking = SelectedRow(list_); };
  if (way == "select") {
    ClickRow(list_, 1);
  } else if (way == "close button") {
    QVERIFY(ClickButton(window_.get(), "spSkinXFormButton4"));
  } else if (way == "escape") {
    PressKey(Box("Edit2"), Qt::Key_Escape);
  } else {
    window_->close();
  }

  QCOMPARE(questions_.asked, std::vector<QString>{QStringLiteral("记录已修改，保存吗？")});
  QCOMPARE(selectedWhileAsking, 0);  // the list shows the record the question is about
  // Save and Discard both let the leave go ahead. Only Cancel keeps the window on the modified
  // record.
  const bool leaves = answer != int(UnsavedAnswer::Cancel);
  if (answer == int(UnsavedAnswer::Save)) {
    QCOMPARE(messages_.shown.size(), size_t(1));
    QCOMPARE(messages_.shown[0].text, QStringLiteral("保存成功"));
    // Saving rewrites row 0 with the typed name and its other fields unchanged, and leaves rows 1
    // and 2 as they were.
    QCOMPARE(FileBytes(),
             TableBytes({RecordFromBoxes(FixtureSchema(), {"1", "改", "100", "第一行\r\n第二行"}),
                         FixtureRecords()[1], FixtureRecords()[2]}));
  } else {
    QVERIFY(messages_.shown.empty());
    QCOMPARE(FileBytes(), before);
  }
  // Once the leave goes ahead, row 1 shows its stored "乙". Cancelling keeps row 0 and the typed
  // text.
  if (way == "select") {
    QCOMPARE(SelectedRow(list_), leaves ? 1 : 0);
    QCOMPARE(BoxText(window_.get(), "Edit2"), leaves ? QStringLiteral("乙") : QStringLiteral("改"));
  } else {
    // The other three ways close the window unless the answer was Cancel.
    QCOMPARE(window_->isVisible(), !leaves);
    if (!leaves) QCOMPARE(BoxText(window_.get(), "Edit2"), QStringLiteral("改"));
  }
  // After Cancel the typed text is still unsaved, so the title keeps its asterisk.
  if (window_->isVisible()) {
    QCOMPARE(window_->windowTitle(),
             leaves ? QStringLiteral("Fixture.tbl") : QStringLiteral("Fixture.tbl*"));
  }
  if (!leaves) QCOMPARE(SelectedRow(list_), 0);
}

// Each row makes one change and names the redo key. It also lists the file's IDs afterwards:
// deleting row 0 leaves 2 and 3, saving row 1 with ID 9 replaces ID 2, and adding with ID 9
// appends it.
void UndoGuardWindowTest::undoAndRedoGiveBackTheExactBytes_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("change");   // "delete button", "delete key", "save", "add"
  QTest::addColumn<QString>("redoKey");  // "Y" or "Shift+Z"
  QTest::addColumn<QList<int>>("idsChanged");
  QTest::newRow("delete first") << 0 << "delete button"
                                << "Y" << QList<int>{2, 3};
  QTest::newRow("delete last") << 2 << "delete key"
                               << "Shift+Z" << QList<int>{1, 2};
  QTest::newRow("save") << 1 << "save"
                        << "Y" << QList<int>{1, 9, 3};
  QTest::newRow("add") << 1 << "add"
                       << "Shift+Z" << QList<int>{1, 2, 3, 9};
}

// Undo must restore every byte of the file, and redo must write the changed bytes back with either
// redo key.
void UndoGuardWindowTest::undoAndRedoGiveBackTheExactBytes() {
  QFETCH(int, row);
  QFETCH(QString, change);
  QFETCH(QString, redoKey);
  QFETCH(QList<int>, idsChanged);
  OpenWindow();
  const Bytes original = FileBytes();
  ClickRow(list_, row);
  if (change == "delete button") {
    QVERIFY(ClickButton(window_.get(), "spSkinXFormButton2"));
  } else if (change == "delete key") {
    PressKey(list_, Qt::Key_Delete);
  } else {
    // ID 9 is used for both save and add.
    QVERIFY(SetBoxText(window_.get(), "Edit1", "9"));
    QVERIFY(SetBoxText(window_.get(), "Edit3", "junk"));  // stored as 0, when the user agrees
    // Agrees to storing Edit3's text as 0. Without agreement neither save nor add writes, as
    // WindowTruthTest's "no" rows show.
    questions_.yes = true;
    QVERIFY(
        ClickButton(window_.get(), change == "save" ? "spSkinXFormButton3" : "spSkinXFormButton1"));
  }
  QCOMPARE(FileIds(path_), idsChanged);
  const Bytes changed = FileBytes();
  // Drops the messages from the change, so the check after redo sees only what undo and redo
  // showed.
  messages_.shown.clear();

  // The list gets focus so Ctrl+Z reaches the window's undo rather than a box's own text undo.
  list_->setFocus();
  PressKey(list_, Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(FileBytes() == original);
  QCOMPARE(ListIds(list_), QList<int>({1, 2, 3}));
  // The record that came back, or that was changed, is selected and shown.
  if (change != "add") {
    QCOMPARE(SelectedRow(list_), row);
    // Fixture IDs are the row plus one, so Edit1 shows the restored or unchanged record's ID.
    QCOMPARE(BoxText(window_.get(), "Edit1"), QString::number(row + 1));
  }
  // After undo the boxes match the file, so the title has no asterisk.
  QCOMPARE(window_->windowTitle(), QStringLiteral("Fixture.tbl"));

  if (redoKey == "Y") {
    PressKey(list_, Qt::Key_Y, Qt::ControlModifier);
  } else {
    PressKey(list_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  }
  QVERIFY(FileBytes() == changed);
  QCOMPARE(ListIds(list_), idsChanged);
  QVERIFY(messages_.shown.empty());  // the list shows what happened
}

// Three changes in a row (add ID 7, delete ID 2, save a new name into ID 3), with the file's bytes
// kept after each.
void UndoGuardWindowTest::undoAndRedoAcrossSeveralChanges() {
  OpenWindow();
  // states[0] is the file before any change, and states[i] is the file after the i-th change.
  std::vector<Bytes> states = {FileBytes()};
  QVERIFY(SetBoxText(window_.get(), "Edit1", "7"));
  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton1"));  // 1 2 3 7
  states.push_back(FileBytes());
  ClickRow(list_, 1);
  PressKey(list_, Qt::Key_Delete);  // 1 3 7
  states.push_back(FileBytes());
  // After ID 2 is deleted the list is 1, 3, 7, so row 1 is now ID 3.
  ClickRow(list_, 1);
  QVERIFY(SetBoxText(window_.get(), "Edit2", "新丙"));
  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton3"));
  states.push_back(FileBytes());
  QCOMPARE(ListIds(list_), QList<int>({1, 3, 7}));
  QCOMPARE(Cell(list_, 1, 1), QStringLiteral("新丙"));

  list_->setFocus();
  // Each undo steps back one state, and the list's row count must follow the file: 4 + 3 × 64 =
  // 196 bytes means three rows.
  for (int i = 3; i > 0; --i) {
    PressKey(list_, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(FileBytes() == states[i - 1], qPrintable(QString("undo to state %1").arg(i - 1)));
    QCOMPARE(list_->model()->rowCount(), int((states[i - 1].size() - 4) / kRecordSize));
  }
  // Back at the start, row 2 is ID 3 again with its old name.
  QCOMPARE(Cell(list_, 2, 1), QStringLiteral("丙"));
  PressKey(list_, Qt::Key_Z, Qt::ControlModifier);  // nothing left to undo
  QVERIFY(FileBytes() == states[0]);
  // Ctrl+Y replays the three changes in order, ending with the saved name.
  for (int i = 1; i <= 3; ++i) {
    PressKey(list_, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY2(FileBytes() == states[i], qPrintable(QString("redo to state %1").arg(i)));
  }
  QCOMPARE(ListIds(list_), QList<int>({1, 3, 7}));
  // The last redo was the save into ID 3 at row 1, and that record is selected and shown.
  QCOMPARE(SelectedRow(list_), 1);
  QCOMPARE(BoxText(window_.get(), "Edit2"), QStringLiteral("新丙"));
  QVERIFY(questions_.asked.empty());
}

// A write that failed left no change to undo: undo takes back the change
// before it.
void UndoGuardWindowTest::undoAfterAFailedWrite() {
  tbl::test::FaultyEnv env;
  OpenWindow(&env);
  const Bytes original = FileBytes();
  QVERIFY(SetBoxText(window_.get(), "Edit2", "改"));
  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton3"));
  // Makes a WriteAt call fail with no space left, so the delete clicked next fails.
  env.Arm({tbl::test::FileCall::WriteAt, 1, true, Status::Failure(StatusCode::kNoSpace), true});
  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton2"));
  QCOMPARE(messages_.shown.back().text, QStringLiteral("删除失败"));
  env.Disarm();
  // After the failure the list must agree with what the file holds.
  QCOMPARE(ListIds(list_), FileIds(path_));

  list_->setFocus();
  PressKey(list_, Qt::Key_Z, Qt::ControlModifier);
  // One undo skips the failed delete and takes back the save, so row 0 shows its stored name
  // again.
  QVERIFY(FileBytes() == original);
  QCOMPARE(Cell(list_, 0, 1), QStringLiteral("甲"));
}

// The delete succeeds first, and then undo's own write is made to fail.
void UndoGuardWindowTest::failedUndoReportsAndKeepsListAndFileInStep() {
  tbl::test::FaultyEnv env;
  OpenWindow(&env);
  const Bytes original = FileBytes();
  ClickRow(list_, 0);
  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton2"));
  const Bytes changed = FileBytes();
  messages_.shown.clear();
  // The armed failure hits the write that undo makes.
  env.Arm({tbl::test::FileCall::WriteAt, 1, true, Status::Failure(StatusCode::kNoSpace), true});

  list_->setFocus();
  PressKey(list_, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(messages_.shown.size(), size_t(1));
  QCOMPARE(messages_.shown[0].text, QStringLiteral("撤销失败"));
  // The message's detail carries the no-space reason.
  QVERIFY2(messages_.shown[0].detail.contains(QStringLiteral("磁盘已满")),
           qPrintable(messages_.shown[0].detail));
  // The failed undo leaves the file as the delete left it.
  QVERIFY(FileBytes() == changed);
  QCOMPARE(ListIds(list_), FileIds(path_));
  // The list's selection must match the session's selected row, with -1 meaning none.
  QCOMPARE(SelectedRow(list_), int(window_->session().selectedRow().value_or(-1)));

  env.Disarm();
  PressKey(list_, Qt::Key_Z, Qt::ControlModifier);  // tried again
  QVERIFY(FileBytes() == original);
  // The failed undo is still there to undo, so this one restores all three records and reselects
  // row 0.
  QCOMPARE(ListIds(list_), QList<int>({1, 2, 3}));
  QCOMPARE(SelectedRow(list_), 0);
}

// With the list focused, Delete removes the selected record at once and shows one success message
// without asking.
void UndoGuardWindowTest::deleteKeyDeletesWithoutAsking() {
  OpenWindow();
  ClickRow(list_, 1);
  PressKey(list_, Qt::Key_Delete);
  QCOMPARE(FileIds(path_), QList<int>({1, 3}));
  QCOMPARE(ListIds(list_), QList<int>({1, 3}));
  QCOMPARE(messages_.shown.size(), size_t(1));
  QCOMPARE(messages_.shown[0].text, QStringLiteral("删除成功"));
  QVERIFY(questions_.asked.empty());
  QCOMPARE(SelectedRow(list_), 1);  // the record after it
  // In a box, Delete deletes text, not records.
  ClickRow(list_, 0);
  Box("Edit2")->setFocus();
  // With the box focused the key goes to the box, so the file still holds IDs 1 and 3.
  PressKey(Box("Edit2"), Qt::Key_Delete);
  QCOMPARE(FileIds(path_), QList<int>({1, 3}));
}

// In a box, Ctrl+Z and Ctrl+Y first act on that box's typing, and reach the file's changes when
// the box has none to undo.
void UndoGuardWindowTest::undoKeysInABoxUndoItsTypingFirst() {
  OpenWindow();
  const Bytes original = FileBytes();
  ClickRow(list_, 1);
  PressKey(list_, Qt::Key_Delete);
  QWidget* name = Box("Edit2");
  name->setFocus();
  PressKey(name, Qt::Key_Z, Qt::ControlModifier);  // nothing typed: the delete is undone
  QVERIFY(FileBytes() == original);
  // Undoing the delete brings ID 2 back at row 1 and selects it.
  QCOMPARE(SelectedRow(list_), 1);

  QTest::keyClicks(name, "x");  // at the start, where showing a record leaves the cursor
  QCOMPARE(BoxText(window_.get(), "Edit2"), QStringLiteral("x乙"));
  PressKey(name, Qt::Key_Z, Qt::ControlModifier);  // the typing
  QCOMPARE(BoxText(window_.get(), "Edit2"), QStringLiteral("乙"));
  QVERIFY(FileBytes() == original);
  PressKey(name, Qt::Key_Y, Qt::ControlModifier);  // redoes the typing, not the delete
  QCOMPARE(BoxText(window_.get(), "Edit2"), QStringLiteral("x乙"));
  // Typing, undoing it and redoing it leave the file untouched.
  QVERIFY(FileBytes() == original);
  QVERIFY(questions_.asked.empty());
}

// The copy gets one more than the largest ID in the file. Here that is 5 + 1 = 6 even though 5
// appears twice, and then 6 + 1 = 7 although the second copied record has ID 2.
void UndoGuardWindowTest::duplicateTakesTheNextFreeIdAmongRepeatedOnes() {
  const TableSchema& schema = FixtureSchema();
  // Levels of one skill share its ID: 5, 2, 5.
  path_ = WriteTable(*dir_, "Fixture.tbl",
                     {RecordFromBoxes(schema, {"5", "一级", "1", "说明"}),
                      RecordFromBoxes(schema, {"2", "乙", "2", ""}),
                      RecordFromBoxes(schema, {"5", "二级", "3", "说明二"})});
  // path_ now names the table written just above, which replaces the fixture.
  OpenWindow();
  ClickRow(list_, 2);
  // Ctrl+D on the list duplicates the selected row 2 and appends the copy.
  PressKey(list_, Qt::Key_D, Qt::ControlModifier);
  QCOMPARE(FileIds(path_), QList<int>({5, 2, 5, 6}));
  QCOMPARE(SelectedRow(list_), 3);
  QCOMPARE(BoxText(window_.get(), "Edit1"), QStringLiteral("6"));
  QCOMPARE(BoxText(window_.get(), "Memo1"), QStringLiteral("说明二"));
  QVERIFY(Box("Edit2")->hasFocus());
  // A byte-for-byte copy but for the ID.
  Bytes copy = RecordFromBoxes(schema, {"6", "二级", "3", "说明二"});
  const Bytes file = FileBytes();
  // The copy is the file's last 64 bytes, equal byte for byte to a record built from the same
  // boxes with ID 6.
  QVERIFY(Bytes(file.end() - kRecordSize, file.end()) == copy);
  QVERIFY(messages_.shown.empty());

  // The list's menu has it too; the next copy takes 7.
  QAction* duplicate = list_->findChild<QAction*>("DuplicateAction");
  QVERIFY(duplicate != nullptr);
  // The action must be one of the list's own actions, not only a child object of it.
  QVERIFY(list_->actions().contains(duplicate));
  ClickRow(list_, 1);
  duplicate->trigger();
  QCOMPARE(FileIds(path_), QList<int>({5, 2, 5, 6, 7}));
  // Row 4 is the copy of row 1, so it carries that record's name.
  QCOMPARE(Cell(list_, 4, 1), QStringLiteral("乙"));

  // Each is one add to undo.
  list_->setFocus();
  // Two undos take back the two copies, one each.
  PressKey(list_, Qt::Key_Z, Qt::ControlModifier);
  PressKey(list_, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(FileIds(path_), QList<int>({5, 2, 5}));
}

// Each row types an ID and answers the question. It gives the expected question, empty when the ID
// is free and nothing may be asked, and the IDs afterwards.
void UndoGuardWindowTest::addingAUsedIdAsksFirst_data() {
  QTest::addColumn<QString>("id");
  QTest::addColumn<bool>("yes");
  QTest::addColumn<QString>("question");
  QTest::addColumn<QList<int>>("idsAfter");
  // The question counts records from 1, so ID 2 at row 1 is named as the second record.
  QTest::newRow("used, no") << "2" << false << "编号 2 已被第 2 条记录使用，仍要增加吗？"
                            << QList<int>{1, 2, 3};
  // "$3" reads as ID 3, and agreeing appends a second record with that ID.
  QTest::newRow("used, yes") << "$3" << true << "编号 3 已被第 3 条记录使用，仍要增加吗？"
                             << QList<int>{1, 2, 3, 3};
  QTest::newRow("free") << "4" << false << "" << QList<int>{1, 2, 3, 4};
}

void UndoGuardWindowTest::addingAUsedIdAsksFirst() {
  QFETCH(QString, id);
  QFETCH(bool, yes);
  QFETCH(QString, question);
  QFETCH(QList<int>, idsAfter);
  OpenWindow();
  questions_.yes = yes;
  QVERIFY(SetBoxText(window_.get(), "Edit1", id));
  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton1"));
  if (question.isEmpty()) {
    QVERIFY(questions_.asked.empty());
  } else {
    QCOMPARE(questions_.asked, std::vector<QString>{question});
  }
  QCOMPARE(FileIds(path_), idsAfter);
  // A success message appears only when a record was added, that is when more than the three
  // fixture IDs remain.
  QCOMPARE(messages_.shown.size(), size_t(idsAfter.size() > 3 ? 1 : 0));
}

// QTEST_MAIN creates the application object the widgets need and runs every private slot.
QTEST_MAIN(UndoGuardWindowTest)
#include "UndoGuardWindowTest.moc"
