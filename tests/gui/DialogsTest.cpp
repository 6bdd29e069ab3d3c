// The program's real dialogs, driven while they are open: the message box
// shows text and reason as plain text with the right icon, and the file
// dialog offers only the table's file and starts where the last one was.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/FileChooser.h"
#include "editor/window/MessageSink.h"

using namespace tbl::gui;

namespace {

// Runs `inspect` on the modal dialog of type T once it is open.
template <class T>
void WhenOpen(QObject* context, std::function<void(T*)> inspect) {
  QTimer::singleShot(0, context, [inspect] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      QFAIL("no dialog open");
    }
    inspect(dialog);
  });
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void messageBoxShowsPlainTextWithItsIcon_data();
  void messageBoxShowsPlainTextWithItsIcon();
  void fileDialogOffersOnlyTheTableFile();
};

void DialogsTest::messageBoxShowsPlainTextWithItsIcon_data() {
  QTest::addColumn<MessageKind>("kind");
  QTest::addColumn<int>("icon");
  QTest::newRow("outcome") << MessageKind::Information << int(QMessageBox::Information);
  QTest::newRow("warning") << MessageKind::Warning << int(QMessageBox::Warning);
  QTest::newRow("about") << MessageKind::Plain << int(QMessageBox::NoIcon);
}

void DialogsTest::messageBoxShowsPlainTextWithItsIcon() {
  QFETCH(MessageKind, kind);
  QFETCH(int, icon);
  BoxMessageSink sink;
  bool seen = false;
  WhenOpen<QMessageBox>(this, [&](QMessageBox* box) {
    seen = true;
    const auto dismiss = qScopeGuard([box] { box->accept(); });
    QCOMPARE(box->windowTitle(), QStringLiteral("TBL_工具"));
    QCOMPARE(int(box->icon()), icon);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->text(), QStringLiteral("保存失败\n无法写入“<b>a</b>.tbl”：磁盘已满"));
    QCOMPARE(box->standardButtons(), QMessageBox::Ok);
  });
  sink.Show(nullptr, kind, AppTitle(), QStringLiteral("保存失败"),
            QStringLiteral("无法写入“<b>a</b>.tbl”：磁盘已满"));
  QVERIFY(seen);
}

void DialogsTest::fileDialogOffersOnlyTheTableFile() {
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkpath("first"));
  const QString chosen = dir.filePath("first/npcbase.TBL");
  QFile file(chosen);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();

  DialogFileChooser chooser;
  const QString filter = QStringLiteral("TBL格式文件 (NpcBase.tbl)");
  WhenOpen<QFileDialog>(this, [&](QFileDialog* dialog) {
    const auto pick = qScopeGuard([&] {
      dialog->selectFile(chosen);
      static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    });
    QCOMPARE(dialog->windowTitle(), QStringLiteral("选择文件"));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->nameFilters(), QStringList{CaseInsensitiveFilter(filter)});
  });
  QCOMPARE(chooser.ChooseFile(nullptr, QStringLiteral("选择文件"), filter), chosen);

  // The next run starts in the folder of the file chosen last; cancelling returns nothing.
  WhenOpen<QFileDialog>(this, [&](QFileDialog* dialog) {
    const auto cancel = qScopeGuard([dialog] { dialog->reject(); });
    QCOMPARE(dialog->directory().absolutePath(), QFileInfo(chosen).absolutePath());
  });
  QCOMPARE(chooser.ChooseFile(nullptr, QStringLiteral("选择文件"), filter), std::nullopt);
}

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
