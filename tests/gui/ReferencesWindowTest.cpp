// The editor over a made folder with a rules file: the name beside a
// reference box (and red for one that names no record), completing a
// reference, the jump to the referred record, "在哪里被引用", the enum
// drop-down and the flags list, and a faulty rules file.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "editor/EditSession.h"
#include "editor/window/BoxTips.h"
#include "editor/window/GridModel.h"
#include "editor/window/GridView.h"
#include "editor/window/RecordEditorWindow.h"
#include "editor/window/ReferrersDialog.h"
#include "editor/window/RuleBoxes.h"
#include "exchange/RulesFile.h"
#include "schemas/Catalogue.h"
#include "support/GuiFakes.h"
#include "support/ScratchSettings.h"
#include "support/TableFixture.h"
#include "support/WidgetAccess.h"
#include "words/Reasons.h"

using namespace tbl;
using namespace tbl::gui;
using namespace tbl::gui::test;

namespace {

using Named = std::vector<std::pair<std::string, std::string>>;

// Builds a record's bytes by placing each text in the box whose field label matches its name.
// Fields not named stay empty strings, and a name matching no label is dropped silently, so a
// misspelt label yields an empty field rather than an error.
Bytes Record(const TableSchema& schema, const Named& named) {
  std::vector<std::string> boxes(schema.fields.size());
  for (const auto& [label, text] : named) {
    for (size_t f = 0; f < schema.fields.size(); ++f) {
      if (schema.fields[f].label == label) boxes[f] = text;
    }
  }
  return RecordFromBoxes(schema, boxes);
}

// The rules the tests check against: 技能 refers to SkillBase records, 携带物品 holds a comma-separated
// list of ObjectBase 名称 values, 类型 is an enum of 0 and 1, 二进制标志1 names bits 0 and 3, and 等级 has a
// maximum of 100.
constexpr char kRules[] = R"({"tables": {
  "NpcBase": {"fields": {
    "技能": {"ref": "SkillBase"},
    "携带物品": {"ref": "ObjectBase.名称", "separator": ","},
    "类型": {"enum": {"0": "普通", "1": "精英"}},
    "二进制标志1": {"flags": {"0": "可交易", "3": "绑定"}},
    "等级": {"max": 100}}}}})";

}  // namespace

// QTest runs each private slot in turn, with init before it and cleanup after it, so every test
// starts from freshly written tables and rules.
class ReferencesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void referenceBoxShowsTheNameItStandsFor_data();
  void referenceBoxShowsTheNameItStandsFor();
  void namesFollowTheReferredFile();
  void bigReferredTableIsReadAside();
  void typingAReferenceOffersRecordsByNameOrId();
  void ctrlClickOpensTheReferredRecordReadOnly();
  void menuOpensTheWordUnderTheCursor();
  void whereReferencedListsAndOpensReferrers();
  void enumBoxIsADropDownAndTakesATypedNumber();
  void flagsBoxOpensAListOfCheckBoxes();
  void faultyRulesFileIsNamedAndTheWindowWorks();
  void gridShowsNamesBesideRawValues();
  void gridReadsABigReferredTableAside();

 private:
  // Opens an editor over `table` in the folder, with the folder's rules.
  std::unique_ptr<RecordEditorWindow> Open(const char* table, Access access = Access::ReadWrite);
  void WriteManySkills();
  // The grid of `window`, shown as Ctrl+T shows it.
  static GridView* OpenGrid(RecordEditorWindow* window);
  // The grid's column of the field labelled `label`.
  static int Column(const char* label);
  // The read-only editor windows opened beside `editor`.
  static QList<RecordEditorWindow*> Beside(QWidget* editor);

  // Built once with the test object, not in init, so it spans every test function.
  ScratchSettings settings_;
  // Replaced in init and reset in cleanup, so no test sees another's rewritten tables.
  std::unique_ptr<QTemporaryDir> dir_;
  // Given to every opened window and to UseRulesFile; tests count its shown entries, so init
  // clears it.
  RecordingMessageSink messages_;
  // Handed to each window through SetQuestions.
  ScriptedQuestions questions_;
};

void ReferencesWindowTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  // Clears messages from the previous test, so checks such as "exactly one shown" count only this
  // test's messages.
  messages_ = {};
  auto write = [&](const char* table, const std::vector<Named>& records) {
    std::vector<Bytes> bytes;
    for (const Named& named : records) bytes.push_back(Record(*FindTable(table), named));
    WriteTable(*dir_, std::string(table) + ".tbl", bytes);
  };
  // Two skills, 2001 and 2002, are the only records 技能 can name here.
  write("SkillBase", {{{"技能ID", "2001"}, {"技能名称", "火焰术"}},
                      {{"技能ID", "2002"}, {"技能名称", "冰封术"}}});
  write("ObjectBase", {{{"编号", "1"}, {"名称", "木剑"}}, {{"编号", "2"}, {"名称", "铁盾"}}});
  // Each NpcBase row is built to hit cases: row 0 has valid references, row 1 names the missing
  // skill 9999 with 类型 1, and row 2 names the missing item 金冠, the unlisted 类型 7, 等级 150 above the
  // maximum of 100, and flags "$9".
  write("NpcBase", {{{"编号", "1"}, {"名称", "村长"}, {"技能", "2001"}, {"携带物品", "木剑,铁盾"}},
                    {{"编号", "2"}, {"名称", "野狼"}, {"技能", "9999"}, {"类型", "1"}},
                    {{"编号", "3"},
                     {"名称", "山贼"},
                     {"技能", "2001"},
                     {"携带物品", "金冠"},
                     {"类型", "7"},
                     {"等级", "150"},
                     {"二进制标志1", "$9"}}});
  // sizeof counts the string literal's terminating NUL, so one byte is dropped to keep it out of
  // the rules file.
  tbl::test::WriteFileBytes(dir_->filePath(kRulesFileName).toStdString(),
                            Bytes(kRules, kRules + sizeof kRules - 1));
}

// Destroying the QTemporaryDir removes the folder and everything written into it.
void ReferencesWindowTest::cleanup() { dir_.reset(); }

std::unique_ptr<RecordEditorWindow> ReferencesWindowTest::Open(const char* table, Access access) {
  std::unique_ptr<EditSession> session;
  const std::string path = dir_->filePath(QString::fromUtf8(table) + ".tbl").toStdString();
  Status opened = EditSession::Open(Env::Default(), *FindTable(table), path, access, &session);
  // qFatal aborts the whole run, because no test can go on without its window.
  if (!opened.ok()) qFatal("%s", Describe(opened).c_str());
  auto window = std::make_unique<RecordEditorWindow>(std::move(session), &messages_);
  window->SetQuestions(&questions_);
  // The path passed is empty; the faulty-rules test shows that the rules file written into the
  // folder is then the one read and named.
  UseRulesFile(window.get(), std::string(), &messages_);
  // Shown so that visibility checks on labels, menus and child windows mean something.
  window->show();
  return window;
}

QList<RecordEditorWindow*> ReferencesWindowTest::Beside(QWidget* editor) {
  // Only direct children count, so this finds the read-only windows the editor opens itself and
  // not windows nested deeper.
  return editor->findChildren<RecordEditorWindow*>(Qt::FindDirectChildrenOnly);
}

// Edit28 is the 技能 box and Edit29 the 携带物品 box; the name column is the text expected beside the
// box, and red means the value names no record.
void ReferencesWindowTest::referenceBoxShowsTheNameItStandsFor_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("typed");  // empty: as the record holds it
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("red");
  QTest::newRow("id") << 0 << "Edit28"
                      << ""
                      << "火焰术" << false;
  QTest::newRow("dangling id") << 1 << "Edit28"
                               << ""
                               << "？" << true;
  QTest::newRow("typed id") << 1 << "Edit28"
                            << "2002"
                            << "冰封术" << false;
  // 0 is treated as no reference: no name is shown, the label is hidden and the box is not red.
  QTest::newRow("zero") << 1 << "Edit28"
                        << "0"
                        << "" << false;
  // 木剑 and 铁盾 are ObjectBase records 1 and 2, so a box referring by name shows their 编号 values
  // joined as "1、2".
  QTest::newRow("names in a list") << 0 << "Edit29"
                                   << ""
                                   << "1、2" << false;
  QTest::newRow("dangling name") << 2 << "Edit29"
                                 << ""
                                 << "？" << true;
}

