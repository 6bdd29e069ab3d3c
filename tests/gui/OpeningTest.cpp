// tbledit FILE: the editor opened straight from the command line, by the
// file's name in any case or by --table; read-only on request with the
// file left as it was; and what the user is told when the table is not
// known or the file cannot be opened (the program then goes on to the main
// window: RunEditorForFile returns 1).
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/CommandLine.h"
#include "app/OpenFromCommandLine.h"
#include "editor/window/RecordEditorWindow.h"
#include "schemas/Catalogue.h"
#include "support/GuiFakes.h"
#include "support/ScratchSettings.h"
#include "support/TableFixture.h"
#include "support/TestFiles.h"
#include "support/WidgetAccess.h"

using namespace tbl;
using namespace tbl::gui;
using namespace tbl::gui::test;

// Created once for the whole test object and shared by the tests that do not make their own
// folder; writing HonorBase.tbl again replaces the earlier copy.
class OpeningTest : public QObject {
  Q_OBJECT
  ScratchSettings settings_;  // never the user's

 private slots:
  void knownFileOpensItsEditorAndEndsWithIt_data();
  void knownFileOpensItsEditorAndEndsWithIt();
  void whatCannotBeOpenedIsExplained_data();
  void whatCannotBeOpenedIsExplained();
  void readOnlyOnRequestLeavesTheFile();
  void faultyFileIsNamedAndOfferedReadOnly_data();
  void faultyFileIsNamedAndOfferedReadOnly();
  void compareWorksInAnEditorOpenedForAFile();
  void diffThatCannotRunIsShown_data();
  void diffThatCannotRunIsShown();

 private:
  QTemporaryDir dir_;
};

// Each row gives the file's name on disk and the --table value; an empty table means it is found
// from the file name.
void OpeningTest::knownFileOpensItsEditorAndEndsWithIt_data() {
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QString>("table");
  // The caption is the file's own name, whatever the table.
  QTest::newRow("by the file's name") << "HonorBase.tbl"
                                      << "";
  // The file name is matched to its table without regard to case.
  QTest::newRow("name in another case") << "honorbase.TBL"
                                        << "";
  // A renamed copy cannot be matched by its name, so --table names the table.
  QTest::newRow("renamed, with --table") << "HonorBase_备份.tbl"
                                         << "HonorBase";
}

void OpeningTest::knownFileOpensItsEditorAndEndsWithIt() {
  QFETCH(QString, fileName);
  QFETCH(QString, table);
  const TableSchema& honor = *FindTable("HonorBase");
  app::CommandLine line;
  // One HonorBase record, with ID 4 and 40 in its second box; the callback checks that Edit2 shows
  // this 40.
  line.file = WriteTable(dir_, fileName.toStdString(), {RecordFromBoxes(honor, {"4", "40"})});
  line.table = table.toStdString();
  RecordingMessageSink messages;
  QString caption;
  QObject context;
  CloseEditorWhenOpen(&context, [&](QWidget* editor) {
    caption = editor->windowTitle();
    QCOMPARE(BoxText(editor, "Edit2"), QStringLiteral("40"));
  });
  // 0 means the editor ran and ended; the checks made inside the callback have run by then.
  QCOMPARE(RunEditorForFile(Env::Default(), line, &messages), 0);
  // The caption is the name exactly as given, case included, not the table's name.
  QCOMPARE(caption, fileName);
  QVERIFY(messages.shown.empty());
}

