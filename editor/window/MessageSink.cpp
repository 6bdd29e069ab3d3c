#include "editor/window/MessageSink.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include "words/Reasons.h"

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

QString FailureText(const Status& status) { return QString::fromStdString(Describe(status)); }

void ShowFailure(MessageSink* sink, QWidget* parent, const QString& text, const Status& status,
                 const QString& more) {
  QString detail = FailureText(status);
  if (!more.isEmpty()) detail += QLatin1Char('\n') + more;
  sink->Show(parent, MessageKind::Warning, AppTitle(), text, detail);
}

void FitTitle(QMessageBox* box) {
  // A message box is as wide as its text; a short text would cut the
  // caption to "…". The caption's width, with room for the frame's buttons,
  // is the least the box takes.
  auto* grid = qobject_cast<QGridLayout*>(box->layout());
  if (grid == nullptr) return;
  QFont caption = box->font();
  caption.setBold(true);
  const int least = QFontMetrics(caption).horizontalAdvance(box->windowTitle()) * 3 / 2 + 160;
  grid->addItem(new QSpacerItem(least, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

void BoxMessageSink::Show(QWidget* parent, MessageKind kind, const QString& title,
                          const QString& text, const QString& detail) {
  // One plain-text label: a reason naming a file must show as it is, never as markup.
  QString shown = ForLabel(text);
  if (!detail.isEmpty()) shown += QLatin1Char('\n') + ForLabel(detail);
  QMessageBox box(IconOf(kind), title, shown, QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("MessageBox"));
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  FitTitle(&box);
  box.exec();
}

bool BoxMessageSink::AskYesNo(QWidget* parent, const QString& title, const QString& question,
                              const QString& detail) {
  QString shown = ForLabel(question);
  if (!detail.isEmpty()) shown += QLatin1Char('\n') + ForLabel(detail);
  QMessageBox box(QMessageBox::Question, title, shown, QMessageBox::Yes | QMessageBox::No, parent);
  box.setObjectName(QStringLiteral("YesNoMessage"));
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
  box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
  box.setDefaultButton(QMessageBox::Yes);
  FitTitle(&box);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace tbl::gui
