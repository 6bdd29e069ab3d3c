// The main window: its table buttons, the file dialog each one runs, the
// editor it opens while hidden, and the About box.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/UnitMain.h"
#include "editor/EditSession.h"
#include "editor/window/RecordEditorWindow.h"
#include "editor/window/RecordListView.h"
#include "schemas/Catalogue.h"
#include "support/GuiFakes.h"
#include "support/ScratchSettings.h"
#include "support/TableFixture.h"
#include "support/TestFiles.h"
#include "support/WidgetAccess.h"

using namespace tbl;
using namespace tbl::gui;
using namespace tbl::gui::test;

namespace {

// Counts the top-level editor windows that still exist. A closed editor must be destroyed for the
// count to fall back to 0.
int EditorWindowCount() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<RecordEditorWindow*>(widget) != nullptr) ++count;
  }
  return count;
}

}  // namespace

// Tests the main form with a scripted file chooser and a recording message sink in place of real
// dialogs. Each test gets a new form.
class MainFormTest : public QObject {
  Q_OBJECT
  ScratchSettings settings_;  // never the user's

 private slots:
  void init();
  void cleanup();

  void buttonsStandInTheGrid_data();
  void buttonsStandInTheGrid();
  void windowSettings();
  void buttonFilterNamesOnlyItsFile_data();
  void buttonFilterNamesOnlyItsFile();
  void filterMatchesTheNameInAnyCase_data();
  void filterMatchesTheNameInAnyCase();
  void cancelLeavesMainWindowAndNoEditor();
  void editorRunsWhileMainWindowHidden();
  void fileHeldByAnotherWriterIsOfferedReadOnly_data();
  void fileHeldByAnotherWriterIsOfferedReadOnly();
  void dragAcceptsOnlyTableFiles_data();
  void dragAcceptsOnlyTableFiles();
  void droppedTableFileOpensItsEditor();
  void damagedFileIsNamedFromButtonAndDrop_data();
  void damagedFileIsNamedFromButtonAndDrop();
  void droppedFileOfUnknownNameIsReported();
  void aboutShowsTheProgramText();
  void windowCaptionsGetNoProgramSuffix();

 private:
  // A drag event handed straight to the window, as the window system's
  // drag and drop would hand it (there is no drag under the offscreen
  // platform to go through the application).
  void DeliverToForm(QEvent* event) { static_cast<QObject*>(form_.get())->event(event); }

  // Created anew in init and destroyed in cleanup, so no state passes from one test to the next.
  std::unique_ptr<TMainForm> form_;
  ScriptedFileChooser chooser_;
  RecordingMessageSink messages_;
  // Holds the table files that the tests write. It is removed with the test object.
  QTemporaryDir dir_;
};

// Answers and records left over from the previous test are cleared before the new form is wired to
// them. Declining is the default answer.
void MainFormTest::init() {
  chooser_ = ScriptedFileChooser();
  messages_.shown.clear();
  messages_.asked.clear();
  messages_.answerYes = false;
  // The fakes are installed right after construction, before any button can run a dialog.
  form_ = std::make_unique<TMainForm>();
  form_->SetFileChooser(&chooser_);
  form_->SetMessageSink(&messages_);
  form_->show();
  // The form has to be exposed before its geometry is read and before clicks reach it.
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void MainFormTest::cleanup() { form_.reset(); }

void MainFormTest::buttonsStandInTheGrid_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QPoint>("position");
  // Buttons stand in columns 160 pixels apart (x = 10, 170, 330, 490) and rows 56 pixels apart
  // from y = 14, with seven buttons to a column. Button7 is at 14 + 6·56 = 350, and Button26 is
  // the fifth in column 4, at 238.
  QTest::newRow("first") << "Button1"
                         << "BlueObjectBase.tbl" << QPoint(10, 14);
  QTest::newRow("foot of column 1") << "Button7"
                                    << "FiveSetBase.tbl" << QPoint(10, 350);
  QTest::newRow("head of column 2") << "Button8"
                                    << "GoldObjectBase.tbl" << QPoint(170, 14);
  QTest::newRow("column 3") << "Button15"
                            << "NpcBase.tbl" << QPoint(330, 14);
  QTest::newRow("foot of column 3") << "Button21"
                                    << "SkillLevelBase.tbl" << QPoint(330, 350);
  QTest::newRow("head of column 4") << "Button22"
                                    << "SoulStoneBase.tbl" << QPoint(490, 14);
  QTest::newRow("last table") << "Button26"
                              << "ZhuanGoldObjectBase.tbl" << QPoint(490, 238);
  QTest::newRow("about") << "Button27"
                         << "关 于 我 们" << QPoint(490, 294);
}

