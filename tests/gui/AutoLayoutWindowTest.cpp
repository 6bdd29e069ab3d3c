// The window of a layout file that gives no window size: laid out from its
// fields alone, in columns, on the screen, with a scrolled area when the
// fields are more than the screen holds, and no control outside the window
// or over another; and a faulty layout given to tbledit, shown in a message
// box.
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "app/OpenFromCommandLine.h"
#include "editor/EditSession.h"
#include "editor/window/RecordEditorWindow.h"
#include "exchange/LayoutFile.h"
#include "support/GuiFakes.h"
#include "support/ScratchSettings.h"
#include "support/TestFiles.h"
#include "words/Reasons.h"

using namespace tbl;
using namespace tbl::gui;
using namespace tbl::gui::test;

namespace {

// `count` fields of the new kinds in turn (a text every fifth), labelled
// "字段1" ... in a layout without a window.
std::string LayoutOfFields(int count, uint32_t* recordSize) {
  const char* kinds[] = {"int8", "uint16", "float32", "text", "bytes"};
  const uint32_t widths[] = {1, 2, 4, 12, 3};
  std::string fields;
  uint32_t offset = 0;
  for (int i = 0; i < count; ++i) {
    const int k = i % 5;
    fields += std::string(i ? "," : "") + "{\"label\": \"字段" + std::to_string(i + 1) +
              "\", \"offset\": " + std::to_string(offset) +
              ", \"width\": " + std::to_string(widths[k]) + ", \"kind\": \"" + kinds[k] + "\"}";
    offset += widths[k];
  }
  *recordSize = offset;
  return "{\"recordSize\": " + std::to_string(offset) + ", \"fields\": [" + fields + "]}";
}

QRect InWindow(const QWidget* control, const QWidget* window) {
  return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

}  // namespace

class AutoLayoutWindowTest : public QObject {
  Q_OBJECT
  ScratchSettings settings_;  // never the user's

 private slots:
  void laysOutEveryFieldOnTheScreen_data();
  void laysOutEveryFieldOnTheScreen();
  void aFaultyLayoutIsShownInAMessageBox();
};

void AutoLayoutWindowTest::laysOutEveryFieldOnTheScreen_data() {
  QTest::addColumn<int>("fields");
  QTest::newRow("6 fields") << 6;
  QTest::newRow("60 fields") << 60;
  QTest::newRow("400 fields") << 400;
}

void AutoLayoutWindowTest::laysOutEveryFieldOnTheScreen() {
  QFETCH(int, fields);
  uint32_t recordSize = 0;
  SchemaPtr schema;
  Status parsed = ParseLayout(LayoutOfFields(fields, &recordSize), "Auto.layout.json", &schema);
  QVERIFY2(parsed.ok(), Describe(parsed).c_str());

  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("Auto.tbl")).toStdString();
  tbl::test::Bytes file(4 + recordSize, 0);
  file[0] = 1;         // one record
  file[4 + 1] = 0x80;  // 字段2 (uint16) low byte
  file[4 + 2] = 0x80;  // high byte: 32896
  tbl::test::WriteFileBytes(path, file);
  std::unique_ptr<EditSession> session;
  Status opened = EditSession::Open(Env::Default(), *schema, path, Access::ReadWrite, &session);
  QVERIFY2(opened.ok(), Describe(opened).c_str());

  RecordingMessageSink messages;
  RecordEditorWindow window(std::move(session), &messages);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QVERIFY2(window.width() <= screen.width() && window.height() <= screen.height(),
           qPrintable(QStringLiteral("%1 x %2").arg(window.width()).arg(window.height())));
  // A scrolled area only where the fields do not fit the screen's height,
  // and then the window as high as the screen lets it be.
  const bool scrolls = window.findChild<QScrollArea*>("FieldsScroll") != nullptr;
  if (fields <= 6) QVERIFY(!scrolls);
  if (fields >= 400) QVERIFY(scrolls);
  if (scrolls) QVERIFY(window.height() > screen.height() - 100);
  QCOMPARE(window.findChild<QLineEdit*>("Edit2")->text(), QStringLiteral("32896"));
  QCOMPARE(window.findChild<QLineEdit*>("Edit3")->text(), QStringLiteral("0"));
  QCOMPARE(window.findChild<QLineEdit*>("Edit5")->text(), QStringLiteral("000000"));

