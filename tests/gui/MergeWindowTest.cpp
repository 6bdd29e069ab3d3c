// The merge window over three versions of the tests' small table: the
// conflicts listed with their three values, choosing a side or typing a
// value (one that cannot be stored is no choice), saving only once every
// conflict has a choice, all or nothing, and the three versions untouched.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "editor/window/MergeWindow.h"
#include "support/TableFixture.h"
#include "support/TestFiles.h"
#include "support/WidgetAccess.h"

using namespace tbl;
using namespace tbl::gui;
using namespace tbl::gui::test;

namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8; the temporary paths built
// in init come back to the window through it.
QString Qs(const std::string& text) { return QString::fromStdString(text); }

// Looks a child up by object name among all descendants and gives null when none of type T has
// that name; only the first test checks for null, every other call dereferences at once.
template <typename T>
T* Find(QWidget* window, const char* name) {
  return window->findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

// QtTest calls init before each test function, so every test starts from three freshly written
// versions in a new temporary folder.
class MergeWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();

  void listsTheConflictsWithTheirThreeValues();
  void savesOnceEveryConflictIsChosen();
  void aFailedSaveLeavesEverythingAsItWas();

 private:
  // Each test picks its own output path; listsTheConflicts passes ours_ but never saves, so
  // nothing is written there. The window is shown so that clicks reach it, and it is destroyed
  // when the returned pointer goes out of scope at the end of the test.
  std::unique_ptr<MergeWindow> Open(const std::string& out) {
    auto window =
        std::make_unique<MergeWindow>(FixtureSchema(), Qs(base_), Qs(ours_), Qs(theirs_), Qs(out));
    window->show();
    return window;
  }

  // The row is clicked before the radio button because a choice applies to whichever conflict is
  // selected; `take` is a button's object name such as "TakeOurs" or "TakeTheirs".
  void Choose(MergeWindow* window, int row, const char* take) {
    ClickRow(Find<QTreeWidget>(window, "ConflictList"), row);
    Find<QRadioButton>(window, take)->click();
  }

  // Replaced in init before each test, which deletes the previous folder and everything written
  // into it.
  std::unique_ptr<QTemporaryDir> dir_;
  std::string base_, ours_, theirs_;
  // The bytes of base, ours and theirs as they were written in init, in that order, compared after
  // a save to show that the inputs were not touched.
  Bytes versions_[3];
};

// BASE: the fixture's 1, 2, 3. OURS: 1's 经验 150, 2 deleted, 3's name 丁.
// THEIRS: 1's 经验 170, 2's name 戊, 3's 经验 330. 3 merges by itself.
void MergeWindowTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  // The three versions all use the file name Fixture.tbl, so each one gets its own subfolder.
  for (const char* sub : {"base", "ours", "theirs"}) QVERIFY(QDir(dir_->path()).mkpath(sub));
  const std::vector<Bytes> base = FixtureRecords();
  base_ = WriteTable(*dir_, "base/Fixture.tbl", base);
  std::vector<Bytes> ours = base;
  // Both sides change the third box (经验) of record 1, from 100 to 150 here and to 170 in theirs,
  // which makes a field conflict.
  ours[0] = RecordFromBoxes(FixtureSchema(), {"1", "甲", "150", "第一行\r\n第二行"});
  ours[2] = RecordFromBoxes(FixtureSchema(), {"3", "丁", "300", "丙说明"});
  // The erase comes after the edits at index 2: erasing first would shift record 3 to index 1.
  ours.erase(ours.begin() + 1);
  ours_ = WriteTable(*dir_, "ours/Fixture.tbl", ours);
  std::vector<Bytes> theirs = base;
  theirs[0] = RecordFromBoxes(FixtureSchema(), {"1", "甲", "170", "第一行\r\n第二行"});
  // Theirs edits record 2, changing its name to 戊 and emptying its memo, while ours deletes it;
  // this delete-against-edit conflict covers the whole record.
  theirs[1] = RecordFromBoxes(FixtureSchema(), {"2", "戊", "200", ""});
  // Record 3 changes different fields on each side (the name in ours, 经验 in theirs), so it merges
  // field by field without a conflict.
  theirs[2] = RecordFromBoxes(FixtureSchema(), {"3", "丙", "330", "丙说明"});
  theirs_ = WriteTable(*dir_, "theirs/Fixture.tbl", theirs);
  // The snapshots are taken after writing so they hold exactly what the window is given.
  versions_[0] = tbl::test::ReadFileBytes(base_);
  versions_[1] = tbl::test::ReadFileBytes(ours_);
  versions_[2] = tbl::test::ReadFileBytes(theirs_);
}

