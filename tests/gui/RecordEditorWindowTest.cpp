// The record editor window over a small table of the tests' own: what it
// shows, what its buttons do to the file and what they report, its guards,
// and how it reports failures.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "editor/EditSession.h"
#include "editor/window/RecordEditorWindow.h"
#include "editor/window/RecordListView.h"
#include "support/EditorWindowFixture.h"
#include "support/FaultyEnv.h"
#include "support/GuiFakes.h"
#include "support/TableFixture.h"
#include "support/TestFiles.h"
#include "support/WidgetAccess.h"
#include "words/Messages.h"
#include "words/Reasons.h"

using namespace tbl;
using namespace tbl::gui;
using namespace tbl::gui::test;

namespace {

// Every fixture record is 64 bytes, so record r starts at file offset 4 + 64 × r, after the 4-byte
// record count.
constexpr size_t kRecordSize = 64;

// Uses the explicit length, so the text needs no terminating zero; the help lines and UTF-8 names
// built with std::string come through it.
QString Qs(std::string_view text) { return QString::fromUtf8(text.data(), text.size()); }

}  // namespace

// The fixture supplies window_, list_, path_, dir_, messages_ and questions_; init writes the
// fixture table before each test and cleanup closes every window after it.
class RecordEditorWindowTest : public QObject, public EditorWindowFixture {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void showsTheSchemaControls();
  void opensWithRowZeroSelectedAndShown();
  void buttonsChangeFileAndReport_data();
  void buttonsChangeFileAndReport();
  void saveAndDeleteNeedSelectedRow_data();
  void saveAndDeleteNeedSelectedRow();
  void reselectingDiscardsTyping();
  void memoLinesAreStoredWithCrLf();
  void selectThenSaveKeepsEveryByte();
  void failedSaveKeepsFileAndGivesReason();
  void failedWriteReportsAndListFollowsFile_data();
  void failedWriteReportsAndListFollowsFile();
  void writtenButNotFlushedWarns_data();
  void writtenButNotFlushedWarns();
  void failedReadWarnsAndKeepsRecordShown();
  void closingReleasesFile_data();
  void closingReleasesFile();
  void longListIsReachedByKeysAndMouse();

 private:
  void OpenForWriting(tbl::test::FaultyEnv* env);
};

void RecordEditorWindowTest::init() { WriteFixtureTable(FixtureRecords()); }

void RecordEditorWindowTest::cleanup() { CloseAll(); }

