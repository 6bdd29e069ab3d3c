// The comparison window over two versions of the tests' small table: the
// marked and tinted list, the field table of the selected record with its
// changed rows, the changed-only filter, a failed comparison, that it
// neither writes nor locks a file, and how an editor's list opens it.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "app/UnitMain.h"
#include "editor/EditSession.h"
#include "editor/window/CompareWindow.h"
#include "editor/window/RecordEditorWindow.h"
#include "support/GuiFakes.h"
#include "support/TableFixture.h"
#include "support/TestFiles.h"
#include "support/WidgetAccess.h"
#include "words/Reasons.h"

using namespace tbl;
using namespace tbl::gui;
using namespace tbl::gui::test;

namespace {

QString Qs(const std::string& text) { return QString::fromStdString(text); }

// findChild searches every descendant by object name and yields null when none matches; tests
// check that null before use.
template <typename T>
T* Find(QWidget* window, const char* name) {
  return window->findChild<T*>(QString::fromLatin1(name));
}

// The texts of one column of the field table.
QStringList Column(QTableWidget* table, int column) {
  QStringList texts;
  for (int r = 0; r < table->rowCount(); ++r) texts << table->item(r, column)->text();
  return texts;
}

}  // namespace

class CompareWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test function, so every test gets a fresh folder and freshly written files.
  void init();

  void listsEachDifferenceMarkedAndTinted();
  void fieldTableHighlightsTheChangedRows();
  void changedOnlyFilterHidesTheRest();
  void addedRecordHasNoOldValues();
  void sameFilesShowNoDifference();
  void aFailedComparisonSaysWhy();
  void writesNothingAndLocksNothing();
  void editorListOffersTheComparison();
  void comparingWithAFileOfAnotherTableIsReported();

 private:
  // The window is shown so that visibility and selection behave as they do on screen. The
  // unique_ptr deletes it when the test ends.
  std::unique_ptr<CompareWindow> Open() {
    auto window = std::make_unique<CompareWindow>(FixtureSchema(), Qs(old_), Qs(new_));
    window->show();
    return window;
  }

  // Replaced on each init; the old QTemporaryDir deletes its folder and files when it is released.
  std::unique_ptr<QTemporaryDir> dir_;
  std::string old_;
  std::string new_;
  Bytes oldBytes_;
  Bytes newBytes_;
};

// OLD: the fixture's records 1, 2, 3. NEW: 1 renamed (and a byte after its
// name's end set), 2 deleted, 3 as it was, 4 added.
void CompareWindowTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  // Both files are named Fixture.tbl, in different folders, as two versions of one table would be.
  QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("new")));
  std::vector<Bytes> records = FixtureRecords();
  old_ = WriteTable(*dir_, "Fixture.tbl", records);
  records[0] = RecordFromBoxes(FixtureSchema(), {"1", "甲乙", "150", "第一行\r\n第二行"});
  // Index 14 is the byte the field table lists as "@14": a change outside the named fields that
  // the comparison must still report.
  records[0][4 + 10] = 0x7F;
  // Drops record 2; record 3 moves up to index 1.
  records.erase(records.begin() + 1);
  records.push_back(RecordFromBoxes(FixtureSchema(), {"4", "丁", "400", ""}));
  new_ = WriteTable(*dir_, "new/Fixture.tbl", records);
  // Snapshots taken after writing; writesNothingAndLocksNothing compares the files against them.
  oldBytes_ = tbl::test::ReadFileBytes(old_);
  newBytes_ = tbl::test::ReadFileBytes(new_);
}

void CompareWindowTest::listsEachDifferenceMarkedAndTinted() {
  auto window = Open();
  QCOMPARE(window->objectName(), QStringLiteral("CompareWindow"));
  QTreeView* list = Find<QTreeView>(window.get(), "DiffList");
  QVERIFY(list);
  // Three rows: one changed, one added, one deleted. They are listed by kind in that order, not by
  // file position.
  QCOMPARE(list->model()->rowCount(), 3);
  // A changed record by its new name, the old one in the tooltip.
  const QStringList expected[] = {{"~", "1", "甲乙"}, {"+", "4", "丁"}, {"−", "2", "乙"}};
  // One background colour is collected per row, so a count of 3 means no two kinds share a tint.
  QSet<QRgb> tints;
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 3; ++c) QCOMPARE(Cell(list, row, c), expected[row][c]);
    tints << list->model()->index(row, 0).data(Qt::BackgroundRole).value<QColor>().rgb();
  }
  QCOMPARE(tints.size(), 3);  // each kind its own tint
  QCOMPARE(list->model()->index(0, 2).data(Qt::ToolTipRole).toString(),
           QStringLiteral("原名称：甲"));
  // Only a renamed record has a tooltip; the added record's is empty.
  QVERIFY(list->model()->index(1, 2).data(Qt::ToolTipRole).isNull());
  QCOMPARE(Find<QLabel>(window.get(), "Summary")->text(),
           QStringLiteral("新增 1 条，删除 1 条，修改 1 条"));
}

