// The program's real dialogs, driven while they are open: the message box
// shows text and reason as plain text with the right icon, asks yes or no,
// and the file dialog offers the table's file (then any table file),
// starts where that table's file was chosen last, across runs, and offers
// the folders of recent files. Settings go to a folder of the test's own.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/FileChooser.h"
#include "app/UnitMain.h"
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
  void initTestCase();
  void messageBoxShowsPlainTextWithItsIcon_data();
  void messageBoxShowsPlainTextWithItsIcon();
  void fileDialogOffersOnlyTheTableFile();
  void questionAnswersYesOrNo_data();
  void questionAnswersYesOrNo();
  void fileDialogRemembersEachTablesFolder();
  void fileDialogStartsInTheDocumentsFirst();
  void qtTextsAreChinese();

 private:
  QTemporaryDir settings_;
};

void DialogsTest::initTestCase() {
  // Never the user's settings.
  QVERIFY(settings_.isValid());
  for (auto format : {QSettings::IniFormat, QSettings::NativeFormat}) {
    QSettings::setPath(format, QSettings::UserScope, settings_.path());
  }
}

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
    QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    // Wide enough for its whole caption, however short the text.
    QFont caption = box->font();
    caption.setBold(true);
    QVERIFY(box->sizeHint().width() >
            QFontMetrics(caption).horizontalAdvance(box->windowTitle()) + 100);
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
  const QString filter = QStringLiteral("TBL格式文件 (NpcBase.tbl);;所有表文件 (*.tbl)");
  WhenOpen<QFileDialog>(this, [&](QFileDialog* dialog) {
    const auto pick = qScopeGuard([&] {
      dialog->selectFile(chosen);
      static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    });
    QCOMPARE(dialog->windowTitle(), QStringLiteral("选择文件"));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
#ifdef Q_OS_WIN
    // The system's dialog matches names without regard to case by itself.
    QCOMPARE(dialog->nameFilters(), filter.split(QStringLiteral(";;")));
#else
    QCOMPARE(dialog->nameFilters(),
             (QStringList{CaseInsensitiveFilter(QStringLiteral("TBL格式文件 (NpcBase.tbl)")),
                          QStringLiteral("所有表文件 (*.[Tt][Bb][Ll])")}));
#endif
  });
  QCOMPARE(chooser.ChooseFile(nullptr, QStringLiteral("选择文件"), filter), chosen);

  // The next run starts in the folder of the file chosen last; cancelling returns nothing.
  WhenOpen<QFileDialog>(this, [&](QFileDialog* dialog) {
    const auto cancel = qScopeGuard([dialog] { dialog->reject(); });
    QCOMPARE(dialog->directory().absolutePath(), QFileInfo(chosen).absolutePath());
  });
  QCOMPARE(chooser.ChooseFile(nullptr, QStringLiteral("选择文件"), filter), std::nullopt);
}

void DialogsTest::questionAnswersYesOrNo_data() {
  QTest::addColumn<int>("button");
  QTest::addColumn<bool>("yes");
  QTest::newRow("yes") << int(QMessageBox::Yes) << true;
  QTest::newRow("no") << int(QMessageBox::No) << false;
}

void DialogsTest::questionAnswersYesOrNo() {
  QFETCH(int, button);
  QFETCH(bool, yes);
  BoxMessageSink sink;
  WhenOpen<QMessageBox>(this, [&](QMessageBox* box) {
    const auto answer =
        qScopeGuard([&] { box->button(QMessageBox::StandardButton(button))->click(); });
    QCOMPARE(box->icon(), QMessageBox::Question);
    QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box->text(), QStringLiteral("以只读方式打开吗？\n原因"));
    // Each answer has its key.
    QCOMPARE(box->button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
  });
  QCOMPARE(sink.AskYesNo(nullptr, AppTitle(), QStringLiteral("以只读方式打开吗？"),
                         QStringLiteral("原因")),
           yes);
}

void DialogsTest::fileDialogRemembersEachTablesFolder() {
  QTemporaryDir dir;
  for (const char* folder : {"npc", "pet", "copies"}) QVERIFY(QDir(dir.path()).mkpath(folder));
  const QString npc = dir.filePath("npc/NpcBase.tbl");
  const QString pet = dir.filePath("pet/PetBase.tbl");
  const QString renamed = dir.filePath("copies/NpcBase_备份.tbl");
  for (const QString& path : {npc, pet, renamed}) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  const QString npcFilter = QStringLiteral("TBL格式文件 (NpcBase.tbl);;所有表文件 (*.tbl)");
  const QString petFilter = QStringLiteral("TBL格式文件 (PetBase.tbl);;所有表文件 (*.tbl)");
  auto choose = [&](const QString& filter, const QString& file) {
    DialogFileChooser chooser;  // a new one each time, as after a new start
    QString startedIn;
    QStringList history;
    WhenOpen<QFileDialog>(this, [&](QFileDialog* dialog) {
      startedIn = dialog->directory().absolutePath();
      history = dialog->history();
      if (file.isEmpty()) {
        dialog->reject();
        return;
      }
      if (file == renamed) dialog->selectNameFilter(dialog->nameFilters().at(1));
      dialog->selectFile(file);
      static_cast<QDialog*>(dialog)->accept();
    });
    const std::optional<QString> chosen =
        chooser.ChooseFile(nullptr, QStringLiteral("选择文件"), filter);
    if (!file.isEmpty()) {
      if (chosen != file) QTest::qFail("the file chosen was not returned", __FILE__, __LINE__);
    }
    return std::make_pair(startedIn, history);
  };
  choose(npcFilter, npc);
  choose(petFilter, pet);
  QCOMPARE(choose(npcFilter, QString()).first, QFileInfo(npc).absolutePath());
  const auto [petFolder, history] = choose(petFilter, QString());
  QCOMPARE(petFolder, QFileInfo(pet).absolutePath());
  // Most recent first (older runs of this test program may follow).
  QCOMPARE(history.mid(0, 2),
           (QStringList{QFileInfo(pet).absolutePath(), QFileInfo(npc).absolutePath()}));
  // A renamed copy through the second entry; the table then starts there.
  choose(npcFilter, renamed);
  QCOMPARE(choose(npcFilter, QString()).first, QFileInfo(renamed).absolutePath());
}

void DialogsTest::fileDialogStartsInTheDocumentsFirst() {
  QTemporaryDir fresh;  // no folder remembered yet
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, fresh.path());
  const auto restore = qScopeGuard(
      [&] { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_.path()); });
  DialogFileChooser chooser;
  QString startedIn;
  WhenOpen<QFileDialog>(this, [&](QFileDialog* dialog) {
    startedIn = dialog->directory().absolutePath();
    dialog->reject();
  });
  QCOMPARE(chooser.ChooseFile(nullptr, QStringLiteral("打开 NpcBase.tbl"),
                              QStringLiteral("TBL格式文件 (NpcBase.tbl)")),
           std::nullopt);
  const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  QCOMPARE(startedIn, documents.exists() ? documents.absolutePath() : QDir::homePath());
}

// Qt's own texts (the file dialog, standard buttons) come in Chinese where
// Qt's translations are installed.
void DialogsTest::qtTextsAreChinese() {
  const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!QFileInfo::exists(translations + QStringLiteral("/qtbase_zh_CN.qm"))) {
    QSKIP("Qt's Chinese translations are not installed");
  }
  SetUpApplication();
  QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
  QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("打开"));
}

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
