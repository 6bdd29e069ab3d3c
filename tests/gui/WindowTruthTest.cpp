// What the editor window tells: the boxes after a write hold what the file
// holds (and a default is asked about first), the selection after a change,
// a read-only window that follows its file as another program writes it,
// the status line, the window's size, and how read-only boxes look.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <cstdio>
#include <memory>

#include "editor/EditSession.h"
#include "editor/window/RecordEditorWindow.h"
#include "support/EditorWindowFixture.h"
#include "support/TableFixture.h"
#include "support/TestFiles.h"
#include "support/WidgetAccess.h"

using namespace tbl;
using namespace tbl::gui;
using namespace tbl::gui::test;

class WindowTruthTest : public QObject, public EditorWindowFixture {
  Q_OBJECT

 private slots:
  void init() { WriteFixtureTable(FixtureRecords()); }
  void cleanup() { CloseAll(); }

  void defaultsAreNamedBeforeTheyAreStored_data();
  void defaultsAreNamedBeforeTheyAreStored();
  void saveKeyWithoutARecordSaysWhy();
  void readOnlyWindowFollowsItsFile_data();
  void readOnlyWindowFollowsItsFile();
  void readOnlyWindowFollowsAFileReplacedWhole();
  void statusLineSaysWhereAndWhatHappened();
  void windowGrowsAndKeepsItsSize();
  void readOnlyBoxesLookReadOnly();

 private:
  QString StatusMessage() const { return window_->findChild<QLabel*>("StatusOutcome")->text(); }
  QString Position() const { return window_->findChild<QLabel*>("StatusPosition")->text(); }
};

void WindowTruthTest::defaultsAreNamedBeforeTheyAreStored_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<bool>("yes");
  QTest::addColumn<QList<int>>("idsAfter");
  QTest::addColumn<QString>("shownExperience");  // the box afterwards
  QTest::newRow("save, yes") << "spSkinXFormButton3" << true << QList<int>{4, 2, 3} << "0";
  QTest::newRow("save, no") << "spSkinXFormButton3" << false << QList<int>{1, 2, 3} << "8级";
  QTest::newRow("add, yes") << "spSkinXFormButton1" << true << QList<int>{1, 2, 3, 4} << "0";
  QTest::newRow("add, no") << "spSkinXFormButton1" << false << QList<int>{1, 2, 3} << "8级";
}

void WindowTruthTest::defaultsAreNamedBeforeTheyAreStored() {
  QFETCH(QString, button);
  QFETCH(bool, yes);
  QFETCH(QList<int>, idsAfter);
  QFETCH(QString, shownExperience);
  OpenWindow();
  const Bytes before = tbl::test::ReadFileBytes(path_);
  QVERIFY(SetBoxText(window_.get(), "Edit1", QStringLiteral("4")));
  QVERIFY(SetBoxText(window_.get(), "Edit3", QStringLiteral("8级")));
  questions_.yes = yes;

  QVERIFY(ClickButton(window_.get(), button));

  QCOMPARE(questions_.asked.size(), size_t(1));
  QCOMPARE(questions_.asked.back(),
           QStringLiteral("经验：“8级”不是有效的数字，将保存为 0\n仍要%1吗？")
               .arg(button == QStringLiteral("spSkinXFormButton3") ? QStringLiteral("保存")
                                                                   : QStringLiteral("增加")));
  QCOMPARE(FileIds(path_), idsAfter);
  if (!yes) QVERIFY(tbl::test::ReadFileBytes(path_) == before);
  QCOMPARE(messages_.shown.size(), size_t(yes ? 1 : 0));
  // The box shows what the file holds now, or still what was typed.
  QCOMPARE(BoxText(window_.get(), "Edit3"), shownExperience);
}

void WindowTruthTest::saveKeyWithoutARecordSaysWhy() {
  OpenWindow();
  ClickRow(list_, 0, Qt::ControlModifier);  // no record selected
  QCOMPARE(SelectedRow(list_), -1);
  const Bytes before = tbl::test::ReadFileBytes(path_);
  QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(messages_.shown.size(), size_t(1));
  QCOMPARE(messages_.shown[0].text, QStringLiteral("没有选中的记录，无法保存"));
  QVERIFY(messages_.shown[0].detail.contains(QStringLiteral("增加记录")));
  QCOMPARE(StatusMessage(), QStringLiteral("没有选中的记录，无法保存"));
  QVERIFY(tbl::test::ReadFileBytes(path_) == before);
}

void WindowTruthTest::readOnlyWindowFollowsItsFile_data() {
  QTest::addColumn<bool>("byKey");  // F5, or the window noticing by itself
  QTest::newRow("noticed") << false;
  QTest::newRow("F5") << true;
}