void CompareWindowTest::fieldTableHighlightsTheChangedRows() {
  auto window = Open();
  // Row 0 is the changed record 1, whose old and new values both exist.
  ClickRow(Find<QTreeView>(window.get(), "DiffList"), 0);
  QTableWidget* table = Find<QTableWidget>(window.get(), "FieldTable");
  QVERIFY(table);
  // The four named fields come first, then the changed byte "@14". Column 1 holds old values and
  // column 2 new ones, with the memo's CRLF shown as "\n".
  QCOMPARE(Column(table, 0), QStringList({"编号", "名称", "经验", "说明", "@14"}));
  QCOMPARE(Column(table, 1), QStringList({"1", "甲", "100", "第一行\n第二行", "00"}));
  QCOMPARE(Column(table, 2), QStringList({"1", "甲乙", "150", "第一行\n第二行", "7F"}));
  // Bold in all three columns exactly where old and new differ: the name, the experience and the
  // extra byte.
  const bool changed[] = {false, true, true, false, true};
  for (int r = 0; r < table->rowCount(); ++r) {
    for (int c = 0; c < 3; ++c) {
      QCOMPARE(table->item(r, c)->font().bold(), changed[r]);
    }
  }
  QVERIFY(table->item(1, 1)->background() != table->item(0, 1)->background());
}

void CompareWindowTest::changedOnlyFilterHidesTheRest() {
  auto window = Open();
  ClickRow(Find<QTreeView>(window.get(), "DiffList"), 0);
  QTableWidget* table = Find<QTableWidget>(window.get(), "FieldTable");
  QCheckBox* filter = Find<QCheckBox>(window.get(), "ChangedOnly");
  QVERIFY(filter);
  // One click keeps only the 3 changed rows; a second click brings all 5 back.
  filter->click();
  QCOMPARE(Column(table, 0), QStringList({"名称", "经验", "@14"}));
  filter->click();
  QCOMPARE(table->rowCount(), 5);
}

void CompareWindowTest::addedRecordHasNoOldValues() {
  auto window = Open();
  // The added record has empty old cells and no "@14" row; the deleted record shows the mirror
  // case.
  ClickRow(Find<QTreeView>(window.get(), "DiffList"), 1);
  QTableWidget* table = Find<QTableWidget>(window.get(), "FieldTable");
  QCOMPARE(Column(table, 1), QStringList({"", "", "", ""}));
  QCOMPARE(Column(table, 2), QStringList({"4", "丁", "400", ""}));
  ClickRow(Find<QTreeView>(window.get(), "DiffList"), 2);
  QCOMPARE(Column(table, 1), QStringList({"2", "乙", "200", ""}));
  QCOMPARE(Column(table, 2), QStringList({"", "", "", ""}));
}

void CompareWindowTest::sameFilesShowNoDifference() {
  // The same path on both sides; the window needs no show() for these checks.
  CompareWindow window(FixtureSchema(), Qs(old_), Qs(old_));
  QCOMPARE(Find<QTreeView>(&window, "DiffList")->model()->rowCount(), 0);
  QCOMPARE(Find<QLabel>(&window, "Summary")->text(), QStringLiteral("两个文件的记录相同"));
  // Said in the middle of the pane, in place of two empty lists.
  auto* panes = Find<QStackedWidget>(&window, "ComparePanes");
  QVERIFY(panes);
  auto* same = Find<QLabel>(&window, "SameLabel");
  QCOMPARE(panes->currentWidget(), same);
  QCOMPARE(same->text(), QStringLiteral("两个文件的记录相同"));
  QVERIFY(same->alignment() & Qt::AlignHCenter);
}

void CompareWindowTest::aFailedComparisonSaysWhy() {
  // The folder "gone" is never created, so reading the new side fails while the window is still
  // built.
  const QString missing = dir_->filePath(QStringLiteral("gone/Fixture.tbl"));
  CompareWindow window(FixtureSchema(), Qs(old_), missing);
  QVERIFY(!window.status().ok());
  QCOMPARE(Find<QTreeView>(&window, "DiffList")->model()->rowCount(), 0);
  const QString text = Find<QLabel>(&window, "Summary")->text();
  QVERIFY2(text.startsWith(QStringLiteral("无法比较：")) && text.contains(missing),
           qPrintable(text));
}

