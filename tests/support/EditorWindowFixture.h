// An editor window over a table file of the test's own in a scratch folder,
// with stand-ins for the dialogs. A window test derives from it after
// QObject, writes its table in init(), lets it go in cleanup() and opens
// the window in each test.
#pragma once

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "editor/window/RecordEditorWindow.h"
#include "editor/window/RecordListView.h"
#include "support/GuiFakes.h"
#include "support/TableFixture.h"
#include "tablefile/Env.h"

namespace tbl::gui::test {

class EditorWindowFixture {
 protected:
  // Writes `records` as Fixture.tbl (of FixtureSchema()) in a new scratch
  // folder and forgets what the stand-ins were told before.
  void WriteFixtureTable(const std::vector<Bytes>& records);
  // Closes the window and removes the scratch folder.
  void CloseAll();

  // Shows an editor window over the table (through `env` if given); the
  // window asks its questions of questions_.
  void OpenWindow(Env* env = Env::Default()) { OpenWindow(Access::ReadWrite, env); }
  void OpenWindow(Access access, Env* env = Env::Default());

  std::unique_ptr<QTemporaryDir> dir_;
  std::string path_;
  RecordingMessageSink messages_;
  ScriptedQuestions questions_;
  std::unique_ptr<RecordEditorWindow> window_;
  RecordListView* list_ = nullptr;
};

}  // namespace tbl::gui::test
