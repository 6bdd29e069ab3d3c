// tbledit FILE: the editor opened straight from the command line, by the
// file's name in any case or by --table; read-only on request with the
// file left as it was; and what the user is told when the table is not
// known or the file cannot be opened (the program then goes on to the main
// window: RunEditorForFile returns 1).
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/CommandLine.h"
#include "app/OpenFromCommandLine.h"
#include "core/support/TestFiles.h"
#include "editor/window/RecordEditorWindow.h"
#include "schemas/Catalogue.h"
#include "support/GuiFakes.h"
#include "support/TableFixture.h"
#include "support/WidgetAccess.h"

using namespace tbl;
using namespace tbl::gui;
using namespace tbl::gui::test;

class OpeningTest : public QObject {
  Q_OBJECT

 private slots:
  void knownFileOpensItsEditorAndEndsWithIt_data();
  void knownFileOpensItsEditorAndEndsWithIt();
  void whatCannotBeOpenedIsExplained_data();
  void whatCannotBeOpenedIsExplained();
  void readOnlyOnRequestLeavesTheFile();

 private:
  QTemporaryDir dir_;
};

void OpeningTest::knownFileOpensItsEditorAndEndsWithIt_data() {
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QString>("table");
  // The caption is the file's own name, whatever the table.
  QTest::newRow("by the file's name") << "HonorBase.tbl"
                                      << "";
  QTest::newRow("name in another case") << "honorbase.TBL"
                                        << "";
  QTest::newRow("renamed, with --table") << "HonorBase_备份.tbl"
                                         << "HonorBase";
}

void OpeningTest::knownFileOpensItsEditorAndEndsWithIt() {
  QFETCH(QString, fileName);
  QFETCH(QString, table);
  const TableSchema& honor = *FindTable("HonorBase");
  app::CommandLine line;
  line.file = WriteTable(dir_, fileName.toStdString(), {RecordFromBoxes(honor, {"4", "40"})});
  line.table = table.toStdString();
  RecordingMessageSink messages;
  QString caption;
  QObject context;
  CloseEditorWhenOpen(&context, [&](QWidget* editor) {
    caption = editor->windowTitle();
    QCOMPARE(BoxText(editor, "Edit2"), QStringLiteral("40"));
  });
  QCOMPARE(RunEditorForFile(Env::Default(), line, &messages), 0);
  QCOMPARE(caption, fileName);
  QVERIFY(messages.shown.empty());
}

void OpeningTest::whatCannotBeOpenedIsExplained_data() {
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QString>("table");
  QTest::addColumn<bool>("exists");
  QTest::addColumn<QString>("why");
  QTest::newRow("unknown table") << "HonorBase.tbl"
                                 << "Nope" << true << "未知的表“Nope”";
  QTest::newRow("unknown file name") << "Honor.tbl"
                                     << "" << true << "不是已知的表文件名";
  QTest::newRow("missing file") << "HonorBase.tbl"
                                << "" << false << "不存在";
}

void OpeningTest::whatCannotBeOpenedIsExplained() {
  QFETCH(QString, fileName);
  QFETCH(QString, table);
  QFETCH(bool, exists);
  QFETCH(QString, why);
  QTemporaryDir dir;
  app::CommandLine line;
  line.file = dir.filePath(fileName).toStdString();
  if (exists) line.file = WriteTable(dir, fileName.toStdString(), {});
  line.table = table.toStdString();
  RecordingMessageSink messages;
  QCOMPARE(RunEditorForFile(Env::Default(), line, &messages), 1);
  QCOMPARE(messages.shown.size(), size_t{1});
  QCOMPARE(messages.shown[0].kind, MessageKind::Warning);
  QCOMPARE(messages.shown[0].text, QStringLiteral("无法打开“%1”").arg(fileName));
  QVERIFY2(messages.shown[0].detail.contains(why), qPrintable(messages.shown[0].detail));
  // And what to do about it.
  QVERIFY2(messages.shown[0].detail.contains(QStringLiteral("主窗口")),
           qPrintable(messages.shown[0].detail));
}

void OpeningTest::readOnlyOnRequestLeavesTheFile() {
  const TableSchema& honor = *FindTable("HonorBase");
  app::CommandLine line;
  line.file = WriteTable(dir_, "HonorBase.tbl", {RecordFromBoxes(honor, {"4", "40"})});
  line.readOnly = true;
  const Bytes before = tbl::test::ReadFileBytes(line.file);
  RecordingMessageSink messages;
  QString caption;
  QObject context;
  CloseEditorWhenOpen(&context, [&](QWidget* editor) {
    caption = editor->windowTitle();
    SetBoxText(editor, "Edit2", QStringLiteral("99"));
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    for (const char* name : {"spSkinXFormButton1", "spSkinXFormButton2", "spSkinXFormButton3"}) {
      QVERIFY(!ClickButton(editor, name) || !editor->findChild<QPushButton*>(name)->isEnabled());
    }
  });
  QCOMPARE(RunEditorForFile(Env::Default(), line, &messages), 0);
  QCOMPARE(caption, QStringLiteral("HonorBase.tbl [只读]"));
  QVERIFY(messages.shown.empty());
  QVERIFY(messages.asked.empty());
  QCOMPARE(tbl::test::ReadFileBytes(line.file), before);
}

QTEST_MAIN(OpeningTest)
#include "OpeningTest.moc"
