// The grid ("表格") of the record editor: every record a row, sorted and
// filtered in the view only, edited in place, and changed many cells at a
// time by paste, fill and replace — each checked whole, written as one
// change and undone as one step.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <memory>

#include "support/TestFiles.h"
#include "editor/window/GridModel.h"
#include "editor/window/GridView.h"
#include "editor/window/RecordEditorWindow.h"
#include "support/EditorWindowFixture.h"
#include "support/FaultyEnv.h"
#include "support/GuiFakes.h"
#include "support/TableFixture.h"
#include "support/WidgetAccess.h"

using namespace tbl;
using namespace tbl::gui;
using namespace tbl::gui::test;

namespace {

// Column numbers of the fixture table as the grid model lays them out: 编号, 名称 and 经验. Column 3
// (说明) has no constant and is used as a bare 3 where needed.
constexpr int kId = 0, kName = 1, kExp = 2;

}  // namespace

// Drives the record editor's grid through the window that EditorWindowFixture opens. The tests use
// its members window_, list_, path_, messages_ and questions_, and they read the table file's
// bytes to tell what was written and what was not.
class GridWindowTest : public QObject, public EditorWindowFixture {
  Q_OBJECT

 private slots:
  // Text sorting and the grid's messages are checked in their Chinese forms, so the default locale
  // is fixed before any window exists.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
  // Each test starts from the same three records (ids 1, 2, 3; names 甲, 乙, 丙; 经验 100, 200, 300),
  // so a change made by one test never reaches the next.
  void init() { WriteFixtureTable(FixtureRecords()); }
  // Closes every window the test opened, so the next test's window opens over a freshly written
  // file.
  void cleanup() { CloseAll(); }

  void opensOverTheFormAndFollowsItsSelection();
  void readsOnlyTheRowsItShows();
  void sortsAndFiltersTheViewOnly_data();
  void sortsAndFiltersTheViewOnly();
  void editsACellInPlace();
  void bulkChangesAreOneWriteAndOneUndo_data();
  void bulkChangesAreOneWriteAndOneUndo();
  void refusedChangesWriteNothing_data();
  void refusedChangesWriteNothing();
  void pasteAppendsRecordsOnlyWhenChosen();
  void copiesTheSelectionUnderItsLabels();
  void readOnlyShowsTheGridWithoutEditing();

 private:
  Bytes FileBytes() const { return tbl::test::ReadFileBytes(path_); }
  // Returns null when no GridView has been created yet, which is the case before the grid action
  // first runs.
  GridView* Grid() const { return window_->findChild<GridView*>(QStringLiteral("GridView")); }
  // Shows the grid as Ctrl+T does.
  GridView* OpenGrid() {
    // Triggering the action is the same path as the Ctrl+T shortcut. A grid that exists but stays
    // hidden counts as a failure, so callers can QVERIFY the result against null.
    window_->findChild<QAction*>(QStringLiteral("GridAction"))->trigger();
    GridView* grid = Grid();
    return grid != nullptr && grid->isVisible() ? grid : nullptr;
  }
  // The records the grid shows, top to bottom, once its work is done.
  static QList<qint64> Shown(GridView* grid) {
    // Sorting and filtering can run in the background while the model reports busy. After 5
    // seconds of waiting an empty list is returned, so a comparison against the expected rows
    // fails instead of hanging.
    if (!QTest::qWaitFor([grid] { return !grid->model()->busy(); }, 5000)) return {};
    QList<qint64> records;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
      records << grid->model()->RecordOfRow(row);
    }
    return records;
  }
  // The cell editor the grid opened last (a closed one goes first).
  static QLineEdit* CellEditor(QTableView* table) {
    QLineEdit* open = nullptr;
    // Cell editors that were closed can still be children of the table, so only the last visible
    // one is taken as the live editor.
    for (QLineEdit* edit : table->findChildren<QLineEdit*>(QStringLiteral("GridCellEditor"))) {
      if (edit->isVisible()) open = edit;
    }
    return open;
  }
  // The current index is moved first with NoUpdate, so it does not add to the selection. The
  // rectangle from (top, left) to (bottom, right) then replaces whatever was selected before. Fill
  // and paste work from this pair of selection and current cell.
  static void Select(GridView* grid, int top, int left, int bottom, int right) {
    QItemSelectionModel* selection = grid->table()->selectionModel();
    selection->setCurrentIndex(grid->model()->index(top, left), QItemSelectionModel::NoUpdate);
    selection->select(
        QItemSelection(grid->model()->index(top, left), grid->model()->index(bottom, right)),
        QItemSelectionModel::ClearAndSelect);
  }
  // Reads the outcome text in the window's status bar, where bulk changes report what they did.
  QString Said() const {
    return window_->findChild<QLabel*>(QStringLiteral("StatusOutcome"))->text();
  }
};