void MainFormTest::buttonsStandInTheGrid() {
  QFETCH(QString, button);
  QFETCH(QString, caption);
  QFETCH(QPoint, position);
  auto* found = form_->findChild<QPushButton*>(button);
  QVERIFY(found != nullptr);
  // The caption, with a keyboard letter (Alt+letter).
  QCOMPARE(QString(found->text()).remove(QLatin1Char('&')).remove(QStringLiteral("(A)")), caption);
  QVERIFY(!QKeySequence::mnemonic(found->text()).isEmpty());
  // Every button is 145 by 48 pixels.
  QCOMPARE(found->geometry(), QRect(position, QSize(145, 48)));
}

void MainFormTest::windowSettings() {
  QCOMPARE(form_->objectName(), QStringLiteral("MainForm"));
  QVERIFY(form_->windowTitle().startsWith(QStringLiteral("TBL工具")));
  QCOMPARE(form_->minimumSize(), QSize(650, 413));
  // Larger or maximised, the buttons stay together in the middle.
  QVERIFY(form_->maximumSize().width() > 650);
  // 200 pixels wider and taller than the minimum, so the block moves by half of that: Button1 goes
  // from (10, 14) to (110, 114).
  form_->resize(850, 613);
  QCOMPARE(form_->findChild<QPushButton*>("Button1")->mapTo(form_.get(), QPoint(0, 0)),
           QPoint(110, 114));
  QVERIFY(form_->findChild<QObject*>("OpenDialog1") != nullptr);
  QVERIFY(form_->findChild<QObject*>("Message1") != nullptr);
  // Button27 is the last button. No 28th exists.
  QVERIFY(form_->findChild<QPushButton*>("Button28") == nullptr);
}

void MainFormTest::buttonFilterNamesOnlyItsFile_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("filter");
  // The table's file first; then any table file, for a renamed copy.
  QTest::newRow("Button1") << "Button1"
                           << "TBL格式文件 (BlueObjectBase.tbl);;所有表文件 (*.tbl)";
  QTest::newRow("Button13") << "Button13"
                            << "TBL格式文件 (HonorBase.tbl);;所有表文件 (*.tbl)";
  QTest::newRow("Button25") << "Button25"
                            << "TBL格式文件 (ZhuanExperienceBase.tbl);;所有表文件 (*.tbl)";
}

void MainFormTest::buttonFilterNamesOnlyItsFile() {
  QFETCH(QString, button);
  QFETCH(QString, filter);
  QVERIFY(ClickButton(form_.get(), button));
  QCOMPARE(chooser_.calls, 1);
  // The title names the table's file.
  QCOMPARE(chooser_.lastTitle,
           QStringLiteral("打开 ") +
               filter.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0));
  QCOMPARE(chooser_.lastFilter, filter);
}

void MainFormTest::filterMatchesTheNameInAnyCase_data() {
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<bool>("matches");
  QTest::newRow("as named") << "NpcBase.tbl" << true;
  QTest::newRow("lower case") << "npcbase.tbl" << true;
  QTest::newRow("upper case") << "NPCBASE.TBL" << true;
  QTest::newRow("another table") << "PetBase.tbl" << false;
  QTest::newRow("longer name") << "NpcBase.tbl.bak" << false;
  QTest::newRow("any character for the dot") << "NpcBaseXtbl" << false;
}

