/*
 * Sets up the application's Qt translations and builds the launcher, TMainForm. The launcher is a
 * fixed grid with one button per catalogue table plus an about button. A table button asks the
 * chooser for a file; a dropped ".tbl" file is matched by name, with the work queued until the
 * drop has ended. Both paths end in OpenFile, which opens through OpenForEditing and runs a modal
 * RecordEditorWindow while the launcher is hidden. CompareWithOtherFile, shared with the
 * command-line path, asks for a second file, checks it with CheckVersions and shows a non-modal
 * CompareWindow owned by the editor.
 */
#include "app/UnitMain.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTranslator>
#include <memory>

#include "app/DroppedFiles.h"
#include "app/OpenForEditing.h"
#include "editor/EditSession.h"
#include "editor/window/CompareWindow.h"
#include "editor/window/RecordEditorWindow.h"
#include "editor/window/RuleBoxes.h"
#include "editor/window/WindowFont.h"
#include "exchange/TableDiff.h"
#include "schemas/Catalogue.h"
#include "tablefile/FileSteps.h"

namespace tbl::gui {

namespace {

// The grid has 7 rows and 4 columns, so 28 slots. The last slot's right edge is 10 + 3*160 + 145 =
// 635, under 650. The last row's bottom is 14 + 6*56 + 48 = 398, under 413.
constexpr int kClientWidth = 650;
constexpr int kClientHeight = 413;
constexpr int kButtonWidth = 145;
constexpr int kButtonHeight = 48;
constexpr int kGridLeft = 10;
constexpr int kGridTop = 14;
constexpr int kColumnPitch = 160;
constexpr int kRowPitch = 56;
constexpr int kRows = 7;
// FitCaption stops shrinking at this size, even if the caption still does not fit.
constexpr int kSmallestCaptionPixels = 10;

// The longest file names are wider than a button in some fonts: such a
// caption gets a slightly smaller font rather than being cut off.
void FitCaption(QPushButton* button) {
  const QStyle* style = button->style();
  // The room for text is the button width minus the margin and the frame on both sides.
  const int room = button->width() - 2 * style->pixelMetric(QStyle::PM_ButtonMargin) -
                   2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
  QFont font = button->font();
  const int original = font.pixelSize();
  while (font.pixelSize() > kSmallestCaptionPixels &&
         QFontMetrics(font).horizontalAdvance(QString(button->text()).remove(QLatin1Char('&'))) >
             room) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  // The font is set only when it changed, so an unshrunk button keeps inheriting the window's
  // font.
  if (font.pixelSize() != original) button->setFont(font);
}

// `caption` with its keyboard letter: the first Latin letter (Alt+N; Alt
// pressed again steps through the tables that start alike), else `letter`
// after it.
QString WithKeyboardLetter(const QString& caption, QChar letter) {
  // An ASCII letter first gives, for example, "&NpcBase". Otherwise the marker is appended, as in
  // "关 于 我 们(&A)".
  if (!caption.isEmpty() && caption[0].isLetter() && caption[0].unicode() < 0x80) {
    return QLatin1Char('&') + caption;
  }
  return caption + QStringLiteral("(&") + letter + QLatin1Char(')');
}

QPushButton* GridButton(QWidget* parent, int number, const QString& caption, QChar letter = {}) {
  // Buttons fill each column before moving right. Number 27 has index 26, which gives column 26/7
  // = 3 and row 26%7 = 5, so it sits at x = 490, y = 294.
  const int index = number - 1;  // buttons run down the columns
  auto* button = new QPushButton(WithKeyboardLetter(caption, letter), parent);
  // The object names run Button1, Button2, and so on, in catalogue order; the about button is
  // Button27.
  button->setObjectName(QStringLiteral("Button%1").arg(number));
  button->setGeometry(kGridLeft + (index / kRows) * kColumnPitch,
                      kGridTop + (index % kRows) * kRowPitch, kButtonWidth, kButtonHeight);
  FitCaption(button);
  return button;
}

// Shows the main window again however the editor's run ends.
class ShowWhenDone {
 public:
  explicit ShowWhenDone(QWidget* window) : window_(window) {}
  // Runs in the destructor, so the launcher is shown again even if the editor's run leaves by an
  // exception.
  ~ShowWhenDone() { window_->show(); }
  ShowWhenDone(const ShowWhenDone&) = delete;
  ShowWhenDone& operator=(const ShowWhenDone&) = delete;