void GridWindowTest::opensOverTheFormAndFollowsItsSelection() {
  OpenWindow();
  GridView* grid = OpenGrid();
  QVERIFY(grid != nullptr);
  // Three fixture records give three rows, and the four fields give four columns.
  QCOMPARE(grid->model()->rowCount(), 3);
  QCOMPARE(grid->model()->columnCount(), 4);
  QCOMPARE(grid->model()->headerData(kName, Qt::Horizontal).toString(), QStringLiteral("名称"));
  // The header tooltip of 经验 starts with the field's offset and width in the record. The byte
  // checks further down read the same field at offset 20.
  QVERIFY(grid->model()
              ->headerData(kExp, Qt::Horizontal, Qt::ToolTipRole)
              .toString()
              .startsWith(QStringLiteral("偏移 20，8 字节")));
  QCOMPARE(grid->model()->index(1, kName).data().toString(), QStringLiteral("乙"));

  // A row chosen in the grid is the form's record, and back.
  grid->table()->setCurrentIndex(grid->model()->index(2, kName));
  // The session holds 0-based record numbers, so grid row 2 is the record whose name is 丙.
  QCOMPARE(window_->session().selectedRow(), std::optional<int64_t>(2));
  QCOMPARE(window_->findChild<QLineEdit*>(QStringLiteral("Edit2"))->text(), QStringLiteral("丙"));
  // The selection also has to follow in the other direction: a click in the form's list moves the
  // grid's current row.
  ClickRow(list_, 0);
  QCOMPARE(grid->table()->currentIndex().row(), 0);

  // The find bar narrows the grid as it narrows the list.
  QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
  QLineEdit* find = window_->findChild<QLineEdit*>(QStringLiteral("FindEdit"));
  QVERIFY(find != nullptr);
  find->setText(QStringLiteral("乙"));
  // QTRY_COMPARE retries because the find text narrows the grid some time after it is set. Only
  // record 1 (乙) passes the filter.
  QTRY_COMPARE(Shown(grid), QList<qint64>({1}));

  // Ctrl+T again: the form.
  QTest::keyClick(window_.get(), Qt::Key_T, Qt::ControlModifier);
  // The same shortcut hides the grid again and brings back the form.
  QVERIFY(!grid->isVisible());
}

// A large table opens in the grid with a read or two; a sort reads it
// whole, a slice at a time, and keeps one number a row.
void GridWindowTest::readsOnlyTheRowsItShows() {
  // 40000 records whose 经验 is i mod 7, so seven values repeat. Record i has id i.
  std::vector<Bytes> many;
  for (int i = 0; i < 40000; ++i) {
    many.push_back(
        RecordFromBoxes(FixtureSchema(), {std::to_string(i), "n", std::to_string(i % 7), ""}));
  }
  WriteFixtureTable(many);
  tbl::test::FaultyEnv env;
  OpenWindow(&env);
  // Only reads issued after the window opened are counted, so that opening the file is not charged
  // to the grid.
  const int before = env.calls(tbl::test::FileCall::ReadAt);
  GridView* grid = OpenGrid();
  // Grabbing the viewport forces a paint, which makes the model fetch the rows that are visible.
  grid->table()->viewport()->grab();
  QVERIFY(env.calls(tbl::test::FileCall::ReadAt) - before <= 1);  // one page of records
  // A single click sorts ascending. The sort has to read every record to compare their 经验 values.
  grid->SortByColumn(kExp);
  const QList<qint64> shown = Shown(grid);
  QCOMPARE(shown.size(), 40000);
  // Records 0, 7 and 14 have 经验 0. They stay in file order, which shows that the sort is stable.
  QCOMPARE(shown.mid(0, 3), QList<qint64>({0, 7, 14}));  // 0s first, ties in file order
  // Record i has 经验 0 when i mod 7 is 0, which gives 5715 such records (0, 7, …, 39998). Rows 0 to
  // 5714 therefore show 0 and row 5715 is the first to show 1.
  QCOMPARE(grid->model()->index(5714, kExp).data().toString(), QStringLiteral("0"));
  QCOMPARE(grid->model()->index(5715, kExp).data().toString(), QStringLiteral("1"));
}

