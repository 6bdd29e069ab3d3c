// make_screenshots SAMPLES_DIR OUT_DIR: shows the program's windows on the
// sample tables and saves each one as OUT_DIR/<name>.png, for the README.
// Run it on a real (virtual) display with a CJK font, as
// scripts/screenshots.sh does, so the pictures look as users see them.
//
// Each picture is one entry of Shots(): a name and a function that builds
// the window to show. A new window gets its picture by adding an entry.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/UnitMain.h"
#include "editor/EditSession.h"
#include "tablefile/Env.h"
#include "editor/window/RecordEditorWindow.h"
#include "schemas/Catalogue.h"

namespace {

struct Context {
  QDir samples;
  QTemporaryDir scratch;  // the editors work on copies: the samples stay as they are
};

using Builder = std::function<std::unique_ptr<QWidget>(Context&)>;

struct Shot {
  const char* name;
  Builder build;
};

// A table's editor on a copy of its sample, with row `row` selected.
std::unique_ptr<QWidget> EditorOnSample(Context& context, const char* table, int64_t row) {
  const tbl::TableSchema* schema = tbl::FindTable(table);
  if (schema == nullptr) return nullptr;
  const QString name = QString::fromStdString(schema->fileName);
  const QString copy = context.scratch.filePath(name);
  QFile::remove(copy);
  if (!QFile::copy(context.samples.filePath(name), copy)) return nullptr;
  std::unique_ptr<tbl::EditSession> session;
  if (!tbl::EditSession::Open(tbl::Env::Default(), *schema, copy.toStdString(), tbl::Access::ReadWrite, &session).ok()) {
    return nullptr;
  }
  if (!session->Select(row).ok()) return nullptr;
  return std::make_unique<tbl::gui::RecordEditorWindow>(std::move(session));
}

std::vector<Shot> Shots() {
  return {
      {"launcher", [](Context&) { return std::make_unique<tbl::gui::TMainForm>(); }},
      {"editor-npcbase", [](Context& c) { return EditorOnSample(c, "NpcBase", 1); }},
  };
}

// Shows the window, lets it lay out and paint, and saves it.
bool Save(QWidget& window, const QString& path) {
  window.show();
  window.raise();
  for (int i = 0; i < 10; ++i) {
    QApplication::processEvents();
    QTimer timer;
    timer.setSingleShot(true);
    QEventLoop wait;
    QObject::connect(&timer, &QTimer::timeout, &wait, &QEventLoop::quit);
    timer.start(30);
    wait.exec();
  }
  const bool saved = window.grab().save(path, "PNG");
  window.hide();
  return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  tbl::gui::SetUpApplication();
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_screenshots SAMPLES_DIR OUT_DIR\n");
    return 2;
  }
  Context context{QDir(QString::fromLocal8Bit(argv[1])), {}};
  const QDir out(QString::fromLocal8Bit(argv[2]));
  if (!context.scratch.isValid() || !out.exists()) {
    std::fprintf(stderr, "make_screenshots: no scratch folder, or %s does not exist\n", argv[2]);
    return 1;
  }

  int failed = 0;
  for (const Shot& shot : Shots()) {
    const QString path = out.filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png"));
    std::unique_ptr<QWidget> window = shot.build(context);
    if (window == nullptr || !Save(*window, path)) {
      std::fprintf(stderr, "make_screenshots: could not make %s\n", shot.name);
      ++failed;
      continue;
    }
    std::printf("%s\n", qPrintable(QDir::current().relativeFilePath(path)));
  }
  return failed == 0 ? 0 : 1;
}
