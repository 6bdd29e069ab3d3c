/*
 * Runs the open-file dialog and remembers where files were opened from. On non-Windows systems,
 * CaseInsensitiveFilter rewrites each filter's pattern into bracket classes for Qt's own dialog.
 * ChooseFile picks a start folder from the per-filter setting, then this object's last file, then
 * the recent list, then the documents folder. After the user accepts, it stores the chosen folder
 * under the filter's key and moves the file to the front of a recent list capped at kRecentFiles.
 * Both values live in a user-scope INI QSettings.
 */
#include "app/FileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "tablefile/FileSteps.h"

namespace tbl::gui {

QString CaseInsensitiveFilter(const QString& filter) {
  const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
  const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
  // A filter with no "(...)" pair, or with ")" before "(", is returned unchanged.
  if (open < 0 || close < open) return filter;
  QString pattern;
  QString given = filter.mid(open + 1, close - open - 1);
  // Only a leading "*" stays a wildcard; any later "*" is bracketed below.
  if (given.startsWith(QLatin1Char('*'))) {
    pattern += QLatin1Char('*');  // any name
    given.remove(0, 1);
  }
  for (QChar c : given) {
    // True only for characters that have two cases. For example, "TBL格式文件 (NpcBase.tbl)" becomes
    // "TBL格式文件 ([Nn][Pp][Cc][Bb][Aa][Ss][Ee].[Tt][Bb][Ll])", while the dot and any Chinese
    // characters pass through unchanged.
    if (c.toLower() != c.toUpper()) {
      pattern += QLatin1Char('[') + c.toUpper() + c.toLower() + QLatin1Char(']');
    } else if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') ||
               c == QLatin1Char(']')) {
      pattern += QLatin1Char('[') + c + QLatin1Char(']');  // taken literally
    } else {
      pattern += c;
    }
  }
  // Keeps the description and "(" before the pattern and ")" onwards after it, so only the pattern
  // changes.
  return filter.left(open + 1) + pattern + filter.mid(close);
}

QString SettingsOrganization() { return QStringLiteral("tbledit"); }

namespace {

QSettings UserSettings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, SettingsOrganization(),
                   QStringLiteral("tbledit"));
}

// The settings key of the folder a filter's file was last opened from: its
// first entry's file name, in lower case (names differ by case only on some systems).
QString FolderKey(const QString& filter) {
  // Only the first ";;" entry forms the key. A table button's filter therefore gives
  // "OpenFolders/npcbase.tbl" whichever entry the user picks.
  const QString first = filter.section(QStringLiteral(";;"), 0, 0);
  const qsizetype open = first.lastIndexOf(QLatin1Char('('));
  const qsizetype close = first.lastIndexOf(QLatin1Char(')'));
  const QString name = open >= 0 && close > open ? first.mid(open + 1, close - open - 1) : first;
  return QStringLiteral("OpenFolders/") + name.toLower();
}

}  // namespace

std::optional<QString> DialogFileChooser::ChooseFile(QWidget* parent, const QString& title,
                                                     const QString& filter) {
  QFileDialog dialog(parent, title);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const QStringList entries = filter.split(QStringLiteral(";;"));
#ifdef Q_OS_WIN
  // The system dialog matches file names without regard to case.
  dialog.setNameFilters(entries);
#else
  // Qt's own dialog, whose name filters accept the bracket patterns.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  QStringList anyCase;
  for (const QString& entry : entries) anyCase << CaseInsensitiveFilter(entry);
  dialog.setNameFilters(anyCase);
#endif
  QSettings settings = UserSettings();
  const QString remembered = settings.value(FolderKey(filter)).toString();
  const QStringList recent = settings.value(QStringLiteral("RecentFiles")).toStringList();
  // The folder last used for this table, else for any file, else the documents.
  QString start;
  // A remembered folder that no longer exists is skipped rather than passed to the dialog.
  if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) {
    start = remembered;
  } else if (!lastFile_.isEmpty()) {
    // lastFile_ lives only as long as this chooser object; it is not read from settings.
    start = QString::fromStdString(FolderOfPath(lastFile_.toStdString()));
  } else if (!recent.isEmpty() && QFileInfo(recent.first()).absoluteDir().exists()) {
    start = QFileInfo(recent.first()).absolutePath();
  } else {
    start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(start).exists()) start = QDir::homePath();
  }
  dialog.setDirectory(start);
  QStringList folders;
  // Keeps each folder once, in recent-file order, so the dialog's history lists the most recently
  // used folders first.
  for (const QString& file : recent) {
    const QString folder = QFileInfo(file).absolutePath();
    if (!folders.contains(folder)) folders << folder;
  }
  dialog.setHistory(folders);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  // Guards `chosen.first()`, even though ExistingFile mode normally yields one file.
  if (chosen.isEmpty()) return std::nullopt;
  lastFile_ = chosen.first();

  // Saved under the filter's first entry even when the file came through the any-table entry. A
  // renamed copy's folder is then remembered for the table.
  settings.setValue(FolderKey(filter), QFileInfo(lastFile_).absolutePath());
  QStringList files = recent;
  // Removing the file first keeps the list free of duplicates. For example, reopening the third
  // entry moves it to the front, and any entries beyond kRecentFiles are dropped from the end.
  files.removeAll(lastFile_);
  files.prepend(lastFile_);
  while (files.size() > kRecentFiles) files.removeLast();
  settings.setValue(QStringLiteral("RecentFiles"), files);
  return lastFile_;
}

}  // namespace tbl::gui