void GridWindowTest::sortsAndFiltersTheViewOnly_data() {
  // A second click on the same column reverses the order, so {kExp, kExp} means descending.
  QTest::addColumn<QList<int>>("sortClicks");  // header clicks, in turn
  QTest::addColumn<int>("filterColumn");
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QList<qint64>>("shown");
  // "shown" lists the 0-based record numbers in the order the grid shows them.
  QTest::newRow("number, descending")
      << QList<int>{kExp, kExp} << -1 << "" << QList<qint64>{2, 1, 0};
  QTest::newRow("text, by the Chinese collation")
      << QList<int>{kName} << -1 << "" << QList<qint64>{2, 0, 1};  // 丙 bing, 甲 jia, 乙 yi
  // The filter text is an expression on the column's values: >150 keeps 经验 200 and 300, which are
  // records 1 and 2.
  QTest::newRow("greater than") << QList<int>{} << kExp << ">150" << QList<qint64>{1, 2};
  QTest::newRow("range") << QList<int>{} << kExp << "150..250" << QList<qint64>{1};
  // =3 matches the id exactly, and only record 2 has id 3.
  QTest::newRow("equals") << QList<int>{} << kId << "=3" << QList<qint64>{2};
  QTest::newRow("contains") << QList<int>{} << kName << "甲" << QList<qint64>{0};
  QTest::newRow("filter and sort")
      << QList<int>{kExp, kExp} << kExp << "<250" << QList<qint64>{1, 0};
}

void GridWindowTest::sortsAndFiltersTheViewOnly() {
  QFETCH(QList<int>, sortClicks);
  QFETCH(int, filterColumn);
  QFETCH(QString, filter);
  QFETCH(QList<qint64>, shown);
  OpenWindow();
  const Bytes before = FileBytes();
  GridView* grid = OpenGrid();
  QVERIFY(grid != nullptr);
  // Sort clicks go first and the filter after, so the last row checks a filtered view that is
  // still sorted descending: 200, 100.
  for (int column : sortClicks) grid->SortByColumn(column);
  if (filterColumn >= 0) grid->SetFilterText(filterColumn, filter);
  QCOMPARE(Shown(grid), shown);
  // Sorting and filtering change only the view, so the file stays byte for byte the same.
  QCOMPARE(FileBytes(), before);
  // The session keeps all three records even when the grid shows fewer.
  QCOMPARE(window_->session().rowCount(), 3);
}

void GridWindowTest::editsACellInPlace() {
  OpenWindow();
  const Bytes before = FileBytes();
  GridView* grid = OpenGrid();
  QTableView* table = grid->table();
  const QModelIndex cell = grid->model()->index(1, kExp);
  table->setCurrentIndex(cell);

  // Escape: nothing written.
  table->edit(cell);
  // The editor has to open at once. Without one, the text and key presses below would reach
  // nothing.
  auto* editor = CellEditor(table);
  QVERIFY(editor != nullptr);
  editor->setText(QStringLiteral("999"));
  QTest::keyClick(editor, Qt::Key_Escape);
  QCOMPARE(FileBytes(), before);

  // A text the field would store as its default is tinted and not written.
  table->edit(cell);
  editor = CellEditor(table);
  // The text is not a number, so the editor's tooltip flags it while the text is typed, before it
  // is committed.
  editor->setText(QStringLiteral("8级"));
  QVERIFY(editor->toolTip().contains(QStringLiteral("不是有效的数字")));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the view commits the edit a moment later
  QCOMPARE(FileBytes(), before);
  // Pressing Enter on the invalid text brings up a message instead of a write.
  QVERIFY(!messages_.shown.empty());

  // Enter writes the record, one step of undo.
  table->edit(cell);
  editor = CellEditor(table);
  editor->setText(QStringLiteral("250"));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the view commits the edit a moment later
  QCOMPARE(grid->model()->index(1, kExp).data().toString(), QStringLiteral("250"));
  // The 经验 field of record 1 sits at byte 4 + 64 + 20: 4 bytes before the first record, 64 bytes
  // per fixture record, and offset 20 within it.
  QCOMPARE(tbl::test::GetInt64(FileBytes(), 4 + 64 + 20), 250);
  // A single Ctrl+Z has to bring back the exact file bytes, which shows that the edit was one undo
  // step.
  QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(FileBytes(), before);
  QCOMPARE(grid->model()->index(1, kExp).data().toString(), QStringLiteral("200"));
}