void RecordEditorWindowTest::showsTheSchemaControls() {
  OpenWindow();
  QCOMPARE(window_->objectName(), QStringLiteral("Fixture"));
  QCOMPARE(window_->windowTitle(), QStringLiteral("Fixture.tbl"));
  // The table's 600 x 330 with the status line under it, at the least.
  auto* status = window_->findChild<QWidget*>("StatusBar");
  QVERIFY(status != nullptr);
  // The status line sits directly below the table's 330-pixel height.
  QCOMPARE(status->y(), 330);
  QCOMPARE(window_->minimumSize(), QSize(600, 330 + status->height()));

  QCOMPARE(list_->geometry().topLeft(), QPoint(8, 8));
  QCOMPARE(list_->width(), 161);
  QCOMPARE(list_->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号"));
  QCOMPARE(list_->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
  QCOMPARE(list_->columnWidth(0), 60);
  QCOMPARE(list_->columnWidth(1), 100);
  QCOMPARE(list_->editTriggers(), QAbstractItemView::NoEditTriggers);
  QCOMPARE(list_->selectionMode(), QAbstractItemView::SingleSelection);

  // Each field's label control is found by the name its schema gives, and it shows the field's
  // label.
  for (const FieldSpec& field : FixtureSchema().fields) {
    auto* label = window_->findChild<QLabel*>(QString::fromStdString(field.labelControl));
    QVERIFY2(label != nullptr, field.labelControl.c_str());
    QCOMPARE(label->text(), QString::fromStdString(field.label));
  }
  // Boxes take any length; the field's width is checked when storing.
  QVERIFY(window_->findChild<QLineEdit*>("Edit2")->maxLength() > 1 << 20);
  auto* memo = window_->findChild<QPlainTextEdit*>("Memo1");
  QVERIFY(memo != nullptr);
  QVERIFY(!memo->isReadOnly());
  QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);

  auto* help = window_->findChild<QPlainTextEdit*>("Memo2");
  QVERIFY(help != nullptr);
  QVERIFY(help->isReadOnly());
  const QStringList helpLines = help->toPlainText().split(QLatin1Char('\n'));
  // The help memo holds kHelpLines joined with line feeds, one line each, in order.
  QCOMPARE(helpLines.size(), qsizetype(kHelpLines.size()));
  for (size_t i = 0; i < kHelpLines.size(); ++i) QCOMPARE(helpLines[i], Qs(kHelpLines[i]));

  QVERIFY(window_->findChild<QObject*>("Message1") != nullptr);
  auto* panel = window_->findChild<QFrame*>("spSkinPanel1");
  QVERIFY(panel != nullptr);
  // Object names paired with their captions; the double spaces in save and close are part of the
  // captions.
  const std::pair<const char*, const char*> buttons[] = {{"spSkinXFormButton1", "增加记录"},
                                                         {"spSkinXFormButton2", "删除记录"},
                                                         {"spSkinXFormButton3", "保  存"},
                                                         {"spSkinXFormButton4", "关  闭"}};
  for (const auto& [name, caption] : buttons) {
    auto* button = panel->findChild<QPushButton*>(name);
    QVERIFY2(button != nullptr, name);
    QCOMPARE(button->text(), QString::fromUtf8(caption));
  }
  // Two rows of two: add and delete above save and close.
  auto position = [&](const char* name) { return panel->findChild<QPushButton*>(name)->pos(); };
  QCOMPARE(position("spSkinXFormButton1").y(), position("spSkinXFormButton2").y());
  QVERIFY(position("spSkinXFormButton1").x() < position("spSkinXFormButton2").x());
  QCOMPARE(position("spSkinXFormButton3").x(), position("spSkinXFormButton1").x());
  QVERIFY(position("spSkinXFormButton3").y() > position("spSkinXFormButton1").y());
  QCOMPARE(position("spSkinXFormButton4").y(), position("spSkinXFormButton3").y());
}

void RecordEditorWindowTest::opensWithRowZeroSelectedAndShown() {
  OpenWindow();
  QCOMPARE(list_->model()->rowCount(), 3);
  QCOMPARE(ListIds(list_), QList<int>({1, 2, 3}));
  QCOMPARE(Cell(list_, 2, 1), QStringLiteral("丙"));
  QCOMPARE(SelectedRow(list_), 0);
  QCOMPARE(BoxText(window_.get(), "Edit1"), QStringLiteral("1"));
  QCOMPARE(BoxText(window_.get(), "Edit2"), QStringLiteral("甲"));
  QCOMPARE(BoxText(window_.get(), "Edit3"), QStringLiteral("100"));
  QCOMPARE(BoxText(window_.get(), "Memo1"), QStringLiteral("第一行\n第二行"));
  QVERIFY(messages_.shown.empty());
}

// Each row gives the button clicked, the ID typed, the one information sentence expected, the IDs
// in the file afterwards and the selected row.
void RecordEditorWindowTest::buttonsChangeFileAndReport_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("typedId");
  QTest::addColumn<QString>("sentence");
  QTest::addColumn<QList<int>>("idsAfter");
  QTest::addColumn<int>("selectedAfter");
  QTest::addColumn<QString>("shownId");  // the ID box afterwards: as the file holds it

  // Each starts with row 1 (ID 2) selected and the ID box retyped.
  QTest::newRow("add appends and selects the new row")
      << "spSkinXFormButton1"
      << "7"
      << "增加成功" << QList<int>{1, 2, 3, 7} << 3 << "7";
  // "007" is stored as 7: both the list and the box show what the file holds, not what was typed.
  QTest::newRow("save overwrites, list and box show the stored value")
      << "spSkinXFormButton3"
      << "007"
      << "保存成功" << QList<int>{1, 7, 3} << 1 << "7";
  // Deleting row 1 (ID 2) leaves the selection at index 1, which is now ID 3.
  QTest::newRow("delete removes, the next row is selected")
      << "spSkinXFormButton2"
      << "2"
      << "删除成功" << QList<int>{1, 3} << 1 << "3";
}