// Each row gives what is wrong, whether the file is written at all, and a phrase the warning's
// detail must contain.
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
  // The path is set before the file is written so that the missing-file row still has one; with
  // exists, WriteTable writes the same name with no records.
  line.file = dir.filePath(fileName).toStdString();
  if (exists) line.file = WriteTable(dir, fileName.toStdString(), {});
  line.table = table.toStdString();
  RecordingMessageSink messages;
  // 1: the program is to go on to the main window after the warning.
  QCOMPARE(RunEditorForFile(Env::Default(), line, &messages), 1);
  QCOMPARE(messages.shown.size(), size_t{1});
  QCOMPARE(messages.shown[0].kind, MessageKind::Warning);
  // The warning's text names the file as the user gave it.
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
    // Typing, Ctrl+S and every button are tried while the editor is open; none of them may write.
    SetBoxText(editor, "Edit2", QStringLiteral("99"));
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    for (const char* name : {"spSkinXFormButton1", "spSkinXFormButton2", "spSkinXFormButton3"}) {
      // Passes if ClickButton reports that it could not click, or if the button is disabled, so
      // either form of refusal is accepted.
      QVERIFY(!ClickButton(editor, name) || !editor->findChild<QPushButton*>(name)->isEnabled());
    }
  });
  QCOMPARE(RunEditorForFile(Env::Default(), line, &messages), 0);
  // A read-only editor adds " [只读]" to the file's name in the caption.
  QCOMPARE(caption, QStringLiteral("HonorBase.tbl [只读]"));
  QVERIFY(messages.shown.empty());
  // The read-only editor asks no question either, so nothing can be confirmed into a write.
  QVERIFY(messages.asked.empty());
  QCOMPARE(tbl::test::ReadFileBytes(line.file), before);
}

void OpeningTest::faultyFileIsNamedAndOfferedReadOnly_data() {
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QString>("table");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("question");
  // TBL_SAMPLES_DIR is a compile-time string literal joined with the rest of the path.
  QFile sample(QStringLiteral(TBL_SAMPLES_DIR "/NpcBase.tbl"));
  QVERIFY(sample.open(QIODevice::ReadOnly));
  const QByteArray npc = sample.readAll();  // 3 records of 7404 bytes
  QByteArray recounted = npc;
  // Sets the first byte of the record count to 5, which the question then reports as a count of 5
  // against 3 whole records.
  recounted[0] = 5;
  // A one-record file of zeros: a 4-byte header whose count is 1, then 7404 bytes of record.
  QByteArray undecodable(4 + 7404, '\0');
  undecodable[0] = 1;
  // File offset 8 is the 4-byte header plus the name's offset 4 inside record 0.
  undecodable[4 + 4] = 'A';         // the name of record 0
  undecodable[4 + 5] = char(0xFF);  // no code page 936 character starts so
  // Worked out: 22216 - 4 = 22212 bytes of records, and 22212 = 9 × 2352 + 1044, so read as
  // ObjectBase the file ends in 1044 stray bytes.
  QTest::newRow("another table's file")
      << "NpcBase.tbl"
      << "ObjectBase" << npc
      << "“NpcBase.tbl”看来不是 ObjectBase.tbl 的文件：文件长度 22216 字节不是 4 加记录大小 "
         "2352 的整数倍：末尾有 1044 字节的残缺记录。";
  // 10000 - 4 = 9996 = 7404 + 2592: one whole NpcBase record and 2592 bytes of a broken one.
  QTest::newRow("cut short") << "NpcBase.tbl"
                             << "" << npc.left(10000)
                             << "“NpcBase.tbl”已损坏：文件长度 10000 字节不是 4 加记录大小 7404 "
                                "的整数倍：末尾有 2592 字节的残缺记录。";
  QTest::newRow("count disagrees")
      << "NpcBase.tbl"
      << "" << recounted << "“NpcBase.tbl”已损坏：文件头的记录数是 5，而文件中有 3 条完整记录。";
  // The name check passes through --table NpcBase, so only the bytes give the file away: 0xFF
  // cannot begin a GBK character.
  QTest::newRow("renamed copy whose texts do not decode")
      << "备份.tbl"
      << "NpcBase" << undecodable
      << "“备份.tbl”看来不是 NpcBase.tbl 的文件：记录 0 的字段“名称”含有无法按 GBK 解码的字节 "
         "0xFF。";
}