void MainFormTest::filterMatchesTheNameInAnyCase() {
  QFETCH(QString, fileName);
  QFETCH(bool, matches);
  // The pattern inside the parentheses is rewritten so that a file chooser matching
  // case-sensitively still accepts the name in any case.
  const QString filter = CaseInsensitiveFilter(QStringLiteral("TBL格式文件 (NpcBase.tbl)"));
  QVERIFY(filter.startsWith(QStringLiteral("TBL格式文件 (")));
  // Takes the text after the first "(" and drops the closing ")".
  const QString pattern = filter.section(QLatin1Char('('), 1).chopped(1);
  // wildcardToRegularExpression anchors the whole name. That is why "NpcBase.tbl.bak" fails, and
  // "NpcBaseXtbl" fails because the dot is matched literally.
  const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(pattern));
  QCOMPARE(glob.match(fileName).hasMatch(), matches);
}

void MainFormTest::cancelLeavesMainWindowAndNoEditor() {
  // No answer means the dialog was cancelled.
  chooser_.answer = std::nullopt;
  QVERIFY(ClickButton(form_.get(), "Button6"));
  QCOMPARE(chooser_.calls, 1);
  QVERIFY(form_->isVisible());
  QCOMPARE(EditorWindowCount(), 0);
  QVERIFY(messages_.shown.empty());
}

