// The editor windows of the small numeric tables: a number beyond 32 bits
// typed into the experience box, and a number as the list's second column.
#include <QTemporaryDir>
#include <QTest>
#include <memory>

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

// The scratch settings live as long as the test object, so every test function here uses them.
class NumericTablesWindowTest : public QObject {
  Q_OBJECT
  ScratchSettings settings_;  // never the user's

 private slots:
  void experienceBoxStoresItsValue_data();
  void experienceBoxStoresItsValue();
};

// Each row gives a table's name, the text typed into its experience box and what is expected after
// saving.
void NumericTablesWindowTest::experienceBoxStoresItsValue_data() {
  QTest::addColumn<QString>("table");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<qint64>("stored");  // the value at offset 4 afterwards
  QTest::addColumn<QString>("shown");  // box and list column 2 afterwards
  QTest::addColumn<QString>("asked");  // the question before saving a default; empty: none

  // The 64-bit field takes 2^31 exactly as typed, and nothing is asked.
  QTest::newRow("2^31 in the 64-bit experience")
      << "ExperienceBase"
      << "2147483648" << qint64(2147483648LL) << "2147483648"
      << "";
  // 2^31 is one past the int32 maximum, so the window asks this exact question; because the answer
  // is yes, 0 is stored and shown.
  QTest::newRow("2^31 in the 32-bit experience")
      << "HonorBase"
      << "2147483648" << qint64(0) << "0"
      << "所需经验：“2147483648”超出 int32 的范围 -2147483648～2147483647，将保存为 "
         "0\n仍要保存吗？";
  // A hex pattern is read as a bit pattern: all 32 bits set is -1 as a signed int32, which is
  // within range, so no question is asked.
  QTest::newRow("hex pattern in 32 bits") << "HonorBase"
                                          << "$FFFFFFFF" << qint64(-1) << "-1"
                                          << "";
  // Leading zeros do not survive: the box and the list show the stored 42.
  QTest::newRow("leading zeros") << "ZhuanExperienceBase"
                                 << "0042" << qint64(42) << "42"
                                 << "";
}

void NumericTablesWindowTest::experienceBoxStoresItsValue() {
  QFETCH(QString, table);
  QFETCH(QString, typed);
  QFETCH(qint64, stored);
  QFETCH(QString, shown);
  QFETCH(QString, asked);
  const TableSchema* schema = FindTable(table.toStdString());
  QVERIFY(schema != nullptr);
  // Chooses between an 8-byte and a 4-byte read of field 1, which is the field typed into through
  // Edit2.
  const bool wide = schema->fields[1].kind == FieldKind::Int64;
  QTemporaryDir dir;
  // Every box starts as "0"; record 0 gets ID 1 and 77 in field 1, and record 1 gets ID 2.
  std::vector<std::string> first(schema->fields.size(), "0");
  std::vector<std::string> second(schema->fields.size(), "0");
  first[0] = "1";
  first[1] = "77";
  second[0] = "2";
  const std::string path = WriteTable(
      dir, schema->fileName, {RecordFromBoxes(*schema, first), RecordFromBoxes(*schema, second)});
  std::unique_ptr<EditSession> session;
  QVERIFY(EditSession::Open(tbl::Env::Default(), *schema, path, Access::ReadWrite, &session).ok());
  RecordingMessageSink messages;
  RecordEditorWindow window(std::move(session), &messages);
  ScriptedQuestions questions;
  // Any question is answered yes, so a value that would be replaced by a default is still saved
  // and the save reports success.
  questions.yes = true;
  window.SetQuestions(&questions);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  tbl::gui::RecordListView* list = RecordList(&window);
  QCOMPARE(Cell(list, 0, 1), QStringLiteral("77"));  // the second column is a number

  QVERIFY(SetBoxText(&window, "Edit2", typed));
  QVERIFY(ClickButton(&window, "spSkinXFormButton3"));

  // Either no question at all, or exactly the one expected, asked once.
  QCOMPARE(questions.asked, asked.isEmpty() ? std::vector<QString>{} : std::vector<QString>{asked});
  QCOMPARE(messages.shown.size(), size_t(1));
  QCOMPARE(messages.shown[0].text, QStringLiteral("保存成功"));
  QCOMPARE(BoxText(&window, "Edit2"), shown);  // what the file holds, at once
  const Bytes bytes = tbl::test::ReadFileBytes(path);
  // File offset 8 is the 4-byte record count at the start of the file plus the field's offset 4
  // inside record 0.
  const qint64 inFile = wide ? tbl::test::GetInt64(bytes, 8) : tbl::test::GetInt32(bytes, 8);
  QCOMPARE(inFile, stored);
  QCOMPARE(Cell(list, 0, 1), shown);
  // Selecting another row and then coming back reloads record 0, so the box shows the value stored
  // in the session rather than leftover typing.
  ClickRow(list, 1);
  ClickRow(list, 0);
  QCOMPARE(BoxText(&window, "Edit2"), shown);
}

QTEST_MAIN(NumericTablesWindowTest)
#include "NumericTablesWindowTest.moc"