void ReferencesWindowTest::referenceBoxShowsTheNameItStandsFor() {
  QFETCH(int, row);
  QFETCH(QString, box);
  QFETCH(QString, typed);
  QFETCH(QString, name);
  QFETCH(bool, red);
  auto window = Open("NpcBase");
  // Edit1 has no rule, so its background is the plain colour that a red box must differ from.
  const QColor plain = window->findChild<QLineEdit*>("Edit1")->palette().color(QPalette::Base);
  ClickRow(RecordList(window.get()), row);
  if (!typed.isEmpty()) QVERIFY(SetBoxText(window.get(), box, typed));
  auto* edit = window->findChild<QLineEdit*>(box);
  auto* label = window->findChild<QLabel*>(box + "Name");
  QVERIFY(label != nullptr);
  // The name may be in the label's tooltip rather than its text, so the tooltip is compared when
  // it is set and the text otherwise.
  QCOMPARE(label->toolTip().isEmpty() ? label->text() : label->toolTip(), name);
  QCOMPARE(label->isVisible(), !name.isEmpty());
  QCOMPARE(edit->palette().color(QPalette::Base) != plain, red);
  QCOMPARE(edit->toolTip().contains("中没有这条记录"), red);
  // The name is at the box's end and the text stops before it.
  if (!name.isEmpty()) {
    // The label lies inside the box, and the box's right text margin is at least as wide as the
    // label, so typed text never runs under the name.
    QCOMPARE(label->geometry().right() < edit->width(), true);
    QVERIFY(edit->textMargins().right() >= label->width());
  }
}

void ReferencesWindowTest::namesFollowTheReferredFile() {
  auto window = Open("NpcBase");
  ClickRow(RecordList(window.get()), 1);  // 技能 9999: no such skill
  auto* label = window->findChild<QLabel*>("Edit28Name");
  QCOMPARE(label->toolTip(), QStringLiteral("？"));
  // Another program adds the skill; the record shown next names it.
  std::vector<Bytes> skills;
  for (const Named& named : std::vector<Named>{{{"技能ID", "2001"}, {"技能名称", "火焰术"}},
                                               {{"技能ID", "9999"}, {"技能名称", "新技能"}}}) {
    skills.push_back(Record(*FindTable("SkillBase"), named));
  }
  WriteTable(*dir_, "SkillBase.tbl", skills);
  // Moving away and back shows record 1 again, and that is when its name is looked up once more
  // against the rewritten SkillBase.
  ClickRow(RecordList(window.get()), 0);
  ClickRow(RecordList(window.get()), 1);
  QCOMPARE(label->toolTip(), QStringLiteral("新技能"));
  QVERIFY(!window->findChild<QLineEdit*>("Edit28")->toolTip().contains("中没有这条记录"));
}

// SkillBase rewritten by another program with 3001 records, 2001 among
// them, now named 新火焰术.
void ReferencesWindowTest::WriteManySkills() {
  std::vector<Bytes> skills;
  // Skills 3000 to 5999 come first and 2001 last, so finding 2001 means reading the whole table.
  for (int i = 0; i < 3000; ++i) {
    skills.push_back(Record(*FindTable("SkillBase"),
                            {{"技能ID", std::to_string(3000 + i)}, {"技能名称", "技能"}}));
  }
  skills.push_back(Record(*FindTable("SkillBase"), {{"技能ID", "2001"}, {"技能名称", "新火焰术"}}));
  WriteTable(*dir_, "SkillBase.tbl", skills);
}

void ReferencesWindowTest::bigReferredTableIsReadAside() {
  auto window = Open("NpcBase");
  // With a threshold of 0, any referred table is read on a thread of its own.
  window->ruleBoxes()->SetReadAsideFrom(0);  // every table counts as big
  // Another program changes SkillBase: it is read again, aside this time.
  WriteManySkills();
  // Row 2 refers to skill 2001, which the rewritten table now calls 新火焰术.
  ClickRow(RecordList(window.get()), 2);
  auto* label = window->findChild<QLabel*>("Edit28Name");
  auto* edit = window->findChild<QLineEdit*>("Edit28");
  // Until the answer is in, the box says so and is not red.
  QVERIFY(window->ruleBoxes()->readingAside());
  QVERIFY(label->toolTip().startsWith(QStringLiteral("读取 SkillBase…")));
  QVERIFY(!edit->toolTip().contains("中没有这条记录"));
  // QTRY_COMPARE keeps running the event loop until the answer arrives or its timeout passes.
  QTRY_COMPARE(label->toolTip(), QStringLiteral("新火焰术"));
  QVERIFY(!window->ruleBoxes()->readingAside());
}

