/*
 * Sets up and tears down one editor window per test. WriteFixtureTable must come first, because
 * OpenWindow opens path_ and CloseAll removes the folder that holds it.
 */
#include "support/EditorWindowFixture.h"

#include <QSettings>
#include <QTest>

#include "editor/EditSession.h"
#include "support/WidgetAccess.h"
#include "words/Reasons.h"

namespace tbl::gui::test {

void EditorWindowFixture::WriteFixtureTable(const std::vector<Bytes>& records) {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  path_ = WriteTable(*dir_, "Fixture.tbl", records);
  // The window keeps its size in the user's settings: here, the scratch folder's.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_->path());
  messages_.shown.clear();
  questions_ = ScriptedQuestions();
}

void EditorWindowFixture::CloseAll() {
  // The window, which owns the session, is released before the folder is removed.
  window_.reset();
  list_ = nullptr;
  dir_.reset();
}

void EditorWindowFixture::OpenWindow(Access access, Env* env) {
  std::unique_ptr<EditSession> session;
  Status opened = EditSession::Open(env, FixtureSchema(), path_, access, &session);
  // A failing QVERIFY2 returns only from OpenWindow, and the test then goes on with whatever
  // window_ held before.
  QVERIFY2(opened.ok(), Describe(opened).c_str());
  window_ = std::make_unique<RecordEditorWindow>(std::move(session), &messages_);
  window_->SetQuestions(&questions_);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  list_ = RecordList(window_.get());
  QVERIFY(list_ != nullptr);
}

}  // namespace tbl::gui::test
