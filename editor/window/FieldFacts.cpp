/*
 * Builds each field's tooltip from its offset, width and kind, and attaches it to the field's box
 * and label, which it finds by object name under the window. Also copies one record to the
 * clipboard as tab-separated lines, read through the session.
 */
#include "editor/window/FieldFacts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>
#include <vector>

#include "editor/RecordCopy.h"
#include "schemas/FieldKinds.h"

namespace tbl::gui {

QString FieldToolTip(const FieldSpec& field) {
  QString tip = QStringLiteral("偏移 %1，%2 字节，%3")
                    .arg(field.offset)
                    .arg(field.width)
                    .arg(QString::fromLatin1(KindName(field.kind)));
  // The text's terminating zero takes one of its bytes.
  if (field.kind == FieldKind::Text) tip += QStringLiteral("，最多 %1 字节").arg(field.width - 1);
  return tip;
}

void SetFieldToolTips(const TableSchema& schema, QWidget* window) {
  for (const FieldSpec& field : schema.fields) {
    const QString tip = FieldToolTip(field);
    // The box and the label get the same tip; an empty name, or a name with no matching child
    // widget, is skipped.
    for (const std::string& name : {field.control, field.labelControl}) {
      if (name.empty()) continue;
      if (auto* widget = window->findChild<QWidget*>(QString::fromStdString(name))) {
        widget->setToolTip(tip);
      }
    }
  }
}

Status CopyRecordToClipboard(const EditSession& session, int64_t record) {
  // The buffer is exactly one record long, matching the count of 1 passed to ReadRecords. A failed
  // read returns its status and leaves the clipboard as it was.
  std::vector<uint8_t> bytes(session.schema().recordSize);
  if (Status read = session.ReadRecords(record, 1, bytes.data()); !read.ok()) return read;
  QGuiApplication::clipboard()->setText(
      QString::fromStdString(RecordAsTabLines(session.schema(), bytes.data())));
  return Status::Ok();
}

}  // namespace tbl::gui