void ReferencesWindowTest::typingAReferenceOffersRecordsByNameOrId() {
  auto window = Open("NpcBase");
  ClickRow(RecordList(window.get()), 1);
  // What each typed text offers, and what choosing the first puts in the box.
  struct Case {
    const char* box;
    const char* before;  // the box's text before typing
    const char* typed;
    QStringList offered;
    const char* chosen;
  };
  // "冰" matches by name and "200" matches both ids, listed in id order. In the list box only the
  // text after the last comma is completed, and since 携带物品 refers by 名称, choosing puts the name
  // "铁盾" in the box, not the id 2.
  for (const Case& c : std::vector<Case>{
           {"Edit28", "", "冰", {"2002 冰封术"}, "2002"},
           {"Edit28", "", "200", {"2001 火焰术", "2002 冰封术"}, "2001"},
           {"Edit28", "", "无", {}, ""},
           {"Edit29", "木剑,", "铁", {"2 铁盾"}, "木剑,铁盾"},
       }) {
    auto* edit = window->findChild<QLineEdit*>(c.box);
    auto* completer = edit->findChild<QCompleter*>(QString::fromLatin1(c.box) + "Completer");
    QVERIFY(completer != nullptr);
    edit->setText(QString::fromUtf8(c.before));
    // The cursor is placed at the end so the committed text is appended after the earlier text.
    edit->setCursorPosition(edit->text().size());
    // Typed as an input method types Chinese.
    QInputMethodEvent typing;
    typing.setCommitString(QString::fromUtf8(c.typed));
    // A commit string inserts finished text as an input method would, which is how Chinese reaches
    // the box.
    QApplication::sendEvent(edit, &typing);
    QStringList offered;
    QAbstractItemModel* model = completer->completionModel();
    for (int row = 0; row < model->rowCount(); ++row)
      offered << model->index(row, 0).data().toString();
    QCOMPARE(offered, c.offered);
    // With nothing offered there is nothing to choose, so the box keeps whatever was typed.
    if (offered.isEmpty()) continue;
    // Emitting activated stands for the user choosing the first offered entry.
    emit completer->activated(model->index(0, 0));
    QCOMPARE(edit->text(), QString::fromUtf8(c.chosen));
    // The popup is hidden so the next case does not start with it still open.
    completer->popup()->hide();
  }
}

void ReferencesWindowTest::ctrlClickOpensTheReferredRecordReadOnly() {
  auto window = Open("NpcBase");
  ClickRow(RecordList(window.get()), 0);
  QVERIFY(SetBoxText(window.get(), "Edit28", QStringLiteral("2002")));
  auto* edit = window->findChild<QLineEdit*>("Edit28");
  // Ctrl+click four pixels from the left edge lands on the text itself.
  QTest::mouseClick(edit, Qt::LeftButton, Qt::ControlModifier, QPoint(4, edit->height() / 2));
  const QList<RecordEditorWindow*> opened = Beside(window.get());
  QCOMPARE(opened.size(), 1);
  RecordEditorWindow* skills = opened.first();
  QVERIFY(skills->isVisible());
  QVERIFY(skills->session().readOnly());
  QCOMPARE(skills->session().schema().name, std::string("SkillBase"));
  // Row 1 of SkillBase is 2002, the value just typed, and Edit2 of that window holds its name.
  QCOMPARE(skills->session().selectedRow(), std::optional<int64_t>(1));
  QCOMPARE(BoxText(skills, "Edit2"), QStringLiteral("冰封术"));
  // The editor's typing is untouched, and a dangling value opens nothing but says why.
  QCOMPARE(BoxText(window.get(), "Edit28"), QStringLiteral("2002"));
  QVERIFY(SetBoxText(window.get(), "Edit28", QStringLiteral("9999")));
  QTest::mouseClick(edit, Qt::LeftButton, Qt::ControlModifier, QPoint(4, edit->height() / 2));
  // Still one window: the click on the dangling 9999 opened nothing new and only showed one
  // message.
  QCOMPARE(Beside(window.get()).size(), 1);
  QCOMPARE(messages_.shown.size(), size_t(1));
  QVERIFY(messages_.shown.back().detail.contains("SkillBase 中没有这条记录"));
}

