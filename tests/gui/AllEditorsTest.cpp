// Every table of the catalogue opened in its editor window on its sample
// file: the first record is shown, every control of the table is there and
// readable, and none lies outside the window or over another.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "editor/EditSession.h"
#include "editor/window/RecordEditorWindow.h"
#include "editor/window/RecordListView.h"
#include "schemas/Catalogue.h"
#include "support/GuiFakes.h"
#include "support/ScratchSettings.h"
#include "support/WidgetAccess.h"
#include "words/Reasons.h"

using namespace tbl;
using namespace tbl::gui;
using namespace tbl::gui::test;

namespace {

// The control's rectangle in the coordinates of `window`.
QRect InWindow(const QWidget* control, const QWidget* window) {
  // mapTo adds up the offsets of every parent between control and window, so a 50x20 box at (10,5)
  // in a group at (100,40) gives (110,45, 50x20).
  return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

// Whether `control` can be seen: inside its parent, and every parent inside its own.
bool InsideItsParents(const QWidget* control, const QWidget* window) {
  // Each widget's geometry is in its parent's coordinates, so it is checked against the parent's
  // own rect, which starts at (0,0). The control must lie under window: the loop stops only on
  // reaching it.
  for (const QWidget* w = control; w != window; w = w->parentWidget()) {
    if (!w->parentWidget()->rect().contains(w->geometry())) return false;
  }
  return true;
}

}  // namespace

// The settings member lives for the whole run, so every row opens its editor with the same scratch
// settings.
class AllEditorsTest : public QObject {
  Q_OBJECT
  ScratchSettings settings_;  // never the user's

 private slots:
  void opensSampleWithEveryControl_data();
  void opensSampleWithEveryControl();
};

// One data row per catalogue table, named after it, so a failure names the table.
void AllEditorsTest::opensSampleWithEveryControl_data() {
  QTest::addColumn<QString>("table");
  for (const TableSchema* schema : Catalogue()) {
    QTest::newRow(schema->name.c_str()) << QString::fromStdString(schema->name);
  }
}

void AllEditorsTest::opensSampleWithEveryControl() {
  QFETCH(QString, table);
  // The name comes from the catalogue's own rows, so FindTable finds it here.
  const TableSchema& schema = *FindTable(table.toStdString());
  QTemporaryDir dir;
  const QString sample =
      QStringLiteral(TBL_SAMPLES_DIR "/") + QString::fromStdString(schema.fileName);
  const QString path = dir.filePath(QString::fromStdString(schema.fileName));
  // Works on a copy in a temporary folder, so opening for writing never touches the sample.
  QVERIFY2(QFile::copy(sample, path), qPrintable(sample));
  // Gives the copy owner read and write, so the ReadWrite open below does not depend on the
  // sample's own permissions.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

  std::unique_ptr<EditSession> session;
  Status opened = EditSession::Open(tbl::Env::Default(), schema, path.toStdString(),
                                    Access::ReadWrite, &session);
  QVERIFY2(opened.ok(), Describe(opened).c_str());
  // Read before the session is moved into the window; field i is compared with element i.
  const std::vector<std::string> firstRecord = session->boxes();
  RecordingMessageSink messages;
  RecordEditorWindow window(std::move(session), &messages);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  QCOMPARE(window.objectName(), QString::fromStdString(schema.formName));
  QCOMPARE(window.windowTitle(), QString::fromStdString(schema.fileName));
  // The table's client area, with the status line under it.
  auto* status = window.findChild<QWidget*>("StatusBar");
  QVERIFY(status != nullptr);
  // For example, a client area of 640x480 with a 22-pixel status bar needs a 640x502 window, with
  // the status bar at y 480.
  QCOMPARE(window.size(),
           QSize(schema.window.clientWidth, schema.window.clientHeight + status->height()));
  QCOMPARE(status->y(), schema.window.clientHeight);
  // A centred window's position depends on the screen, so only fixed positions are compared.
  if (!schema.window.centred) {
    QCOMPARE(window.pos(), QPoint(schema.window.left, schema.window.top));
  }
  tbl::gui::RecordListView* list = RecordList(&window);
  QVERIFY(list != nullptr);
  QVERIFY(list->model()->rowCount() > 0);
  QCOMPARE(SelectedRow(list), 0);

  std::vector<QWidget*> placed;  // labels and boxes, which must not overlap
  for (size_t i = 0; i < schema.fields.size(); ++i) {
    const FieldSpec& field = schema.fields[i];
    const QString name = QString::fromStdString(field.control);
    QWidget* box = field.controlKind == ControlKind::Memo
                       ? static_cast<QWidget*>(window.findChild<QPlainTextEdit*>(name))
                       : static_cast<QWidget*>(window.findChild<QLineEdit*>(name));
    QVERIFY2(box != nullptr, qPrintable(name));
    QString expected = QString::fromStdString(firstRecord[i]);
    // The record keeps CRLF line ends, while the memo control holds bare "\n".
    if (field.controlKind == ControlKind::Memo) expected.replace(QStringLiteral("\r\n"), "\n");
    QCOMPARE(BoxText(&window, name), expected);
    QVERIFY2(InsideItsParents(box, &window), qPrintable(name));
    // At least one line of the box's font high, or its text would be clipped.
    QVERIFY2(box->height() >= box->fontMetrics().height(), qPrintable(name));
    placed.push_back(box);
    // A field without a label still had its box placed for the overlap check.
    if (field.labelControl.empty()) continue;
    auto* label = window.findChild<QLabel*>(QString::fromStdString(field.labelControl));
    QVERIFY2(label != nullptr, field.labelControl.c_str());
    QCOMPARE(label->text(), QString::fromStdString(field.label));
    QVERIFY2(InsideItsParents(label, &window), qPrintable(label->objectName()));
    QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
             qPrintable(label->objectName()));
    // QRect::right() is left + width - 1, so the label may touch its box but not cover it.
    QVERIFY2(InWindow(label, &window).right() < InWindow(box, &window).left(),
             qPrintable(label->objectName()));  // the label stands left of its box
    placed.push_back(label);
  }
  // Each unordered pair is checked once: 2 fields with labels give 4 widgets and 6 pairs.
  for (size_t a = 0; a < placed.size(); ++a) {
    for (size_t b = a + 1; b < placed.size(); ++b) {
      QVERIFY2(!InWindow(placed[a], &window).intersects(InWindow(placed[b], &window)),
               qPrintable(placed[a]->objectName() + " / " + placed[b]->objectName()));
    }
  }

  auto* help = window.findChild<QPlainTextEdit*>(QString::fromStdString(schema.helpMemo));
  QVERIFY(help != nullptr);
  QVERIFY(help->isReadOnly());
  QVERIFY(InsideItsParents(help, &window));
  // The panel and its four buttons must exist in every table's window.
  auto* panel = window.findChild<QWidget*>("spSkinPanel1");
  QVERIFY(panel != nullptr);
  QVERIFY(InsideItsParents(panel, &window));
  for (const char* name :
       {"spSkinXFormButton1", "spSkinXFormButton2", "spSkinXFormButton3", "spSkinXFormButton4"}) {
    auto* button = panel->findChild<QPushButton*>(name);
    QVERIFY2(button != nullptr, name);
    QVERIFY2(InsideItsParents(button, &window), name);
  }
  // Opening a valid sample must not show any message box.
  QVERIFY(messages.shown.empty());
}

QTEST_MAIN(AllEditorsTest)
#include "AllEditorsTest.moc"