void RecordEditorWindowTest::buttonsChangeFileAndReport() {
  QFETCH(QString, button);
  QFETCH(QString, typedId);
  QFETCH(QString, sentence);
  QFETCH(QList<int>, idsAfter);
  QFETCH(int, selectedAfter);
  QFETCH(QString, shownId);
  OpenWindow();
  ClickRow(list_, 1);
  QCOMPARE(BoxText(window_.get(), "Edit2"), QStringLiteral("乙"));
  // The ID box is retyped after selecting row 1, since the selection loads the record into the
  // boxes.
  QVERIFY(SetBoxText(window_.get(), "Edit1", typedId));

  QVERIFY(ClickButton(window_.get(), button));

  QCOMPARE(messages_.shown.size(), size_t(1));
  QCOMPARE(messages_.shown[0].kind, MessageKind::Information);
  QCOMPARE(messages_.shown[0].title, QStringLiteral("TBL_工具"));
  QCOMPARE(messages_.shown[0].text, sentence);
  QCOMPARE(messages_.shown[0].detail, QString());
  // The file and the list must hold the same IDs in the same order.
  QCOMPARE(FileIds(path_), idsAfter);
  QCOMPARE(ListIds(list_), idsAfter);
  QCOMPARE(SelectedRow(list_), selectedAfter);
  QCOMPARE(BoxText(window_.get(), "Edit1"), shownId);
  // After a successful write no '*' is left in the caption.
  QVERIFY(!window_->windowTitle().contains(QLatin1Char('*')));
}

// An empty sentence means the click must do nothing at all; -1 means no row is selected
// afterwards.
void RecordEditorWindowTest::saveAndDeleteNeedSelectedRow_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("sentence");  // empty: nothing happens
  QTest::addColumn<QList<int>>("idsAfter");
  QTest::addColumn<int>("selectedAfter");

  QTest::newRow("save") << "spSkinXFormButton3"
                        << "" << QList<int>{1, 2, 3} << -1;
  QTest::newRow("delete") << "spSkinXFormButton2"
                          << "" << QList<int>{1, 2, 3} << -1;
  QTest::newRow("add works without one") << "spSkinXFormButton1"
                                         << "增加成功" << QList<int>{1, 2, 3, 9} << 3;
}

void RecordEditorWindowTest::saveAndDeleteNeedSelectedRow() {
  QFETCH(QString, button);
  QFETCH(QString, sentence);
  QFETCH(QList<int>, idsAfter);
  QFETCH(int, selectedAfter);
  OpenWindow();
  const Bytes before = tbl::test::ReadFileBytes(path_);
  // With single selection, a Ctrl-click on the selected row clears the selection.
  ClickRow(list_, 0, Qt::ControlModifier);  // takes the selection away
  QCOMPARE(SelectedRow(list_), -1);
  // The typed ID 9 matters only to add, which appends a record with ID 9 and selects it at index
  // 3.
  QVERIFY(SetBoxText(window_.get(), "Edit1", "9"));

  QVERIFY(ClickButton(window_.get(), button));

  if (sentence.isEmpty()) {
    QVERIFY(messages_.shown.empty());
    // Save and delete without a selected row leave every byte of the file as it was.
    QVERIFY(tbl::test::ReadFileBytes(path_) == before);
  } else {
    QCOMPARE(messages_.shown.size(), size_t(1));
    QCOMPARE(messages_.shown[0].text, sentence);
  }
  QCOMPARE(FileIds(path_), idsAfter);
  QCOMPARE(SelectedRow(list_), selectedAfter);
}

void RecordEditorWindowTest::reselectingDiscardsTyping() {
  OpenWindow();
  QVERIFY(SetBoxText(window_.get(), "Edit2", "改过的名字"));
  QVERIFY(SetBoxText(window_.get(), "Memo1", "改过的说明"));
  // The question about unsaved typing, asked when the row changes, is answered with Discard.
  questions_.unsaved = UnsavedAnswer::Discard;
  ClickRow(list_, 1);
  QCOMPARE(questions_.asked.size(), size_t(1));
  QCOMPARE(BoxText(window_.get(), "Edit2"), QStringLiteral("乙"));
  // Record 2 has an empty memo, so the typed memo must not carry over.
  QCOMPARE(BoxText(window_.get(), "Memo1"), QString());
  ClickRow(list_, 0);
  // Returning to row 0 shows what the file holds, which proves the typing was dropped rather than
  // stored.
  QCOMPARE(BoxText(window_.get(), "Edit2"), QStringLiteral("甲"));
  QCOMPARE(BoxText(window_.get(), "Memo1"), QStringLiteral("第一行\n第二行"));
  QVERIFY(messages_.shown.empty());
}