// Beside a writer that deletes the record before the one shown and adds
// one, the read-only window lists the file as it is and keeps showing the
// same record (by its ID) at its new row.
void WindowTruthTest::readOnlyWindowFollowsItsFile() {
  QFETCH(bool, byKey);
  OpenWindow(Access::ReadOnly);
  ClickRow(list_, 1);  // ID 2, 乙
  std::unique_ptr<EditSession> writer;
  QVERIFY(
      EditSession::Open(Env::Default(), FixtureSchema(), path_, Access::ReadWrite, &writer).ok());
  QVERIFY(writer->Select(0).ok());
  QVERIFY(writer->Delete().status.ok());
  writer->ClearBoxes();
  writer->SetBox(0, "9");
  writer->SetBox(1, "新");
  QVERIFY(writer->Add().status.ok());
  QVERIFY(writer->Select(0).ok());
  writer->SetBox(1, "乙改");
  QVERIFY(writer->Save().status.ok());

  if (byKey) QTest::keyClick(window_.get(), Qt::Key_F5);
  QTRY_COMPARE_WITH_TIMEOUT(ListIds(list_), (QList<int>{2, 3, 9}),
                            RecordEditorWindow::kPollMilliseconds * 3);
  QCOMPARE(SelectedRow(list_), 0);
  QCOMPARE(BoxText(window_.get(), "Edit2"), QStringLiteral("乙改"));
  QCOMPARE(Position(), QStringLiteral("第 1 / 3 条"));
  QVERIFY(StatusMessage().startsWith(QStringLiteral("已重新读取文件")));
  QVERIFY(messages_.shown.empty());

  // The record gone, none is shown.
  QVERIFY(writer->Delete().status.ok());
  if (byKey) QTest::keyClick(window_.get(), Qt::Key_F5);
  QTRY_COMPARE_WITH_TIMEOUT(ListIds(list_), (QList<int>{3, 9}),
                            RecordEditorWindow::kPollMilliseconds * 3);
  QCOMPARE(SelectedRow(list_), -1);
  QCOMPARE(Position(), QStringLiteral("共 2 条"));
}

// A writer's large delete renames a new file over the table: the window
// reads the new file, not the one it opened.
void WindowTruthTest::readOnlyWindowFollowsAFileReplacedWhole() {
  OpenWindow(Access::ReadOnly);
  ClickRow(list_, 2);  // ID 3, 丙
  const std::vector<Bytes> records = FixtureRecords();
  const std::string beside = path_ + ".new";
  tbl::test::WriteFileBytes(beside, TableBytes({records[2]}));
#ifdef Q_OS_WIN
  QSKIP("a file open for reading cannot be renamed over on Windows");
#endif
  QCOMPARE(std::rename(beside.c_str(), path_.c_str()), 0);
  QTRY_COMPARE_WITH_TIMEOUT(ListIds(list_), QList<int>{3},
                            RecordEditorWindow::kPollMilliseconds * 3);
  QCOMPARE(SelectedRow(list_), 0);
  QCOMPARE(BoxText(window_.get(), "Edit2"), QStringLiteral("丙"));
}

void WindowTruthTest::statusLineSaysWhereAndWhatHappened() {
  OpenWindow();
  auto* path = window_->findChild<QLabel*>("StatusPath");
  QVERIFY(path != nullptr);
  // As the system writes paths.
  QCOMPARE(path->text(), QDir::toNativeSeparators(QString::fromStdString(path_)));
  QCOMPARE(Position(), QStringLiteral("第 1 / 3 条"));
  ClickRow(list_, 2);
  QCOMPARE(Position(), QStringLiteral("第 3 / 3 条"));
  QVERIFY(ClickButton(window_.get(), "spSkinXFormButton2"));  // the last: the one before is shown
  QCOMPARE(Position(), QStringLiteral("第 2 / 2 条"));
  QCOMPARE(BoxText(window_.get(), "Edit1"), QStringLiteral("2"));
  QCOMPARE(StatusMessage(), QStringLiteral("删除成功"));
  // A duplicate is selected too.
  QTest::keyClick(window_.get(), Qt::Key_D, Qt::ControlModifier);
  QCOMPARE(SelectedRow(list_), 2);
  QCOMPARE(Position(), QStringLiteral("第 3 / 3 条"));
  QCOMPARE(StatusMessage(), QStringLiteral("增加成功"));
}

void WindowTruthTest::windowGrowsAndKeepsItsSize() {
  OpenWindow();
  const QSize least = window_->size();
  QCOMPARE(window_->minimumSize(), least);
  QVERIFY(window_->maximumSize().width() > least.width());
  auto* help = window_->findChild<QPlainTextEdit*>("Memo2");
  auto* box = window_->findChild<QLineEdit*>("Edit1");
  const QRect listBefore = list_->geometry();
  const QRect helpBefore = help->geometry();
  const QRect boxBefore = box->geometry();
  window_->resize(least + QSize(200, 100));
  QTRY_COMPARE(list_->height(), listBefore.height() + 100);
  QCOMPARE(list_->width(), listBefore.width());
  QCOMPARE(help->size(), helpBefore.size() + QSize(200, 100));
  QCOMPARE(box->geometry(), boxBefore);  // the boxes keep their places
  auto* status = window_->findChild<QStatusBar*>("StatusBar");
  QCOMPARE(status->geometry().bottom(), window_->height() - 1);

  // Closed and opened again, the table's window has that size.
  window_->reject();
  window_.reset();
  OpenWindow();
  QCOMPARE(window_->size(), least + QSize(200, 100));
}

void WindowTruthTest::readOnlyBoxesLookReadOnly() {
  OpenWindow();
  const QColor editable = window_->findChild<QLineEdit*>("Edit1")->palette().color(QPalette::Base);
  window_.reset();
  OpenWindow(Access::ReadOnly);
  auto* box = window_->findChild<QLineEdit*>("Edit1");
  QVERIFY(box->isReadOnly());
  QVERIFY(box->palette().color(QPalette::Base) != editable);
  QCOMPARE(box->palette().color(QPalette::Base), window_->palette().color(QPalette::Window));
}

QTEST_MAIN(WindowTruthTest)
#include "WindowTruthTest.moc"