void GridWindowTest::bulkChangesAreOneWriteAndOneUndo_data() {
  QTest::addColumn<QString>("how");  // paste, fill or replace
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("asked");
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QList<qint64>>("exps");
  // The values left unchanged, used by the rows whose change touches only the other column.
  const QStringList names = {"甲", "乙", "丙"};
  const QList<qint64> exps = {100, 200, 300};
  QTest::newRow("fill +5 over 经验")
      << "fill"
      << "+5"
      << "将修改 3 条记录的 3 个单元格，继续吗？" << names << QList<qint64>{105, 205, 305};
  // 100, 200 and 300 each multiplied by 1.5 give 150, 300 and 450.
  QTest::newRow("fill *1.5, =7 kept for an integer")
      << "fill"
      << "*1.5"
      << "将修改 3 条记录的 3 个单元格，继续吗？" << names << QList<qint64>{150, 300, 450};
  QTest::newRow("fill =7") << "fill"
                           << "=7"
                           << "将修改 3 条记录的 3 个单元格，继续吗？" << names
                           << QList<qint64>{7, 7, 7};
  // The first pasted line matches the column labels 名称 and 经验, so it is dropped and not written.
  // The two data lines land on rows 0 and 1 from 名称 onward, and row 2 keeps 丙 and 300. No question
  // is expected for this case.
  QTest::newRow("paste a block with its header row")
      << "paste"
      << "名称\t经验\n丁\t1\n戊\t2\n"
      << "" << QStringList{"丁", "戊", "丙"} << QList<qint64>{1, 2, 300};
  // In the whole table only row 1's name contains 乙, so the change touches one record and one
  // cell.
  QTest::newRow("replace in the whole table")
      << "replace"
      << "乙"
      << "将修改 1 条记录的 1 个单元格，继续吗？" << QStringList{"甲", "乙乙", "丙"} << exps;
  // Each single-character name matches, and $1乙 appends 乙 to it. The scope is the current cell's
  // column (名称), so all three names change.
  QTest::newRow("replace by regular expression")
      << "regex"
      << "^(.)$"
      << "将修改 3 条记录的 3 个单元格，继续吗？" << QStringList{"甲乙", "乙乙", "丙乙"} << exps;
}