void RecordEditorWindowTest::memoLinesAreStoredWithCrLf() {
  OpenWindow();
  QVERIFY(SetBoxText(window_.get(), "Memo1", "一\n二\n\n三"));
  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton3"));
  QCOMPARE(messages_.shown.back().text, QStringLiteral("保存成功"));

  // Each \n typed in the memo is stored as \r\n, the empty line included.
  const Bytes expected = RecordFromBoxes(FixtureSchema(), {"1", "甲", "100", "一\r\n二\r\n\r\n三"});
  const Bytes file = tbl::test::ReadFileBytes(path_);
  // Record 0 occupies file bytes 4 to 68.
  QVERIFY(Bytes(file.begin() + 4, file.begin() + 4 + kRecordSize) == expected);
  ClickRow(list_, 1);
  ClickRow(list_, 0);
  // Reading the record back turns \r\n into \n again.
  QCOMPARE(BoxText(window_.get(), "Memo1"), QStringLiteral("一\n二\n\n三"));
}

void RecordEditorWindowTest::selectThenSaveKeepsEveryByte() {
  // Every byte value but zero, in the name box and in the memo, with line
  // breaks, lone CR and LF bytes and byte pairs that are no character.
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::vector<std::string> names, memos;
  // 255 bytes in 15-byte slices make 17 names, the last of them 0 bytes short of 15; 15 is what
  // the name field holds before its zero.
  for (size_t at = 0; at < all.size(); at += 15) names.push_back(all.substr(at, 15));
  // 255 bytes in 35-byte slices make 8 memos, the last one 10 bytes long; with the two pushed
  // below there are 10.
  for (size_t at = 0; at < all.size(); at += 35) memos.push_back(all.substr(at, 35));
  memos.push_back("a\r\nb\n\rc\r\r\nd\r");
  memos.push_back("\x81\x30\xFF\xA1\x7F\x80\x80");
  std::vector<Bytes> records;
  // max(17, 10) = 17 records; record i gets name i % 17 and memo i % 10, so every slice is used.
  for (size_t i = 0; i < std::max(names.size(), memos.size()); ++i) {
    Bytes record(kRecordSize, 0);
    // IDs run from 0 to 16.
    tbl::test::PutInt32(record, 0, static_cast<int32_t>(i));
    tbl::test::PutText(record, 4, names[i % names.size()]);
    tbl::test::PutText(record, 28, memos[i % memos.size()]);
    records.push_back(record);
  }
  // Replaces the table written in init with these 17 records, under the same file name.
  path_ = WriteTable(*dir_, "Fixture.tbl", records);
  const Bytes before = tbl::test::ReadFileBytes(path_);
  OpenWindow();

  // Every row is selected and saved without typing, so each save stores only what the boxes
  // loaded.
  for (int row = 0; row < int(records.size()); ++row) {
    ClickRow(list_, row);
    QVERIFY(ClickButton(window_.get(), "spSkinXFormButton3"));
  }

  QCOMPARE(messages_.shown.size(), records.size());
  for (const ShownMessage& shown : messages_.shown) {
    QVERIFY2(shown.text == QStringLiteral("保存成功"), qPrintable(shown.detail));
  }
  // Seventeen saves leave the file byte for byte as it was: loading into the boxes and storing
  // back loses nothing, not even bytes that decode to no character.
  QVERIFY(tbl::test::ReadFileBytes(path_) == before);
}

void RecordEditorWindowTest::failedSaveKeepsFileAndGivesReason() {
  OpenWindow();
  const Bytes before = tbl::test::ReadFileBytes(path_);
  // 20 bytes in code page 936; the field holds 15 and its zero.
  QVERIFY(SetBoxText(window_.get(), "Edit2", "一二三四五六七八九十"));

  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton3"));

  QCOMPARE(messages_.shown.size(), size_t(1));
  QCOMPARE(messages_.shown[0].kind, MessageKind::Warning);  // a failure looks like one
  QCOMPARE(messages_.shown[0].text, QStringLiteral("保存失败"));
  QVERIFY2(messages_.shown[0].detail.contains(QStringLiteral("名称")),
           qPrintable(messages_.shown[0].detail));
  // A refused save writes nothing, and the list and the selection stay on the old record.
  QVERIFY(tbl::test::ReadFileBytes(path_) == before);
  QCOMPARE(Cell(list_, 0, 1), QStringLiteral("甲"));
  QCOMPARE(SelectedRow(list_), 0);
}