// Such a file is never opened for writing without a word, nor shortened,
// padded or recounted: the user may look at it read-only, or not at all.
void OpeningTest::faultyFileIsNamedAndOfferedReadOnly() {
  QFETCH(QString, fileName);
  QFETCH(QString, table);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, question);
  QTemporaryDir dir;
  app::CommandLine line;
  line.file = dir.filePath(fileName).toStdString();
  line.table = table.toStdString();
  const Bytes before(bytes.begin(), bytes.end());
  tbl::test::WriteFileBytes(line.file, before);

  RecordingMessageSink messages;
  // The first run declines the offer: no editor opens, the result is 1, and the problem is asked
  // about rather than shown.
  messages.answerYes = false;
  QCOMPARE(RunEditorForFile(Env::Default(), line, &messages), 1);
  QCOMPARE(messages.asked.size(), size_t{1});
  QCOMPARE(messages.asked[0].text, question);
  QVERIFY(messages.asked[0].detail.contains(QStringLiteral("只读")));
  QVERIFY(messages.shown.empty());

  messages.asked.clear();
  // The second run accepts the offer, so the same question is asked once more and the editor opens
  // read-only.
  messages.answerYes = true;
  QString caption;
  QObject context;
  CloseEditorWhenOpen(&context, [&](QWidget* editor) {
    caption = editor->windowTitle();
    // Ctrl+D, Ctrl+S and Alt+A are pressed in the read-only editor; the file must keep every byte.
    QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_A, Qt::AltModifier);
  });
  QCOMPARE(RunEditorForFile(Env::Default(), line, &messages), 0);
  QCOMPARE(messages.asked.size(), size_t{1});
  QCOMPARE(caption, fileName + QStringLiteral(" [只读]"));
  QVERIFY(tbl::test::ReadFileBytes(line.file) == before);
}

void OpeningTest::compareWorksInAnEditorOpenedForAFile() {
  const TableSchema& honor = *FindTable("HonorBase");
  app::CommandLine line;
  line.file = WriteTable(dir_, "HonorBase.tbl", {RecordFromBoxes(honor, {"4", "40"})});
  RecordingMessageSink messages;
  // The chooser is called once and then cancels, so the comparison goes no further and the editor
  // can close.
  ScriptedFileChooser chooser;  // cancels
  QObject context;
  CloseEditorWhenOpen(&context, [&](QWidget* editor) {
    auto* compare = editor->findChild<QAction*>(QStringLiteral("CompareAction"));
    QVERIFY(compare != nullptr);
    compare->trigger();
  });
  QCOMPARE(RunEditorForFile(Env::Default(), line, &messages, &chooser), 0);
  QCOMPARE(chooser.calls, 1);
  // The chooser only offers files named like the open table.
  QCOMPARE(chooser.lastFilter, QStringLiteral("TBL格式文件 (HonorBase.tbl)"));
}

// Each row gives the name of the second file and a phrase the warning's detail must contain.
void OpeningTest::diffThatCannotRunIsShown_data() {
  QTest::addColumn<QString>("newName");
  QTest::addColumn<QString>("why");
  QTest::newRow("missing file") << "missing.tbl"
                                << "不存在";
  // PetBase.tbl belongs to another table than HonorBase.tbl, and the detail names it.
  QTest::newRow("two tables") << "PetBase.tbl"
                              << "PetBase";
}

void OpeningTest::diffThatCannotRunIsShown() {
  QFETCH(QString, newName);
  QFETCH(QString, why);
  const TableSchema& honor = *FindTable("HonorBase");
  QTemporaryDir dir;
  app::CommandLine line;
  line.diffOld = WriteTable(dir, "HonorBase.tbl", {RecordFromBoxes(honor, {"4", "40"})});
  line.diffNew = dir.filePath(newName).toStdString();
  // Only the two-tables row writes its file, so the missing row stays missing.
  if (newName == QStringLiteral("PetBase.tbl")) line.diffNew = WriteTable(dir, "PetBase.tbl", {});
  RecordingMessageSink messages;
  const TableSchema* schema = nullptr;
  // MayCompare refuses, and the refusal is one warning that names both files.
  QVERIFY(!MayCompare(Env::Default(), line, &messages, &schema));
  QCOMPARE(messages.shown.size(), size_t{1});
  QCOMPARE(messages.shown[0].kind, MessageKind::Warning);
  QCOMPARE(messages.shown[0].text, QStringLiteral("无法比较“HonorBase.tbl”和“%1”").arg(newName));
  QVERIFY2(messages.shown[0].detail.contains(why), qPrintable(messages.shown[0].detail));
}

QTEST_MAIN(OpeningTest)
#include "OpeningTest.moc"