void ReferencesWindowTest::menuOpensTheWordUnderTheCursor() {
  auto window = Open("NpcBase");
  ClickRow(RecordList(window.get()), 0);  // 携带物品 "木剑,铁盾"
  auto* edit = window->findChild<QLineEdit*>("Edit29");
  // The text is "木剑,铁盾", so the end of the text lies in its second item.
  edit->setCursorPosition(edit->text().size());  // in 铁盾
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(4, 4),
                              edit->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(edit, &menuEvent);
  QMenu* menu = nullptr;
  // The context menu is a top-level widget of its own, found by being the visible QMenu.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* m = qobject_cast<QMenu*>(top); m != nullptr && m->isVisible()) menu = m;
  }
  QVERIFY(menu != nullptr);
  auto* open = menu->findChild<QAction*>("OpenReferenceAction");
  QVERIFY(open != nullptr);
  QCOMPARE(open->text(), QStringLiteral("打开引用"));
  open->trigger();
  menu->close();
  const QList<RecordEditorWindow*> opened = Beside(window.get());
  QCOMPARE(opened.size(), 1);
  QCOMPARE(opened.first()->session().schema().name, std::string("ObjectBase"));
  // Row 1 of ObjectBase is 铁盾, the item under the cursor, not 木剑.
  QCOMPARE(opened.first()->session().selectedRow(), std::optional<int64_t>(1));
}

void ReferencesWindowTest::whereReferencedListsAndOpensReferrers() {
  auto window = Open("SkillBase");
  ClickRow(RecordList(window.get()), 0);  // 2001 火焰术
  auto* action = RecordList(window.get())->findChild<QAction*>("ReferrersAction");
  QVERIFY(action != nullptr);
  QCOMPARE(action->text(), QStringLiteral("在哪里被引用"));
  action->trigger();
  auto* dialog = window->findChild<ReferrersDialog*>("ReferrersDialog");
  QVERIFY(dialog != nullptr);
  QVERIFY(dialog->isVisible());
  // The search may finish before this check; the spy waits only while it is still running, since a
  // signal already sent would never reach it.
  if (dialog->searching()) {
    QSignalSpy finished(dialog, &ReferrersDialog::Finished);
    QVERIFY(finished.wait(10000));
  }
  auto* list = dialog->findChild<QTreeWidget*>("ReferrersList");
  // Rows 0 and 2 of NpcBase refer to 2001; row 1 refers to 9999 and so is not listed. Columns 0,
  // 2, 3 and 4 hold the table, 编号, 名称 and field.
  QCOMPARE(list->topLevelItemCount(), 2);
  for (int i = 0; i < 2; ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    QCOMPARE(item->text(0), QStringLiteral("NpcBase"));
    QCOMPARE(item->text(4), QStringLiteral("技能"));
  }
  QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("村长"));
  QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("3"));
  QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("山贼"));
  QCOMPARE(dialog->findChild<QLabel*>("ReferrersSaid")->text(),
           QStringLiteral("2 条记录引用它；双击打开"));
  // itemActivated is the signal a double-click sends.
  emit list->itemActivated(list->topLevelItem(1), 0);
  const QList<RecordEditorWindow*> opened = Beside(window.get());
  QCOMPARE(opened.size(), 1);
  QCOMPARE(opened.first()->session().schema().name, std::string("NpcBase"));
  QVERIFY(opened.first()->session().readOnly());
  // The second referrer, 山贼, is row 2 of NpcBase.
  QCOMPARE(opened.first()->session().selectedRow(), std::optional<int64_t>(2));

  // A record nothing refers to says so.
  dialog->close();
  ClickRow(RecordList(window.get()), 1);
  action->trigger();
  // Closing does not have to delete the first dialog, so the visible one is searched for among all
  // children.
  QTRY_VERIFY(!window->findChildren<ReferrersDialog*>().isEmpty());
  ReferrersDialog* second = nullptr;
  for (ReferrersDialog* d : window->findChildren<ReferrersDialog*>()) {
    if (d->isVisible()) second = d;
  }
  QVERIFY(second != nullptr);
  // Row 1 of SkillBase is 2002, which no NpcBase record names.
  QTRY_COMPARE(second->findChild<QLabel*>("ReferrersSaid")->text(),
               QStringLiteral("没有记录引用它"));
}

