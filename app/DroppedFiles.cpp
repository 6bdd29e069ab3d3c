/*
 * Helpers for dropping files on the launcher. They pick the first local ".tbl" path among the
 * dragged URLs, match its bare file name to a catalogue table through FindTable, and list every
 * catalogue file name for the message shown when no table matches.
 */
#include "app/DroppedFiles.h"

#include <QFileInfo>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include "schemas/Catalogue.h"

namespace tbl::gui {

std::optional<QString> DroppedTableFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    // Remote URLs are skipped. Only the first matching path counts, and any later ".tbl" files in
    // the same drop are ignored.
    if (path.endsWith(QStringLiteral(".tbl"), Qt::CaseInsensitive)) return path;
  }
  return std::nullopt;
}

const TableSchema* TableOfDroppedFile(const QString& path) {
  return FindTable(QFileInfo(path).fileName().toStdString());
}

QString KnownFileNames() {
  QStringList names;
  for (const TableSchema* schema : Catalogue()) names << QString::fromStdString(schema->fileName);
  return QStringLiteral("能打开的表文件：") + names.join(QStringLiteral("、"));
}

}  // namespace tbl::gui
