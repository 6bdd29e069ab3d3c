// Where the windows send their message boxes. The program shows real boxes
// (BoxMessageSink); tests put a recorder in its place.
#pragma once

#include <QObject>
#include <QString>

#include "tablefile/Status.h"

class QMessageBox;
class QWidget;

namespace tbl::gui {

// The caption of every message box: the application's title.
QString AppTitle();

// Makes `box` wide enough to show its whole caption.
void FitTitle(QMessageBox* box);

enum class MessageKind {
  Information,  // outcome of add, save, delete: information icon, OK
  Warning,      // something could not be done: warning icon, OK
  Plain,        // no icon, OK (the About box)
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows `text` with `detail` (may be empty) as a second line, modally over
  // `parent`, and returns when the user has dismissed it.
  virtual void Show(QWidget* parent, MessageKind kind, const QString& title, const QString& text,
                    const QString& detail) = 0;
  // Asks `question` (with `detail` as a second line) with the buttons Yes
  // and No, modally over `parent`; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& question,
                        const QString& detail) = 0;
};

// Why `status` failed, in the catalogue's words (words/Reasons.h): the
// one way the windows word a failure.
QString FailureText(const Status& status);

// A failure as a warning box: `text` says what could not be done ("无法打开
// “…”"), the next line why `status` failed, and `more` (if any) after it.
void ShowFailure(MessageSink* sink, QWidget* parent, const QString& text, const Status& status,
                 const QString& more = {});

// The program's message boxes (QMessageBox with one OK button). A QObject so
// that a window can own it as a named component.
class BoxMessageSink : public QObject, public MessageSink {
  Q_OBJECT
 public:
  explicit BoxMessageSink(QObject* parent = nullptr) : QObject(parent) {}
  void Show(QWidget* parent, MessageKind kind, const QString& title, const QString& text,
            const QString& detail) override;
  bool AskYesNo(QWidget* parent, const QString& title, const QString& question,
                const QString& detail) override;
};

}  // namespace tbl::gui