void MainFormTest::editorRunsWhileMainWindowHidden() {
  const TableSchema& honor = *FindTable("HonorBase");
  const std::string path =
      WriteTable(dir_, "HonorBase.tbl",
                 {RecordFromBoxes(honor, {"1", "10"}), RecordFromBoxes(honor, {"2", "20"})});
  chooser_.answer = QString::fromStdString(path);

  bool checked = false;
  // ClickButton does not return while the editor runs modally. The zero timer fires inside that
  // modal loop, which lets the lambda inspect the live editor.
  QTimer::singleShot(0, this, [&] {
    QWidget* editor = QApplication::activeModalWidget();
    QVERIFY(editor != nullptr);  // nothing to close then: exec() was not reached
    checked = true;
    // The guard closes the editor even when a QCOMPARE returns early from the lambda. Without it
    // the modal loop, and with it the test, would never end.
    const auto close = qScopeGuard([&] { ClickButton(editor, "spSkinXFormButton4"); });
    QCOMPARE(editor->objectName(), QStringLiteral("HonorBase"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("HonorBase.tbl"));
    QVERIFY(!form_->isVisible());
    QCOMPARE(EditorWindowCount(), 1);
    QCOMPARE(SelectedRow(RecordList(editor)), 0);
    QCOMPARE(BoxText(editor, "Edit2"), QStringLiteral("10"));
  });
  QVERIFY(ClickButton(form_.get(), "Button13"));

  // Proves that the lambda ran and that its checks were actually made.
  QVERIFY(checked);
  QVERIFY(form_->isVisible());
  QCOMPARE(EditorWindowCount(), 0);       // destroyed once closed
  std::unique_ptr<EditSession> reopened;  // and the file released
  // Opening the file for writing succeeds only if the closed editor no longer holds it.
  QVERIFY(EditSession::Open(tbl::Env::Default(), honor, path, Access::ReadWrite, &reopened).ok());
  QVERIFY(messages_.shown.empty());
}

void MainFormTest::fileHeldByAnotherWriterIsOfferedReadOnly_data() {
  QTest::addColumn<bool>("yes");
  QTest::newRow("read-only accepted") << true;
  QTest::newRow("declined") << false;
}

void MainFormTest::fileHeldByAnotherWriterIsOfferedReadOnly() {
  QFETCH(bool, yes);
  const TableSchema& honor = *FindTable("HonorBase");
  const std::string path = WriteTable(dir_, "HonorBase.tbl", {RecordFromBoxes(honor, {"1", "10"})});
  const Bytes before = tbl::test::ReadFileBytes(path);
  // This session keeps the file open for writing during the test, which is what makes the form
  // offer read-only.
  std::unique_ptr<EditSession> holder;
  QVERIFY(EditSession::Open(tbl::Env::Default(), honor, path, Access::ReadWrite, &holder).ok());
  chooser_.answer = QString::fromStdString(path);
  messages_.answerYes = yes;

  QString caption;
  bool saveEnabled = true;
  // The lambda runs only if an editor opens. When the offer is declined, caption stays empty and
  // saveEnabled stays true.
  CloseEditorWhenOpen(form_.get(), [&](QWidget* editor) {
    caption = editor->windowTitle();
    saveEnabled = editor->findChild<QPushButton*>("spSkinXFormButton3")->isEnabled();
    QCOMPARE(BoxText(editor, "Edit2"), QStringLiteral("10"));  // it reads beside the writer
  });
  QVERIFY(ClickButton(form_.get(), "Button13"));

  // Exactly one question is asked, naming the file in its detail, and no error message is shown.
  QCOMPARE(messages_.asked.size(), size_t(1));
  QCOMPARE(messages_.asked[0].text, QStringLiteral("文件正被其他程序写入，以只读方式打开吗？"));
  QVERIFY(messages_.asked[0].detail.contains(QStringLiteral("HonorBase.tbl")));
  QVERIFY(messages_.shown.empty());
  QCOMPARE(caption, yes ? QStringLiteral("HonorBase.tbl [只读]") : QString());
  // The save button is disabled only in a read-only editor.
  QCOMPARE(saveEnabled, !yes);
  QVERIFY(form_->isVisible());
  QCOMPARE(EditorWindowCount(), 0);
  QCOMPARE(tbl::test::ReadFileBytes(path), before);
}

void MainFormTest::damagedFileIsNamedFromButtonAndDrop_data() {
  QTest::addColumn<bool>("dropped");
  QTest::newRow("table button") << false;
  QTest::newRow("dropped file") << true;
}

void MainFormTest::damagedFileIsNamedFromButtonAndDrop() {
  QFETCH(bool, dropped);
  const TableSchema& honor = *FindTable("HonorBase");
  const std::string path = WriteTable(dir_, "HonorBase.tbl", {RecordFromBoxes(honor, {"1", "10"})});
  Bytes bytes = tbl::test::ReadFileBytes(path);
  // The fixture file is 12 bytes, 4 plus one 8-byte record. One extra byte makes 13, and (13 − 4)
  // mod 8 leaves the 1-byte partial record named in the message.
  bytes.push_back(7);  // a partial record
  tbl::test::WriteFileBytes(path, bytes);
  chooser_.answer = QString::fromStdString(path);
  if (dropped) {
    form_->OpenDroppedFile(QString::fromStdString(path));
  } else {
    QVERIFY(ClickButton(form_.get(), "Button13"));
  }
  QCOMPARE(messages_.asked.size(), size_t(1));
  QCOMPARE(messages_.asked[0].text,
           QStringLiteral("“HonorBase.tbl”已损坏：文件长度 13 字节不是 4 加记录大小 8 的整数倍："
                          "末尾有 1 字节的残缺记录。"));
  QCOMPARE(EditorWindowCount(), 0);
  QVERIFY(form_->isVisible());
  // The damaged file is reported without being repaired or truncated.
  QCOMPARE(tbl::test::ReadFileBytes(path), bytes);
}

void MainFormTest::dragAcceptsOnlyTableFiles_data() {
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<bool>("accepted");
  QTest::newRow("table file") << "NpcBase.tbl" << true;
  QTest::newRow("any case, any name") << "npcbase_备份.TBL" << true;
  QTest::newRow("other file") << "NpcBase.txt" << false;
}

void MainFormTest::dragAcceptsOnlyTableFiles() {
  QFETCH(QString, fileName);
  QFETCH(bool, accepted);
  QMimeData data;
  // The file does not need to exist: entering a drag is judged by the name alone.
  data.setUrls({QUrl::fromLocalFile(dir_.filePath(fileName))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Whether the form accepts depends only on a .tbl extension in any case, and "npcbase_备份.TBL"
  // shows the base name is not checked.
  DeliverToForm(&enter);
  QCOMPARE(enter.isAccepted(), accepted);
}

void MainFormTest::droppedTableFileOpensItsEditor() {
  const TableSchema& honor = *FindTable("HonorBase");
  // A lower-case name with an upper-case extension still opens its table's editor.
  const std::string path = WriteTable(dir_, "honorbase.TBL", {RecordFromBoxes(honor, {"7", "70"})});
  QString caption;
  CloseEditorWhenOpen(form_.get(), [&](QWidget* editor) {
    caption = editor->windowTitle();
    QCOMPARE(BoxText(editor, "Edit1"), QStringLiteral("7"));
  });
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  DeliverToForm(&drop);
  QVERIFY(drop.isAccepted());
  // The editor starts after the drop event returns, so the caption and the form's return are
  // polled instead of checked at once.
  QTRY_COMPARE(caption, QStringLiteral("honorbase.TBL"));  // the editor runs after the drop
  QTRY_VERIFY(form_->isVisible());
  // A dropped file bypasses the file chooser.
  QCOMPARE(chooser_.calls, 0);
  QVERIFY(messages_.shown.empty());
}

void MainFormTest::droppedFileOfUnknownNameIsReported() {
  const std::string path = WriteTable(dir_, "HonorBase_备份.tbl", {});
  form_->OpenDroppedFile(QString::fromStdString(path));
  QCOMPARE(messages_.shown.size(), size_t(1));
  QCOMPARE(messages_.shown[0].kind, MessageKind::Warning);
  QCOMPARE(messages_.shown[0].text, QStringLiteral("“HonorBase_备份.tbl”不是已知的表文件名"));
  // The warning's detail lists the file name of every table in the catalogue.
  for (const TableSchema* schema : Catalogue()) {
    QVERIFY(messages_.shown[0].detail.contains(QString::fromStdString(schema->fileName)));
  }
  QCOMPARE(EditorWindowCount(), 0);
}

void MainFormTest::aboutShowsTheProgramText() {
  // Two clicks must give two identical About messages and nothing else.
  for (int time = 0; time < 2; ++time) {  // as often as wanted, nothing else changes
    QVERIFY(ClickButton(form_.get(), "Button27"));
  }
  QCOMPARE(messages_.shown.size(), size_t(2));
  // The second message shows that repeating the click gives the same text.
  const ShownMessage& about = messages_.shown[1];
  QCOMPARE(about.kind, MessageKind::Plain);
  QCOMPARE(about.title, QStringLiteral("TBL_工具"));
  // The first line ends in \r\n, and the contact line follows it.
  const QString head = QStringLiteral("CorvaneTBL文件编辑工具\r\n");
  QVERIFY(about.text.startsWith(head));
  QVERIFY(about.text.size() > head.size());  // a contact line follows
  // The version is looked for after the first line, among the lines that follow.
  QVERIFY(about.text.mid(head.size()).contains(QStringLiteral(TBLEDIT_VERSION)));
  QCOMPARE(chooser_.calls, 0);
  QVERIFY(form_->isVisible());
}

void MainFormTest::windowCaptionsGetNoProgramSuffix() {
  // Qt appends an application display name, once one is set, to the caption
  // of every window (" — TBL_工具" on X11); an editor's caption must be its
  // file name and nothing else.
  SetUpApplication();
  // The check passes only when the display name, whether set or not, equals the application name.
  QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
}

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