// Opens the window over `env` on the second record, every question to be
// answered yes (add then adds the record with ID 2 again).
void RecordEditorWindowTest::OpenForWriting(tbl::test::FaultyEnv* env) {
  OpenWindow(env);
  ClickRow(list_, 1);
  // Yes answers any question, so the delete and the duplicate-ID add go ahead to the point of
  // writing.
  questions_.yes = true;
}

// The add, save and delete buttons, each with the sentence its outcome
// begins with: "增加" + `outcome` and so on.
static void WriteButtons(const QString& outcome) {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("sentence");
  QTest::newRow("add") << "spSkinXFormButton1" << QStringLiteral("增加") + outcome;
  QTest::newRow("save") << "spSkinXFormButton3" << QStringLiteral("保存") + outcome;
  QTest::newRow("delete") << "spSkinXFormButton2" << QStringLiteral("删除") + outcome;
}

void RecordEditorWindowTest::failedWriteReportsAndListFollowsFile_data() {
  WriteButtons(QStringLiteral("失败"));
}

void RecordEditorWindowTest::failedWriteReportsAndListFollowsFile() {
  QFETCH(QString, button);
  QFETCH(QString, sentence);
  tbl::test::FaultyEnv env;
  OpenForWriting(&env);
  // From now on every write and every change of length fails, as on a full disk.
  env.Arm({tbl::test::FileCall::WriteAt, 1, false, Status::Failure(StatusCode::kNoSpace), true});
  // Truncate fails as well, so a button that changes the file's length cannot succeed by that path
  // either.
  env.Also({tbl::test::FileCall::Truncate, 1, false, Status::Failure(StatusCode::kNoSpace), true});

  QVERIFY(ClickButton(window_.get(), button));

  QCOMPARE(messages_.shown.size(), size_t(1));
  // Each button reports its own failure sentence, and the detail gives the full-disk reason.
  QCOMPARE(messages_.shown[0].text, sentence);
  QVERIFY2(messages_.shown[0].detail.contains(QStringLiteral("磁盘已满")),
           qPrintable(messages_.shown[0].detail));
  // Whatever the session now lists, the view shows the same rows and selection.
  const EditSession& session = window_->session();
  // The test does not fix what the session keeps after the failure; it only requires the view to
  // agree with the session and the list to agree with the file.
  QCOMPARE(list_->model()->rowCount(), int(session.rowCount()));
  QCOMPARE(ListIds(list_), FileIds(path_));
  QCOMPARE(SelectedRow(list_), int(session.selectedRow().value_or(-1)));
}

// The change is in the file, but its folder could not be flushed after
// it: the window says so instead of a plain success.
void RecordEditorWindowTest::writtenButNotFlushedWarns_data() {
  WriteButtons(QStringLiteral("成功"));
}

void RecordEditorWindowTest::writtenButNotFlushedWarns() {
  QFETCH(QString, button);
  QFETCH(QString, sentence);
  tbl::test::FaultyEnv env;
  OpenForWriting(&env);
  const Bytes before = tbl::test::ReadFileBytes(path_);
  // Only save needs an edit for the file to change, since saving an unchanged record keeps every
  // byte; add and delete change the file regardless.
  if (sentence == QStringLiteral("保存成功")) {
    QVERIFY(SetBoxText(window_.get(), "Edit2", "改过的名字"));
  }
  env.Arm({tbl::test::FileCall::SyncFolder, 2});  // the first makes the journal last

  QVERIFY(ClickButton(window_.get(), button));

  QCOMPARE(messages_.shown.size(), size_t(1));
  QCOMPARE(messages_.shown[0].kind, MessageKind::Warning);
  QCOMPARE(messages_.shown[0].text, sentence);
  QVERIFY2(messages_.shown[0].detail.startsWith(QStringLiteral("改动已写入，但之后")),
           qPrintable(messages_.shown[0].detail));
  // The change did reach the file; only the folder flush after it failed.
  QVERIFY(tbl::test::ReadFileBytes(path_) != before);
  QCOMPARE(ListIds(list_), FileIds(path_));
}

