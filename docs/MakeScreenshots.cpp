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
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/UnitMain.h"
#include "editor/EditSession.h"
#include "editor/RecordBoxes.h"
#include "editor/window/CompareWindow.h"
#include "editor/window/RecordEditorWindow.h"
#include "exchange/TableDiff.h"
#include "schemas/Catalogue.h"
#include "tablefile/Env.h"
#include "tablefile/TableFile.h"
#include "tablefile/TableWriter.h"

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
  if (!tbl::EditSession::Open(tbl::Env::Default(), *schema, copy.toStdString(),
                              tbl::Access::ReadWrite, &session)
           .ok()) {
    return nullptr;
  }
  if (!session->Select(row).ok()) return nullptr;
  return std::make_unique<tbl::gui::RecordEditorWindow>(std::move(session));
}

// The comparison window: NpcBase's sample against a copy of it in which
// one record was renamed and levelled up, one deleted and one added.
std::unique_ptr<QWidget> CompareOnSample(Context& context) {
  const tbl::TableSchema* schema = tbl::FindTable("NpcBase");
  if (schema == nullptr) return nullptr;
  const QString name = QString::fromStdString(schema->fileName);
  QDir scratch(context.scratch.path());
  if (!scratch.mkpath(QStringLiteral("old")) || !scratch.mkpath(QStringLiteral("new"))) {
    return nullptr;
  }
  const QString oldPath = scratch.filePath(QStringLiteral("old/") + name);
  const QString newPath = scratch.filePath(QStringLiteral("new/") + name);
  QFile::remove(oldPath);
  if (!QFile::copy(context.samples.filePath(name), oldPath)) return nullptr;

  std::unique_ptr<tbl::TableFile> table;
  std::vector<std::vector<uint8_t>> records;
  int64_t count = 0;
  if (!tbl::TableFile::Open(tbl::Env::Default(), oldPath.toStdString(), schema->recordSize,
                            tbl::Access::ReadOnly, &table)
           .ok() ||
      !table
           ->ListRecords(
               [&](int64_t, const uint8_t* r) { records.emplace_back(r, r + schema->recordSize); },
               &count)
           .ok() ||
      records.size() < 2) {
    return nullptr;
  }
  table.reset();
  auto field = [&](const char* label) {
    for (size_t f = 0; f < schema->fields.size(); ++f) {
      if (schema->fields[f].label == label) return f;
    }
    return size_t{0};
  };
  bool ok = tbl::StoreBoxText(*schema, field("名称"), "灰狼", records[1].data()).ok() &&
            tbl::StoreBoxText(*schema, field("等级"), "12", records[1].data()).ok();
  records.erase(records.begin());
  std::vector<std::string> boxes(schema->fields.size());
  boxes[field("编号")] = "1001";
  boxes[field("名称")] = "野狼";
  boxes[field("等级")] = "10";
  records.emplace_back(schema->recordSize);
  ok = ok && tbl::BoxesToRecord(*schema, boxes, records.back().data()).ok() &&
       tbl::ReplaceTableFile(tbl::Env::Default(), newPath.toStdString(), schema->recordSize,
                             static_cast<int64_t>(records.size()),
                             [&](int64_t i, uint8_t* r) {
                               std::copy(records[static_cast<size_t>(i)].begin(),
                                         records[static_cast<size_t>(i)].end(), r);
                               return tbl::Status::Ok();
                             })
           .ok();
  if (!ok) return nullptr;
  // Relative names, as typed in the scratch folder: the picture shows no
  // path of the machine that drew it.
  if (!QDir::setCurrent(scratch.path())) return nullptr;
  return std::make_unique<tbl::gui::CompareWindow>(*schema, QStringLiteral("old/") + name,
                                                   QStringLiteral("new/") + name);
}

std::vector<Shot> Shots() {
  return {
      {"launcher", [](Context&) { return std::make_unique<tbl::gui::TMainForm>(); }},
      {"editor-npcbase", [](Context& c) { return EditorOnSample(c, "NpcBase", 1); }},
      {"compare-npcbase", CompareOnSample},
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
  // Absolute, since a shot may change the current folder.
  const QDir start = QDir::current();
  Context context{QDir(start.absoluteFilePath(QString::fromLocal8Bit(argv[1]))), {}};
  const QDir out(start.absoluteFilePath(QString::fromLocal8Bit(argv[2])));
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
    std::printf("%s\n", qPrintable(start.relativeFilePath(path)));
  }
  return failed == 0 ? 0 : 1;
}