void ReferencesWindowTest::enumBoxIsADropDownAndTakesATypedNumber() {
  auto window = Open("NpcBase");
  ClickRow(RecordList(window.get()), 1);  // 类型 1
  auto* edit = window->findChild<QLineEdit*>("Edit3");
  auto* name = window->findChild<QLabel*>("Edit3Name");
  QCOMPARE(BoxText(window.get(), "Edit3"), QStringLiteral("1"));
  QCOMPARE(name->text(), QStringLiteral("精英"));
  // The drop-down lists the names, the one held checked; choosing one puts
  // its number in the box. Alt+Down opens it as the button does.
  QApplication::setActiveWindow(window.get());
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
  auto* menu = edit->findChild<QMenu*>("Edit3ChoiceList");
  QVERIFY(menu != nullptr);
  const QList<QAction*> choices = menu->actions();
  QCOMPARE(choices.size(), 2);
  QCOMPARE(choices[0]->text(), QStringLiteral("0 普通"));
  // The record holds 1, so only "1 精英" is checked.
  QVERIFY(!choices[0]->isChecked() && choices[1]->isChecked());
  choices[0]->trigger();
  menu->close();
  QCOMPARE(BoxText(window.get(), "Edit3"), QStringLiteral("0"));
  // The session's box at index 2 changes with the edit box, not only the text shown.
  QCOMPARE(window->session().boxes()[2], std::string("0"));
  QCOMPARE(name->text(), QStringLiteral("普通"));
  QVERIFY(window->findChild<QAction*>("Edit3Choices") != nullptr);
  // A typed number works; one the enum does not name is red, and saved as typed.
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("5"));
  QCOMPARE(BoxText(window.get(), "Edit3"), QStringLiteral("5"));
  QVERIFY(edit->toolTip().contains(QStringLiteral("不是规则列出的值（0 普通、1 精英）")));
  QCOMPARE(edit->palette().color(QPalette::Base), BoxTint(BoxCheck::Verdict::Refused));
  // After clicking spSkinXFormButton3, 5 stays in both the box and the session, showing that an
  // unlisted number is kept rather than replaced with a listed one.
  QVERIFY(ClickButton(window.get(), "spSkinXFormButton3"));
  QCOMPARE(BoxText(window.get(), "Edit3"), QStringLiteral("5"));
  QCOMPARE(window->session().boxes()[2], std::string("5"));
}

void ReferencesWindowTest::flagsBoxOpensAListOfCheckBoxes() {
  auto window = Open("NpcBase");
  ClickRow(RecordList(window.get()), 0);
  // "$9" is 9, so bits 0 and 3 (1 + 8) are set, and both are named by the rules.
  QVERIFY(SetBoxText(window.get(), "Edit40", QStringLiteral("$9")));  // bits 0 and 3
  auto* name = window->findChild<QLabel*>("Edit40Name");
  QCOMPARE(name->toolTip(), QStringLiteral("可交易、绑定"));
  auto* open = window->findChild<QAction*>("Edit40Flags");
  QVERIFY(open != nullptr);
  open->trigger();
  auto* list = window->findChild<QFrame*>("Edit40FlagsList");
  QVERIFY(list != nullptr);
  const QList<QCheckBox*> checks = list->findChildren<QCheckBox*>();
  // Only the two bits named by the rules get check boxes.
  QCOMPARE(checks.size(), 2);
  QCOMPARE(checks[0]->text(), QStringLiteral("0 可交易"));
  QVERIFY(checks[0]->isChecked() && checks[1]->isChecked());
  checks[1]->setChecked(false);
  // Clearing bit 3 takes 8 from 9, leaving 1, which is written without the "$".
  QCOMPARE(BoxText(window.get(), "Edit40"), QStringLiteral("1"));
  QCOMPARE(name->text(), QStringLiteral("可交易"));
  list->close();
  // A bit the flags do not name is red.
  QVERIFY(SetBoxText(window.get(), "Edit40", QStringLiteral("3")));
  QVERIFY(window->findChild<QLineEdit*>("Edit40")->toolTip().contains("有规则没有命名的位"));
}