void GridWindowTest::bulkChangesAreOneWriteAndOneUndo() {
  QFETCH(QString, how);
  QFETCH(QString, text);
  QFETCH(QString, asked);
  QFETCH(QStringList, names);
  QFETCH(QList<qint64>, exps);
  OpenWindow();
  // Any confirmation that the grid asks for is answered yes, so the change goes ahead. The
  // question itself is still recorded so its text can be checked.
  questions_.yes = true;
  const Bytes before = FileBytes();
  GridView* grid = OpenGrid();
  if (how == "fill") {
    Select(grid, 0, kExp, 2, kExp);
    grid->Fill(text);
  } else if (how == "paste") {
    grid->table()->setCurrentIndex(grid->model()->index(0, kName));
    grid->Paste(text);
  } else {
    grid->table()->setCurrentIndex(grid->model()->index(0, kName));
    // Plain replace turns 乙 into 乙乙 across the table. The regex case uses the capture reference $1
    // and is limited to the column.
    grid->Replace(text, how == "regex" ? "$1乙" : "乙乙", how == "regex",
                  how == "regex" ? GridView::Scope::Column : GridView::Scope::Table);
  }
  // An empty expected question means the change must go ahead without asking anything.
  if (asked.isEmpty()) {
    QVERIFY(questions_.asked.empty());
  } else {
    QCOMPARE(questions_.asked, std::vector<QString>{asked});
  }
  QVERIFY(Said().startsWith(QStringLiteral("已修改 ")));
  const Bytes after = FileBytes();
  for (int row = 0; row < 3; ++row) {
    QCOMPARE(grid->model()->index(row, kName).data().toString(), names[row]);
    // The 经验 of row n is read at 4 + 64·n + 20 in the written file. Row 0 is therefore at byte 24.
    QCOMPARE(tbl::test::GetInt64(after, 4 + 64 * static_cast<size_t>(row) + 20), exps[row]);
  }
  // One step back, one step forward, byte for byte.
  QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(FileBytes(), before);
  QCOMPARE(grid->model()->index(0, kName).data().toString(), QStringLiteral("甲"));
  // Nothing is left to undo after one Ctrl+Z, so the whole bulk change was a single step.
  QVERIFY(!window_->session().canUndo());
  QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
  QCOMPARE(FileBytes(), after);
}

void GridWindowTest::refusedChangesWriteNothing_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("sentence");
  QTest::addColumn<QString>("detail");  // a part of the listing of refused cells
  // Pasted from 名称, the second line puts 二 into 经验. That one cell is refused, and the listing
  // names row 2 and record 2.
  QTest::newRow("paste: a word into a number") << "paste" << kName << "丁\t1\n戊\t二\n"
                                               << "1 个单元格不能这样修改，没有写入"
                                               << "第 2 行（第 2 条记录）经验：不是有效的数字";
  QTest::newRow("paste: a text too long") << "paste" << kName << "一二三四五六七八九\n"
                                          << "1 个单元格不能这样修改，没有写入"
                                          << "第 1 行（第 1 条记录）名称：超出长度";
  // 经验 and 说明 are the only columns from 经验 rightward, so a three-column block does not fit and
  // nothing is written.
  QTest::newRow("paste: more columns than the table")
      << "paste" << kExp << "1\t2\t3\n"
      << "粘贴的内容有 3 列，从“经验”起表格只有 2 列，没有写入"
      << "";
  QTest::newRow("fill: a text into a number") << "fill" << kExp << "很多"
                                              << "“很多”不是“经验”能存的数字，没有填充"
                                              << "";
  // Each value multiplied by 1e18 exceeds the signed 64-bit range (100e18 is already past about
  // 9.2e18), so all three cells are refused.
  QTest::newRow("fill: past the kind's range") << "fill" << kExp << "*1e18"
                                               << "3 个单元格不能这样修改，没有写入"
                                               << "超出字段的范围";
  QTest::newRow("replace: a regular expression that does not compile")
      << "regex" << kName << "(甲"
      << "“(甲”不是有效的正则表达式，没有替换"
      << "";
}

void GridWindowTest::refusedChangesWriteNothing() {
  QFETCH(QString, how);
  QFETCH(int, column);
  QFETCH(QString, text);
  QFETCH(QString, sentence);
  QFETCH(QString, detail);
  OpenWindow();
  questions_.yes = true;
  const Bytes before = FileBytes();
  GridView* grid = OpenGrid();
  // The three cells of the tested column are selected, and the current cell is moved to row 0 of
  // that column.
  Select(grid, 0, column, 2, column);
  if (how == "paste") {
    grid->Paste(text);
  } else if (how == "fill") {
    grid->Fill(text);
  } else {
    // With the regex flag set, the pattern "(甲" fails to compile before any cell is looked at.
    grid->Replace(text, "x", true, GridView::Scope::Column);
  }
  QCOMPARE(FileBytes(), before);
  // A refused change leaves nothing to undo, so no step was recorded.
  QVERIFY(!window_->session().canUndo());
  // Refusal happens before confirmation, so the person is never asked about a change that cannot
  // be written.
  QVERIFY(questions_.asked.empty());
  // Exactly one message is shown, carrying the sentence and the listing of refused cells.
  QCOMPARE(messages_.shown.size(), size_t{1});
  QCOMPARE(messages_.shown[0].text, sentence);
  QVERIFY2(messages_.shown[0].detail.contains(detail), qPrintable(messages_.shown[0].detail));
}