  // The fields' area (or the scrolled area around it), the list, the help
  // memo and the panel: inside the window and clear of one another.
  QWidget* area = window.findChild<QWidget*>("FieldsArea");
  QWidget* boxesOuter = scrolls ? window.findChild<QWidget*>("FieldsScroll") : area;
  const std::vector<QWidget*> parts = {boxesOuter, window.findChild<QWidget*>("ListView1"),
                                       window.findChild<QPlainTextEdit*>("Memo1"),
                                       window.findChild<QWidget*>("spSkinPanel1")};
  for (size_t a = 0; a < parts.size(); ++a) {
    QVERIFY(parts[a] != nullptr);
    QVERIFY2(window.rect().contains(InWindow(parts[a], &window)),
             qPrintable(parts[a]->objectName()));
    for (size_t b = a + 1; b < parts.size(); ++b) {
      QVERIFY2(!InWindow(parts[a], &window).intersects(InWindow(parts[b], &window)),
               qPrintable(parts[a]->objectName() + " / " + parts[b]->objectName()));
    }
  }

  // Every label and box inside the fields' area, in field order down the
  // columns, none over another.
  std::vector<QRect> placed;
  int columns = 1;
  QRect previous;
  for (const FieldSpec& field : schema->fields) {
    auto* box = area->findChild<QLineEdit*>(QString::fromStdString(field.control));
    auto* label = area->findChild<QLabel*>(QString::fromStdString(field.labelControl));
    QVERIFY2(box != nullptr && label != nullptr, field.control.c_str());
    QVERIFY2(area->rect().contains(box->geometry()), field.control.c_str());
    QVERIFY2(area->rect().contains(label->geometry()), field.labelControl.c_str());
    QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
             field.labelControl.c_str());
    QVERIFY2(label->geometry().right() < box->geometry().left(), field.labelControl.c_str());
    if (!previous.isNull() && box->geometry().top() <= previous.top()) {
      QVERIFY2(box->geometry().left() > previous.right(), field.control.c_str());  // next column
      ++columns;
    }
    previous = box->geometry();
    placed.push_back(box->geometry());
    placed.push_back(label->geometry());
  }
  for (size_t a = 0; a < placed.size(); ++a) {
    for (size_t b = a + 1; b < placed.size(); ++b) {
      QVERIFY2(!placed[a].intersects(placed[b]), qPrintable(QString::number(a / 2 + 1)));
    }
  }
  if (fields <= 6) QCOMPARE(columns, 1);
  // Without a scrolled area the columns are as few as let every field show.
  if (!scrolls && columns > 1) QVERIFY(placed.size() / 2 > static_cast<size_t>(fields / columns));
  QVERIFY(messages.shown.empty());
}

// tbledit --layout with a faulty layout: no window, one message box naming
// the file and the fault, and the program ends with status 1.
void AutoLayoutWindowTest::aFaultyLayoutIsShownInAMessageBox() {
  QTemporaryDir dir;
  const std::string layout = dir.filePath(QStringLiteral("Bad.layout.json")).toStdString();
  const std::string text = R"({"recordSize": 4, "fields": [
      {"label": "编号", "offset": 0, "width": 2, "kind": "int32"}]})";
  tbl::test::WriteFileBytes(layout, tbl::test::Bytes(text.begin(), text.end()));
  const std::string table = dir.filePath(QStringLiteral("Bad.tbl")).toStdString();
  tbl::test::WriteFileBytes(table, tbl::test::Bytes(4, 0));

  app::CommandLine line;
  line.file = table;
  line.layout = layout;
  RecordingMessageSink messages;
  QCOMPARE(RunEditorForFile(Env::Default(), line, &messages), 1);
  QCOMPARE(messages.shown.size(), size_t{1});
  QCOMPARE(messages.shown[0].kind, MessageKind::Warning);
  QCOMPARE(messages.shown[0].text, QStringLiteral("无法打开“Bad.tbl”"));
  QCOMPARE(messages.shown[0].detail,
           QString::fromStdString("布局文件“" + layout +
                                  "”：/fields/0/width：宽度 2 不符合类型 int32（应为 4）"));
}

QTEST_MAIN(AutoLayoutWindowTest)
#include "AutoLayoutWindowTest.moc"