void ReferencesWindowTest::faultyRulesFileIsNamedAndTheWindowWorks() {
  // "Skills" names no table, so this rules file fails its check when it is read.
  const QByteArray faulty = R"({"tables": {"NpcBase": {"fields": {"技能": {"ref": "Skills"}}}}})";
  tbl::test::WriteFileBytes(dir_->filePath(kRulesFileName).toStdString(),
                            Bytes(faulty.begin(), faulty.end()));
  auto window = Open("NpcBase");
  // One message names the file's path and the JSON path of the faulty entry.
  QCOMPARE(messages_.shown.size(), size_t(1));
  QCOMPARE(messages_.shown.back().text,
           QStringLiteral("规则文件“%1”：/tables/NpcBase/fields/技能/ref：没有表“Skills”")
               .arg(dir_->filePath(kRulesFileName)));
  // The whole rules file is dropped, not just the bad entry: the window has no rule boxes and no
  // name labels.
  QVERIFY(window->ruleBoxes() == nullptr);
  QVERIFY(window->findChild<QLabel*>("Edit28Name") == nullptr);
  // The box still shows the raw value, so editing goes on without rules.
  QCOMPARE(BoxText(window.get(), "Edit28"), QStringLiteral("2001"));
}

GridView* ReferencesWindowTest::OpenGrid(RecordEditorWindow* window) {
  // Triggers the same action as Ctrl+T and returns the grid it shows.
  window->findChild<QAction*>(QStringLiteral("GridAction"))->trigger();
  return window->findChild<GridView*>(QStringLiteral("GridView"));
}

int ReferencesWindowTest::Column(const char* label) {
  const TableSchema& npc = *FindTable("NpcBase");
  // A field's index in NpcBase is also its grid column; an unknown label aborts the run through
  // qFatal.
  for (size_t f = 0; f < npc.fields.size(); ++f) {
    if (npc.fields[f].label == label) return static_cast<int>(f);
  }
  qFatal("no field %s", label);
  return -1;
}