// A block longer than the rows below the current cell: appended as new
// records, in the same change and undo step, only when the person says so.
void GridWindowTest::pasteAppendsRecordsOnlyWhenChosen() {
  for (bool append : {false, true}) {
    // The test slots run init and cleanup only around the whole test. Each pass calls them itself
    // so it starts from the three fixture records.
    init();
    OpenWindow();
    questions_.yes = append;
    const Bytes before = FileBytes();
    GridView* grid = OpenGrid();
    grid->table()->setCurrentIndex(grid->model()->index(2, kId));
    // Pasting from row 2, the first line overwrites record 2 (id 3 becomes 7, 丙 becomes 丁). The
    // second line has no row to go to, which is the one extra row the question counts.
    grid->Paste(QStringLiteral("7\t丁\n8\t戊\n"));
    QCOMPARE(questions_.asked,
             std::vector<QString>{QStringLiteral("粘贴的内容比表格多出 1 行，追加为新记录吗？")});
    if (!append) {
      QCOMPARE(FileBytes(), before);
      QCOMPARE(messages_.shown.back().text, QStringLiteral("粘贴的内容比表格多出 1 行，没有写入"));
      // Closes this pass's window, so the next pass opens a fresh one over the rewritten file.
      cleanup();
      continue;
    }
    // Id 3 was overwritten by 7, and 8 was appended as a new fourth record.
    QCOMPARE(FileIds(path_), QList<int>({1, 2, 7, 8}));
    QCOMPARE(grid->model()->rowCount(), 4);
    QCOMPARE(grid->model()->index(3, kName).data().toString(), QStringLiteral("戊"));
    // One record with two cells changed (id and name), plus one record appended.
    QCOMPARE(Said(), QStringLiteral("已修改 1 条记录的 2 个单元格，追加 1 条记录"));
    // A single undo removes both the overwrite and the appended record.
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(FileBytes(), before);
    QCOMPARE(grid->model()->rowCount(), 3);
    cleanup();
  }
}

void GridWindowTest::copiesTheSelectionUnderItsLabels() {
  OpenWindow();
  GridView* grid = OpenGrid();
  grid->SortByColumn(kExp);
  grid->SortByColumn(kExp);  // descending: 丙, 乙, 甲
  QTRY_VERIFY(!grid->model()->busy());
  Select(grid, 0, kId, 1, kName);
  // Adds record 3's 说明 cell (row 0, column 3) to the two-by-two block, so the selected columns
  // skip 经验.
  grid->table()->selectionModel()->select(grid->model()->index(0, 3), QItemSelectionModel::Select);
  grid->CopySelection();
  // The copy has a label line for the selected columns only: 经验 has no selected cell and is left
  // out. Row 1's 说明 is not selected and comes out empty, and the rows follow the descending view
  // order.
  QCOMPARE(QGuiApplication::clipboard()->text(),
           QStringLiteral("编号\t名称\t说明\n3\t丙\t丙说明\n2\t乙\t\n"));
}

void GridWindowTest::readOnlyShowsTheGridWithoutEditing() {
  OpenWindow(Access::ReadOnly);
  GridView* grid = OpenGrid();
  QVERIFY(grid != nullptr);
  QCOMPARE(grid->model()->rowCount(), 3);
  // In read-only mode the model drops the editable flag, so in-place editing cannot start.
  QVERIFY(!(grid->model()->flags(grid->model()->index(0, kName)) & Qt::ItemIsEditable));
  for (const char* name : {"GridPasteAction", "GridFillAction", "GridReplaceAction"}) {
    QVERIFY(!grid->findChild<QAction*>(QString::fromLatin1(name))->isEnabled());
  }
  // Copying only reads, so it stays available in read-only mode.
  QVERIFY(grid->findChild<QAction*>(QStringLiteral("GridCopyAction"))->isEnabled());
}

QTEST_MAIN(GridWindowTest)
#include "GridWindowTest.moc"