void MergeWindowTest::listsTheConflictsWithTheirThreeValues() {
  auto window = Open(ours_);
  QCOMPARE(window->objectName(), QStringLiteral("MergeWindow"));
  QTreeWidget* list = Find<QTreeWidget>(window.get(), "ConflictList");
  QVERIFY(list);
  // Three rows: the two conflicts and record 3, which merged by itself and is listed without
  // needing a choice.
  QCOMPARE(list->topLevelItemCount(), 3);
  const QStringList expected[] = {{"1", "甲", "经验", "未选择"},
                                  {"2", "戊", "整条记录", "未选择"},
                                  {"3", "丁", "", "按字段合并"}};
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 4; ++c) QCOMPARE(list->topLevelItem(row)->text(c), expected[row][c]);
  }
  ClickRow(list, 0);
  QCOMPARE(Find<QLabel>(window.get(), "BaseValue")->text(), QStringLiteral("100"));
  QCOMPARE(Find<QLabel>(window.get(), "OursValue")->text(), QStringLiteral("150"));
  QCOMPARE(Find<QLabel>(window.get(), "TheirsValue")->text(), QStringLiteral("170"));
  // A field conflict accepts a typed value, while a whole-record conflict (row 1) has no single
  // field to type into.
  QVERIFY(Find<QLineEdit>(window.get(), "TypedValue")->isEnabled());
  ClickRow(list, 1);
  QCOMPARE(Find<QLabel>(window.get(), "OursValue")->text(), QStringLiteral("删除了"));
  QCOMPARE(Find<QLabel>(window.get(), "TheirsValue")->text(), QStringLiteral("修改了"));
  QVERIFY(!Find<QLineEdit>(window.get(), "TypedValue")->isEnabled());
  // What merged by itself is only shown: nothing to choose.
  ClickRow(list, 2);
  QVERIFY(!Find<QRadioButton>(window.get(), "TakeOurs")->isEnabled());
  QVERIFY(Find<QLabel>(window.get(), "OursValue")->text().isEmpty());
  // Save stays off while any conflict has no choice; the summary counts 2 conflicts even though 3
  // rows are listed.
  QVERIFY(!Find<QPushButton>(window.get(), "SaveMerge")->isEnabled());
  QCOMPARE(Find<QLabel>(window.get(), "Summary")->text(),
           QStringLiteral("2 处冲突，还有 2 处没有选择"));
}

void MergeWindowTest::savesOnceEveryConflictIsChosen() {
  // The output goes to the root of the temporary folder, apart from the three input subfolders.
  const std::string out = dir_->filePath(QStringLiteral("Fixture.tbl")).toStdString();
  auto window = Open(out);
  QPushButton* save = Find<QPushButton>(window.get(), "SaveMerge");
  QTreeWidget* list = Find<QTreeWidget>(window.get(), "ConflictList");
  ClickRow(list, 0);
  QLineEdit* typed = Find<QLineEdit>(window.get(), "TypedValue");
  typed->clear();
  QTest::keyClicks(typed, QStringLiteral("18x"));
  // Not a number: no choice, and the window says why, as the box would.
  QCOMPARE(Find<QLabel>(window.get(), "ValueProblem")->text(),
           QStringLiteral("不是有效的数字，将保存为 0"));
  // A value that cannot be stored does not count as a choice, so the row still reads 未选择.
  QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("未选择"));
  typed->clear();
  QTest::keyClicks(typed, QStringLiteral("180"));
  QVERIFY(Find<QLabel>(window.get(), "ValueProblem")->text().isEmpty());
  // Once the value parses, the row's choice becomes the typed value, but save stays off because
  // row 1 is still open.
  QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("输入的值"));
  QVERIFY(!save->isEnabled());
  Choose(window.get(), 1, "TakeTheirs");
  QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("对方"));
  QVERIFY(save->isEnabled());
  save->click();

  // Worked out: record 1 takes the typed 180; record 3 merges ours' name 丁 with theirs' 经验 330;
  // record 2, deleted in ours, comes back from theirs and is placed last, which gives the order 1,
  // 3, 2.
  QCOMPARE(Find<QLabel>(window.get(), "Summary")->text(),
           QStringLiteral("已保存合并结果：共 3 条记录"));
  const TableSchema& s = FixtureSchema();
  QCOMPARE(tbl::test::ReadFileBytes(out),
           TableBytes({RecordFromBoxes(s, {"1", "甲", "180", "第一行\r\n第二行"}),
                       RecordFromBoxes(s, {"3", "丁", "330", "丙说明"}),
                       RecordFromBoxes(s, {"2", "戊", "200", ""})}));
  QCOMPARE(tbl::test::ReadFileBytes(base_), versions_[0]);
  QCOMPARE(tbl::test::ReadFileBytes(ours_), versions_[1]);
  QCOMPARE(tbl::test::ReadFileBytes(theirs_), versions_[2]);
}

void MergeWindowTest::aFailedSaveLeavesEverythingAsItWas() {
  // The folder named missing does not exist, so writing the output has to fail.
  const std::string out = dir_->filePath(QStringLiteral("missing/Fixture.tbl")).toStdString();
  auto window = Open(out);
  Choose(window.get(), 0, "TakeOurs");
  // Every conflict is given a choice (ours for record 1, the base for record 2), so the save
  // button is enabled and the click really attempts a save.
  Choose(window.get(), 1, "TakeBase");
  Find<QPushButton>(window.get(), "SaveMerge")->click();
  QVERIFY(Find<QLabel>(window.get(), "Summary")
              ->text()
              .startsWith(QStringLiteral("保存失败，文件没有改动")));
  // A failed save does not even create the missing folder.
  QVERIFY(!QDir(dir_->filePath(QStringLiteral("missing"))).exists());
  QCOMPARE(tbl::test::ReadFileBytes(ours_), versions_[1]);
}

QTEST_MAIN(MergeWindowTest)
#include "MergeWindowTest.moc"
