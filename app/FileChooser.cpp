#include "app/FileChooser.h"

#include <QCoreApplication>
#include <QFileDialog>

#include "tablefile/FileSteps.h"

namespace tbl::gui {

QString CaseInsensitiveFilter(const QString& filter) {
  const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
  const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
  if (open < 0 || close < open) return filter;
  QString pattern;
  for (QChar c : filter.mid(open + 1, close - open - 1)) {
    if (c.toLower() != c.toUpper()) {
      pattern += QLatin1Char('[') + c.toUpper() + c.toLower() + QLatin1Char(']');
    } else if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') ||
               c == QLatin1Char(']')) {
      pattern += QLatin1Char('[') + c + QLatin1Char(']');  // taken literally
    } else {
      pattern += c;
    }
  }
  return filter.left(open + 1) + pattern + filter.mid(close);
}

std::optional<QString> DialogFileChooser::ChooseFile(QWidget* parent, const QString& title,
                                                     const QString& filter) {
  QFileDialog dialog(parent, title);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
#ifdef Q_OS_WIN
  // The system dialog matches file names without regard to case.
  dialog.setNameFilter(filter);
#else
  // Qt's own dialog, whose name filters accept the bracket patterns.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilter(CaseInsensitiveFilter(filter));
#endif
  dialog.setDirectory(lastFile_.isEmpty()
                          ? QCoreApplication::applicationDirPath()
                          : QString::fromStdString(FolderOfPath(lastFile_.toStdString())));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  lastFile_ = chosen.first();
  return lastFile_;
}

}  // namespace tbl::gui
