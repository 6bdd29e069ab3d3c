#include "editor/window/MessageSink.h"

#include <QMessageBox>

namespace tbl::gui {

QString AppTitle() { return QStringLiteral("TBL_工具"); }

namespace {

QMessageBox::Icon IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information:
      return QMessageBox::Information;
    case MessageKind::Warning:
      return QMessageBox::Warning;
    case MessageKind::Plain:
      break;
  }
  return QMessageBox::NoIcon;
}

// A label breaks lines at "\n"; texts may carry Windows line breaks.
QString ForLabel(QString text) {
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

void BoxMessageSink::Show(QWidget* parent, MessageKind kind, const QString& title,
                          const QString& text, const QString& detail) {
  // One plain-text label: a reason naming a file must show as it is, never as markup.
  QString shown = ForLabel(text);
  if (!detail.isEmpty()) shown += QLatin1Char('\n') + ForLabel(detail);
  QMessageBox box(IconOf(kind), title, shown, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool BoxMessageSink::AskYesNo(QWidget* parent, const QString& title, const QString& question,
                              const QString& detail) {
  QString shown = ForLabel(question);
  if (!detail.isEmpty()) shown += QLatin1Char('\n') + ForLabel(detail);
  QMessageBox box(QMessageBox::Question, title, shown, QMessageBox::Yes | QMessageBox::No, parent);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace tbl::gui
