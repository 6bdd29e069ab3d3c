// Where the record editor window asks its questions: whether to save a
// modified record before it is left, and whether to add a record whose ID
// is taken. The program asks with real message boxes (BoxQuestionSink);
// tests put scripted answers in its place.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace tbl::gui {

enum class UnsavedAnswer { Save, Discard, Cancel };

class QuestionSink {
 public:
  virtual ~QuestionSink() = default;
  // `text` with the buttons 保存(S) / 不保存(N) / 取消 (Escape: 取消), modally over `parent`.
  virtual UnsavedAnswer AskUnsaved(QWidget* parent, const QString& title, const QString& text) = 0;
  // `text` with 是(Y) / 否(N), 否 being the default (Enter and Escape); true for 是.
  virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
};

class BoxQuestionSink : public QObject, public QuestionSink {
  Q_OBJECT
 public:
  explicit BoxQuestionSink(QObject* parent = nullptr) : QObject(parent) {}
  UnsavedAnswer AskUnsaved(QWidget* parent, const QString& title, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace tbl::gui