// The grid shows what a reference, an enum or flags stands for after the
// value, tinted as the box is when the value breaks its rule; what is
// edited, copied and filtered is the value alone.
void ReferencesWindowTest::gridShowsNamesBesideRawValues() {
  auto window = Open("NpcBase");
  GridView* grid = OpenGrid(window.get());
  QVERIFY(grid != nullptr && grid->isVisible());
  GridModel* model = grid->model();
  const QColor refused = BoxTint(BoxCheck::Verdict::Refused);
  struct Case {
    int row;
    const char* field;
    const char* shown;
    const char* value;
    const char* tip;  // what the tooltip holds, if it says why
  };
  for (const Case& c : std::vector<Case>{
           {0, "技能", "2001 火焰术", "2001", nullptr},
           {1, "技能", "9999 ？", "9999", "“9999”：SkillBase 中没有这条记录"},
           {2, "技能", "2001 火焰术", "2001", nullptr},
           {0, "携带物品", "木剑,铁盾 1、2", "木剑,铁盾", nullptr},
           {2, "携带物品", "金冠 ？", "金冠", "“金冠”：ObjectBase.名称 中没有这条记录"},
           {1, "类型", "1 精英", "1", nullptr},
           {2, "类型", "7", "7", "不是规则列出的值（0 普通、1 精英）"},
           {2, "二进制标志1", "9 可交易、绑定", "9", nullptr},
           {2, "等级", "150", "150", "不在规则的范围 ..100 内"},  // a range only tints
           {0, "名称", "村长", "村长", nullptr},                  // no rule: the value alone
       }) {
    // The display role gives the value followed by its name, and the edit role gives the raw value
    // alone.
    const QModelIndex cell = model->index(c.row, Column(c.field));
    const QString where = QStringLiteral("%1 row %2").arg(QString::fromUtf8(c.field)).arg(c.row);
    QVERIFY2(cell.data().toString() == QString::fromUtf8(c.shown),
             qPrintable(where + ": " + cell.data().toString()));
    QCOMPARE(cell.data(Qt::EditRole).toString(), QString::fromUtf8(c.value));
    const bool broken = c.tip != nullptr;
    // A cell is tinted with the refused colour exactly when its case expects a reason in the
    // tooltip.
    QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>() == refused, broken);
    if (broken) {
      const QString tip = cell.data(Qt::ToolTipRole).toString();
      // The tooltip must give the reason and not just begin with the "？" placeholder.
      QVERIFY2(tip.contains(QString::fromUtf8(c.tip)) && !tip.startsWith(QStringLiteral("？")),
               qPrintable(where + ": " + tip));
    }
  }

  // The cell editor takes the value; what is typed is written as it is,
  // and the cell then names the new record.
  QTableView* table = grid->table();
  // Row 1 holds the dangling 9999, which is the value the editor must start with.
  const QModelIndex skill = model->index(1, Column("技能"));
  table->setCurrentIndex(skill);
  table->edit(skill);
  QLineEdit* editor = nullptr;
  // Only the visible GridCellEditor belongs to the edit just started.
  for (QLineEdit* edit : table->findChildren<QLineEdit*>(QStringLiteral("GridCellEditor"))) {
    if (edit->isVisible()) editor = edit;
  }
  QVERIFY(editor != nullptr);
  QCOMPARE(editor->text(), QStringLiteral("9999"));
  editor->setText(QStringLiteral("2002"));
  QTest::keyClick(editor, Qt::Key_Return);
  // Return commits the edit, and the cell then shows 2002 named 冰封术.
  QTRY_COMPARE(model->index(1, Column("技能")).data().toString(), QStringLiteral("2002 冰封术"));
  // A valid reference leaves no background at all, not a plain colour.
  QVERIFY(!model->index(1, Column("技能")).data(Qt::BackgroundRole).isValid());
  QCOMPARE(window->session().boxes()[static_cast<size_t>(Column("技能"))], std::string("2002"));

  // Copying gives the values, and a filter compares them.
  table->selectionModel()->select(model->index(0, Column("技能")),
                                  QItemSelectionModel::ClearAndSelect);
  grid->CopySelection();
  // The copy holds the field's label and then the raw value, without the name.
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("技能\n2001\n"));
  // After the edit, only row 1 holds 2002, so a filter comparing raw values keeps just that
  // record.
  grid->SetFilterText(Column("技能"), QStringLiteral("=2002"));
  // Filtering may run in the background, so the test waits until the model is no longer busy.
  QTRY_VERIFY(!model->busy() && model->rowCount() == 1);
  QCOMPARE(model->RecordOfRow(0), 1);
}

// Names from a big referred table come when it has been read on a thread
// of its own; meanwhile the cells say so.
void ReferencesWindowTest::gridReadsABigReferredTableAside() {
  auto window = Open("NpcBase");
  window->ruleBoxes()->SetReadAsideFrom(0);  // every table counts as big
  WriteManySkills();
  // Runs the events left over from opening the window, so they are not counted in the reads taken
  // next.
  QCoreApplication::processEvents();  // what the form asked this turn is forgotten
  // The reads made so far are recorded, so the check at the end counts only reads started by the
  // grid.
  const int64_t reads = window->ruleBoxes()->references().reads();
  GridView* grid = OpenGrid(window.get());
  const QModelIndex cell = grid->model()->index(0, Column("技能"));
  // Until the thread answers, the cell shows the value with "读取 SkillBase…" after it and is not
  // tinted.
  QCOMPARE(cell.data().toString(), QStringLiteral("2001 读取 SkillBase…"));
  QVERIFY(!cell.data(Qt::BackgroundRole).isValid());
  QTRY_COMPARE(grid->model()->index(0, Column("技能")).data().toString(),
               QStringLiteral("2001 新火焰术"));
  // Read once, however often the cells were painted meanwhile.
  QCOMPARE(window->ruleBoxes()->references().reads(), reads + 1);
}

// QTEST_MAIN creates the application and runs every test slot of the class.
QTEST_MAIN(ReferencesWindowTest)
#include "ReferencesWindowTest.moc"