// While the window is open another program can still take either file for
// writing; afterwards both are as they were.
void CompareWindowTest::writesNothingAndLocksNothing() {
  {
    // The inner scope closes the window before the files are compared. Each writer must open
    // ReadWrite while the window is open, which fails if the window holds a lock.
    auto window = Open();
    ClickRow(Find<QTreeView>(window.get(), "DiffList"), 0);
    for (const std::string& path : {old_, new_}) {
      std::unique_ptr<EditSession> writer;
      Status opened =
          EditSession::Open(Env::Default(), FixtureSchema(), path, Access::ReadWrite, &writer);
      QVERIFY2(opened.ok(), Describe(opened).c_str());
    }
  }
  QCOMPARE(tbl::test::ReadFileBytes(old_), oldBytes_);
  QCOMPARE(tbl::test::ReadFileBytes(new_), newBytes_);
}

// The list's context menu entry asks for the other file and opens the
// comparison of the open file (old) with it over the editor; a cancelled
// choice opens nothing. The editor keeps its file meanwhile.
void CompareWindowTest::editorListOffersTheComparison() {
  std::unique_ptr<EditSession> session;
  QVERIFY(
      EditSession::Open(Env::Default(), FixtureSchema(), old_, Access::ReadWrite, &session).ok());
  RecordEditorWindow editor(std::move(session));
  auto* action = editor.findChild<QAction*>(QStringLiteral("CompareAction"));
  QVERIFY(action);
  QCOMPARE(action->text(), QStringLiteral("与其他文件比较…"));
  QVERIFY(RecordList(&editor)->actions().contains(action));
  QCOMPARE(RecordList(&editor)->contextMenuPolicy(), Qt::ActionsContextMenu);

  TMainForm form;
  ScriptedFileChooser chooser;
  RecordingMessageSink messages;
  form.SetFileChooser(&chooser);
  form.SetMessageSink(&messages);
  // Stands in for the program's wiring of the request to TMainForm. Using editor as the context
  // drops the connection when editor is destroyed.
  QObject::connect(&editor, &RecordEditorWindow::CompareRequested, &editor,
                   [&] { form.CompareWithOtherFile(FixtureSchema(), Qs(old_), &editor); });

  // Nothing is scripted yet, so the chooser cancels, and no window may appear.
  action->trigger();  // cancelled
  QCOMPARE(chooser.calls, 1);
  // The filter offers only the file name of the table being edited.
  QCOMPARE(chooser.lastFilter, QStringLiteral("TBL格式文件 (Fixture.tbl)"));
  QVERIFY(editor.findChild<CompareWindow*>() == nullptr);

  chooser.answer = Qs(new_);
  action->trigger();
  // The comparison opens as a child of the editor, so findChild on the editor finds it.
  auto* window = editor.findChild<CompareWindow*>();
  QVERIFY(window);
  QVERIFY(window->isVisible());
  QCOMPARE(Find<QLabel>(window, "Summary")->text(),
           QStringLiteral("新增 1 条，删除 1 条，修改 1 条"));
  QVERIFY(messages.shown.empty());
  window->close();
}

void CompareWindowTest::comparingWithAFileOfAnotherTableIsReported() {
  // A bare widget is enough as a parent; no editor or session is needed for this path.
  QWidget editor;
  TMainForm form;
  ScriptedFileChooser chooser;
  RecordingMessageSink messages;
  form.SetFileChooser(&chooser);
  form.SetMessageSink(&messages);
  const std::string other = dir_->filePath(QStringLiteral("other.tbl")).toStdString();
  // The zero-filled bytes give a record length other than the fixture's, which the detail below
  // must name as 64 bytes.
  tbl::test::WriteFileBytes(other, Bytes(4 + 44, 0));  // one record of 44 bytes
  chooser.answer = Qs(other);

  form.CompareWithOtherFile(FixtureSchema(), Qs(old_), &editor);

  // A size mismatch shows one message and opens no window.
  QVERIFY(editor.findChild<CompareWindow*>() == nullptr);
  QCOMPARE(messages.shown.size(), size_t{1});
  QCOMPARE(messages.shown[0].text, QStringLiteral("无法比较“other.tbl”"));
  QVERIFY2(messages.shown[0].detail.contains(QStringLiteral("记录大小是 64 字节")),
           qPrintable(messages.shown[0].detail));
}

QTEST_MAIN(CompareWindowTest)
#include "CompareWindowTest.moc"