 private:
  QWidget* window_;
};

}  // namespace

void SetUpApplication() {
  QGuiApplication::setApplicationName(QStringLiteral("tbledit"));
  // Qt's translations: the system's (Debian's qt6-translations-l10n), or a
  // "translations" folder beside the program (the Windows build).
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  // The system folder is tried first. The loop stops at the first folder whose Qt translation
  // loads.
  for (const QString& folder :
       {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
    // Parented to the application instance so that an installed translator stays alive. One that
    // fails to load is deleted at once.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
      QCoreApplication::installTranslator(translator);
      break;
    }
    delete translator;
  }
}

QString AboutText() {
  // The contact line also names the version, the one of the build.
  return QStringLiteral("CorvaneTBL文件编辑工具") + QStringLiteral("\r\n") +
         QStringLiteral("版本 %1　使用中如有问题，请联系游戏数据维护组")
             .arg(QStringLiteral(TBLEDIT_VERSION));
}

TMainForm::TMainForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("TBL工具 - 游戏数据表编辑器"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setFont(SongFont(13));
  // As large as the grid at least; made larger, the grid stays in the middle.
  setMinimumSize(kClientWidth, kClientHeight);
  resize(kClientWidth, kClientHeight);

  // The chooser and the message sink are children of this window and are deleted with it.
  auto* dialog = new DialogFileChooser(this);
  dialog->setObjectName(QStringLiteral("OpenDialog1"));
  chooser_ = dialog;
  auto* message = new BoxMessageSink(this);
  message->setObjectName(QStringLiteral("Message1"));
  messages_ = message;

  // The grid keeps its fixed size; resizeEvent only moves it.
  grid_ = new QWidget(this);
  grid_->setObjectName(QStringLiteral("ButtonGrid"));
  grid_->setGeometry(0, 0, kClientWidth, kClientHeight);
  int number = 1;
  for (const TableSchema* schema : Catalogue()) {
    QPushButton* button = GridButton(grid_, number++, QString::fromStdString(schema->fileName));
    // Captures the catalogue's schema pointer, so every click opens that table.
    connect(button, &QPushButton::clicked, this, [this, schema] { OpenTable(*schema); });
  }
  QPushButton* about = GridButton(grid_, 27, QStringLiteral("关 于 我 们"), QLatin1Char('A'));
  connect(about, &QPushButton::clicked, this, &TMainForm::ShowAbout);

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  setAcceptDrops(true);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The minimum size equals the grid's size, so both offsets are zero or more.
  grid_->move((width() - grid_->width()) / 2, (height() - grid_->height()) / 2);
}

void TMainForm::OpenTable(const TableSchema& schema) {
  const QString fileName = QString::fromStdString(schema.fileName);
  const std::optional<QString> path =
      chooser_->ChooseFile(this, QStringLiteral("打开 %1").arg(fileName),
                           QStringLiteral("TBL格式文件 (%1);;%2").arg(fileName, kAnyTableFilter));
  if (!path) return;
  OpenFile(schema, *path);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  // Drags without a ".tbl" file are not accepted, so no drop follows.
  if (DroppedTableFile(event->mimeData())) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  const std::optional<QString> path = DroppedTableFile(event->mimeData());
  if (!path) return;
  event->acceptProposedAction();
  // The drag's source waits for the drop to end: the editor runs afterwards.
  QMetaObject::invokeMethod(
      this, [this, file = *path] { OpenDroppedFile(file); }, Qt::QueuedConnection);
}

void TMainForm::OpenDroppedFile(const QString& path) {
  const TableSchema* schema = TableOfDroppedFile(path);
  if (schema == nullptr) {
    messages_->Show(this, MessageKind::Warning, AppTitle(),
                    QStringLiteral("“%1”不是已知的表文件名").arg(QFileInfo(path).fileName()),
                    KnownFileNames());
    return;
  }
  OpenFile(*schema, path);
}

void TMainForm::OpenFile(const TableSchema& schema, const QString& path) {
  std::unique_ptr<EditSession> session =
      OpenForEditing(tbl::Env::Default(), schema, path.toStdString(), false, messages_, this);
  if (session == nullptr) return;

  ShowWhenDone showAgain(this);  // declared before the editor: runs after it is destroyed
  auto editor = std::make_unique<RecordEditorWindow>(std::move(session), messages_);
  RecordEditorWindow* window = editor.get();
  // The rules path is empty here, as it is for a command line without --rules.
  UseRulesFile(window, std::string(), messages_);
  connect(window, &RecordEditorWindow::CompareRequested, window,
          [this, &schema, oldPath = path, window] {
            tbl::gui::CompareWithOtherFile(chooser_, messages_, schema, oldPath, window);
          });
  // The launcher stays hidden while the modal editor runs. showAgain shows it again once `editor`
  // has been destroyed.
  hide();
  editor->exec();
}

void CompareWithOtherFile(FileChooser* chooser, MessageSink* messages, const TableSchema& schema,
                          const QString& oldPath, QWidget* editor) {
  const std::optional<QString> newPath = chooser->ChooseFile(
      editor, QStringLiteral("选择要比较的文件"),
      QStringLiteral("TBL格式文件 (%1)").arg(QString::fromStdString(schema.fileName)));
  if (!newPath) return;
  // Checked before any window is made. A refusal is shown over the editor, and the compare is
  // abandoned.
  Status fits =
      CheckVersions(tbl::Env::Default(), schema, oldPath.toStdString(), newPath->toStdString());
  if (!fits.ok()) {
    ShowFailure(messages, editor,
                QStringLiteral("无法比较“%1”")
                    .arg(QString::fromStdString(FileNameOf(newPath->toStdString()))),
                fits);
    return;
  }
  // Parented to the editor and deleted on close. It is shown without exec, so the editor stays
  // usable beside it.
  auto* window = new CompareWindow(schema, oldPath, *newPath, editor);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
}

void TMainForm::CompareWithOtherFile(const TableSchema& schema, const QString& oldPath,
                                     QWidget* editor) {
  // Forwards the launcher's own chooser and message sink to the free function.
  tbl::gui::CompareWithOtherFile(chooser_, messages_, schema, oldPath, editor);
}

void TMainForm::ShowAbout() {
  messages_->Show(this, MessageKind::Plain, AppTitle(), AboutText(), QString());
}

}  // namespace tbl::gui