void RecordEditorWindowTest::failedReadWarnsAndKeepsRecordShown() {
  tbl::test::FaultyEnv env;
  OpenWindow(&env);
  // The next read fails with an I/O error whose text has to appear in the warning's detail.
  env.Arm({tbl::test::FileCall::ReadAt, 1, false,
           Status::System(StatusCode::kIoError, 5, "读取文件时出错"), true});

  ClickRow(list_, 2);

  QCOMPARE(messages_.shown.size(), size_t(1));
  QCOMPARE(messages_.shown[0].kind, MessageKind::Warning);
  QVERIFY2(messages_.shown[0].detail.contains(QStringLiteral("读取文件时出错")),
           qPrintable(messages_.shown[0].detail));
  // When the record cannot be read, the selection stays on row 0 and the boxes keep record 0.
  QCOMPARE(SelectedRow(list_), 0);
  QCOMPARE(BoxText(window_.get(), "Edit2"), QStringLiteral("甲"));
}

void RecordEditorWindowTest::closingReleasesFile_data() {
  QTest::addColumn<bool>("byButton");
  QTest::newRow("close button") << true;
  QTest::newRow("window system") << false;
}

void RecordEditorWindowTest::closingReleasesFile() {
  QFETCH(bool, byButton);
  OpenWindow();
  std::unique_ptr<EditSession> other;
  // While the window is open a second read-write session on the same file is refused, which shows
  // that the window holds it.
  QVERIFY(!EditSession::Open(tbl::Env::Default(), FixtureSchema(), path_, Access::ReadWrite, &other)
               .ok());

  if (byButton) {
    QVERIFY(ClickButton(window_.get(), "spSkinXFormButton4"));
  } else {
    // close() takes the same path as closing from the window system, without the close button.
    window_->close();
  }

  QVERIFY(!window_->isVisible());
  // Both ways of closing end the dialog as rejected.
  QCOMPARE(window_->result(), int(QDialog::Rejected));
  Status reopened =
      EditSession::Open(tbl::Env::Default(), FixtureSchema(), path_, Access::ReadWrite, &other);
  // Once the window has closed, the file can be opened for writing again.
  QVERIFY2(reopened.ok(), Describe(reopened).c_str());
  QVERIFY(messages_.shown.empty());
}

// A list far longer than the window: End, Page Up and Up move the selected
// row (each shown in the boxes), and a click on a row scrolled into view
// selects that row.
void RecordEditorWindowTest::longListIsReachedByKeysAndMouse() {
  std::vector<Bytes> records;
  for (int i = 0; i < 5000; ++i) {
    // 5000 records: record i has ID i + 1 and name 名i, with empty experience and memo boxes.
    records.push_back(RecordFromBoxes(FixtureSchema(),
                                      {std::to_string(i + 1), "名" + std::to_string(i), "", ""}));
  }
  path_ = WriteTable(*dir_, "Long.tbl", records);
  OpenWindow();
  list_->setFocus();
  QTest::keyClick(list_, Qt::Key_End);
  // End selects the last row, 4999, and loads ID 5000 into the boxes.
  QCOMPARE(SelectedRow(list_), 4999);
  QCOMPARE(BoxText(window_.get(), "Edit1"), QStringLiteral("5000"));
  QTest::keyClick(list_, Qt::Key_PageUp);
  // The page size depends on the window's height, so only loose bounds are checked.
  const int page = 4999 - SelectedRow(list_);
  QVERIFY(page > 1 && page < 100);
  QTest::keyClick(list_, Qt::Key_Up);
  // Up moves one row above the Page Up position; row r's name is 名r, so the boxes show 名(4998 -
  // page).
  QCOMPARE(SelectedRow(list_), 4998 - page);
  QCOMPARE(BoxText(window_.get(), "Edit2"), Qs("名" + std::to_string(4998 - page)));

  ClickRow(list_, 2500);
  QCOMPARE(SelectedRow(list_), 2500);
  QCOMPARE(Cell(list_, 2500, 0), QStringLiteral("2501"));
  QCOMPARE(BoxText(window_.get(), "Edit1"), QStringLiteral("2501"));
  // The clicked row lies within the visible area of the list.
  QVERIFY(list_->viewport()->rect().contains(list_->visualRect(list_->model()->index(2500, 0))));
}

QTEST_MAIN(RecordEditorWindowTest)
#include "RecordEditorWindowTest.moc"
