// Stand-ins for the dialogs: a message sink that records what would have
// been shown, and a file chooser that answers as the test says.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/FileChooser.h"
#include "editor/window/MessageSink.h"
#include "editor/window/Questions.h"

namespace tbl::gui::test {

struct ShownMessage {
  MessageKind kind;
  QString title;
  QString text;
  QString detail;
};

class RecordingMessageSink : public MessageSink {
 public:
  void Show(QWidget*, MessageKind kind, const QString& title, const QString& text,
            const QString& detail) override {
    shown.push_back({kind, title, text, detail});
  }
  bool AskYesNo(QWidget*, const QString& title, const QString& question,
                const QString& detail) override {
    asked.push_back({MessageKind::Warning, title, question, detail});
    return answerYes;
  }
  std::vector<ShownMessage> shown;
  std::vector<ShownMessage> asked;  // the yes/no questions (kind unused)
  bool answerYes = false;           // the answer to every question
};

class ScriptedFileChooser : public FileChooser {
 public:
  std::optional<QString> ChooseFile(QWidget*, const QString& title,
                                    const QString& filter) override {
    ++calls;
    lastTitle = title;
    lastFilter = filter;
    return answer;
  }
  std::optional<QString> answer;  // nullopt: the user cancels
  int calls = 0;
  QString lastTitle;
  QString lastFilter;
};

// Answers the editor's questions as the test says and records them.
class ScriptedQuestions : public QuestionSink {
 public:
  UnsavedAnswer AskUnsaved(QWidget*, const QString&, const QString& text) override {
    asked.push_back(text);
    if (whileAsking) whileAsking();
    return unsaved;
  }
  bool AskYesNo(QWidget*, const QString&, const QString& text) override {
    asked.push_back(text);
    return yes;
  }
  UnsavedAnswer unsaved = UnsavedAnswer::Cancel;
  bool yes = false;
  std::function<void()> whileAsking;  // runs while the question is open
  std::vector<QString> asked;
};

}  // namespace tbl::gui::test
