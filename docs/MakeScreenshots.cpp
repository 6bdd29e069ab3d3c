// make_screenshots SAMPLES_DIR OUT_DIR: shows the program's windows on the
// sample tables and saves each one as OUT_DIR/<name>.png, for the README.
// Run it on a real (virtual) display with a CJK font, as
// scripts/screenshots.sh does, so the pictures look as users see them.
//
// Each picture is one entry of Shots(): a name, a function that builds the
// window to show and, when the picture shows the window in use, a function
// that works it once it is on the screen (opens the find bar and types, types
// into a box). A new window gets its picture by adding an entry. Xvfb draws
// no title bars, so every picture gets a caption line with the window's
// title painted above it; a tooltip, a window of its own, is painted in at
// its place.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QRadioButton>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/UnitMain.h"
#include "editor/EditSession.h"
#include "editor/RecordBoxes.h"
#include "editor/window/CompareWindow.h"
#include "editor/window/MergeWindow.h"
#include "editor/window/RecordEditorWindow.h"
#include "editor/window/RuleBoxes.h"
#include "exchange/TableDiff.h"
#include "schemas/Catalogue.h"
#include "tablefile/Env.h"
#include "tablefile/TableFile.h"
#include "tablefile/TableWriter.h"

namespace {

// The folder the editors work in, on copies (the samples stay as they are).
// Its name is fixed, so that the status lines in the pictures show the same
// path wherever they are drawn.
class Scratch {
 public:
  Scratch() : path_(QDir::tempPath() + QStringLiteral("/tbl-tour")) {
    QDir(path_).removeRecursively();
    valid_ = QDir().mkpath(path_);
  }
  ~Scratch() { QDir(path_).removeRecursively(); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  bool isValid() const { return valid_; }
  QString path() const { return path_; }
  QString filePath(const QString& name) const { return QDir(path_).filePath(name); }

 private:
  QString path_;
  bool valid_ = false;
};

struct Context {
  QDir samples;
  Scratch scratch;
};

using Builder = std::function<std::unique_ptr<QWidget>(Context&)>;
// Works the shown window; false when it could not.
using Stage = std::function<bool(QWidget&)>;

struct Shot {
  const char* name;
  Builder build;
  Stage stage = nullptr;
};

// Lets the window lay out, paint and run its timers for a while.
void Settle(int rounds = 10) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents();
    QTimer timer;
    timer.setSingleShot(true);
    QEventLoop wait;
    QObject::connect(&timer, &QTimer::timeout, &wait, &QEventLoop::quit);
    timer.start(30);
    wait.exec();
  }
}

size_t FieldIndex(const tbl::TableSchema& schema, const char* label) {
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    if (schema.fields[f].label == label) return f;
  }
  return 0;
}

// Every record of the table file at `path`, in order.
bool ReadRecords(const tbl::TableSchema& schema, const QString& path,
                 std::vector<std::vector<uint8_t>>* records) {
  std::unique_ptr<tbl::TableFile> table;
  int64_t count = 0;
  return tbl::TableFile::Open(tbl::Env::Default(), path.toStdString(), schema.recordSize,
                              tbl::Access::ReadOnly, &table)
             .ok() &&
         table
             ->ListRecords(
                 [&](int64_t, const uint8_t* r) {
                   records->emplace_back(r, r + schema.recordSize);
                 },
                 &count)
             .ok();
}

bool WriteRecords(const tbl::TableSchema& schema, const QString& path,
                  const std::vector<std::vector<uint8_t>>& records) {
  return tbl::ReplaceTableFile(tbl::Env::Default(), path.toStdString(), schema.recordSize,
                               static_cast<int64_t>(records.size()),
                               [&](int64_t i, uint8_t* r) {
                                 std::copy(records[static_cast<size_t>(i)].begin(),
                                           records[static_cast<size_t>(i)].end(), r);
                                 return tbl::Status::Ok();
                               })
      .ok();
}

// Opens `path` in its table's editor with row `row` selected.
std::unique_ptr<QWidget> EditorOn(const tbl::TableSchema& schema, const QString& path,
                                  int64_t row) {
  std::unique_ptr<tbl::EditSession> session;
  if (!tbl::EditSession::Open(tbl::Env::Default(), schema, path.toStdString(),
                              tbl::Access::ReadWrite, &session)
           .ok()) {
    return nullptr;
  }
  if (!session->Select(row).ok()) return nullptr;
  return std::make_unique<tbl::gui::RecordEditorWindow>(std::move(session));
}

// A table's editor on a copy of its sample, with row `row` selected.
std::unique_ptr<QWidget> EditorOnSample(Context& context, const char* table, int64_t row) {
  const tbl::TableSchema* schema = tbl::FindTable(table);
  if (schema == nullptr) return nullptr;
  const QString name = QString::fromStdString(schema->fileName);
  const QString copy = context.scratch.filePath(name);
  QFile::remove(copy);
  if (!QFile::copy(context.samples.filePath(name), copy)) return nullptr;
  return EditorOn(*schema, copy, row);
}

// The comparison window: NpcBase's sample against a copy of it in which
// one record was renamed and levelled up, one deleted and one added.
std::unique_ptr<QWidget> CompareOnSample(Context& context) {
  const tbl::TableSchema* schema = tbl::FindTable("NpcBase");
  if (schema == nullptr) return nullptr;
  const QString name = QString::fromStdString(schema->fileName);
  QDir scratch(context.scratch.path());
  if (!scratch.mkpath(QStringLiteral("old")) || !scratch.mkpath(QStringLiteral("new"))) {
    return nullptr;
  }
  const QString oldPath = scratch.filePath(QStringLiteral("old/") + name);
  const QString newPath = scratch.filePath(QStringLiteral("new/") + name);
  QFile::remove(oldPath);
  if (!QFile::copy(context.samples.filePath(name), oldPath)) return nullptr;

  std::vector<std::vector<uint8_t>> records;
  if (!ReadRecords(*schema, oldPath, &records) || records.size() < 2) return nullptr;
  auto field = [&](const char* label) { return FieldIndex(*schema, label); };
  bool ok = tbl::StoreBoxText(*schema, field("名称"), "灰狼", records[1].data()).ok() &&
            tbl::StoreBoxText(*schema, field("等级"), "12", records[1].data()).ok();
  records.erase(records.begin());
  std::vector<std::string> boxes(schema->fields.size());
  boxes[field("编号")] = "1001";
  boxes[field("名称")] = "野狼";
  boxes[field("等级")] = "10";
  records.emplace_back(schema->recordSize);
  ok = ok && tbl::BoxesToRecord(*schema, boxes, records.back().data()).ok() &&
       WriteRecords(*schema, newPath, records);
  if (!ok) return nullptr;
  // Relative names, as typed in the scratch folder: the picture shows no
  // path of the machine that drew it.
  if (!QDir::setCurrent(scratch.path())) return nullptr;
  return std::make_unique<tbl::gui::CompareWindow>(*schema, QStringLiteral("old/") + name,
                                                   QStringLiteral("new/") + name);
}

// The merge window: two people's copies of NpcBase's sample. One levelled
// 野狼 up to 12 and renamed 村长, the other levelled 野狼 up to 15,
// deleted 村长 and added an NPC; the first conflict chosen by a typed value.
std::unique_ptr<QWidget> MergeOnSample(Context& context) {
  const tbl::TableSchema* schema = tbl::FindTable("NpcBase");
  if (schema == nullptr) return nullptr;
  const QString name = QString::fromStdString(schema->fileName);
  QDir scratch(context.scratch.path());
  for (const char* sub : {"base", "ours", "theirs"}) {
    if (!scratch.mkpath(QString::fromLatin1(sub))) return nullptr;
  }
  std::vector<std::vector<uint8_t>> base;
  if (!ReadRecords(*schema, context.samples.filePath(name), &base) || base.size() < 3) {
    return nullptr;
  }
  auto field = [&](const char* label) { return FieldIndex(*schema, label); };
  std::vector<std::vector<uint8_t>> ours = base;
  std::vector<std::vector<uint8_t>> theirs = base;
  bool ok = tbl::StoreBoxText(*schema, field("等级"), "12", ours[1].data()).ok() &&
            tbl::StoreBoxText(*schema, field("名称"), "老村长", ours[0].data()).ok() &&
            tbl::StoreBoxText(*schema, field("等级"), "15", theirs[1].data()).ok() &&
            tbl::StoreBoxText(*schema, field("生命值"), "900", theirs[2].data()).ok();
  theirs.erase(theirs.begin());
  std::vector<std::string> boxes(schema->fields.size());
  boxes[field("编号")] = "4";
  boxes[field("名称")] = "山猪";
  boxes[field("等级")] = "7";
  theirs.emplace_back(schema->recordSize);
  ok = ok && tbl::BoxesToRecord(*schema, boxes, theirs.back().data()).ok() &&
       WriteRecords(*schema, scratch.filePath(QStringLiteral("base/") + name), base) &&
       WriteRecords(*schema, scratch.filePath(QStringLiteral("ours/") + name), ours) &&
       WriteRecords(*schema, scratch.filePath(QStringLiteral("theirs/") + name), theirs);
  if (!ok || !QDir::setCurrent(scratch.path())) return nullptr;
  return std::make_unique<tbl::gui::MergeWindow>(
      *schema, QStringLiteral("base/") + name, QStringLiteral("ours/") + name,
      QStringLiteral("theirs/") + name, QStringLiteral("ours/") + name);
}

// Chooses THEIRS for the first conflict (村长, deleted there), then shows
// the second (野狼's level) with a value typed for it.
bool ChooseInMerge(QWidget& window) {
  auto* list = window.findChild<QTreeWidget*>(QStringLiteral("ConflictList"));
  auto* theirs = window.findChild<QRadioButton*>(QStringLiteral("TakeTheirs"));
  auto* typed = window.findChild<QLineEdit*>(QStringLiteral("TypedValue"));
  if (list == nullptr || theirs == nullptr || typed == nullptr || list->topLevelItemCount() < 2) {
    return false;
  }
  list->setCurrentItem(list->topLevelItem(0));
  theirs->click();
  list->setCurrentItem(list->topLevelItem(1));
  typed->setFocus();
  typed->selectAll();
  typed->insert(QStringLiteral("14"));  // as typed: the choice follows
  Settle();
  return true;
}

// NpcBase's sample grown to a few dozen NPCs, a handful of them wolves, in a
// folder of its own: enough records for the find bar to narrow.
std::unique_ptr<QWidget> EditorOnManyNpcs(Context& context) {
  const tbl::TableSchema* schema = tbl::FindTable("NpcBase");
  if (schema == nullptr) return nullptr;
  const QString name = QString::fromStdString(schema->fileName);
  QDir scratch(context.scratch.path());
  if (!scratch.mkpath(QStringLiteral("many"))) return nullptr;
  const QString path = scratch.filePath(QStringLiteral("many/") + name);
  std::vector<std::vector<uint8_t>> records;
  if (!ReadRecords(*schema, context.samples.filePath(name), &records)) return nullptr;
  static const char* const kNames[] = {
      "灰狼",   "山猪",   "黑熊", "毒蛇", "白狼", "狼王",     "山贼喽啰", "强盗", "蝙蝠", "树精",
      "石像鬼", "骷髅兵", "僵尸", "雪狼", "火狐", "巨蟒",     "猛虎",     "猴王", "铁匠", "药师",
      "商人",   "守卫",   "土狼", "狼妖", "狐妖", "狼人首领", "山贼军师", "水鬼", "蛇妖", "黑风怪",
  };
  std::vector<std::string> boxes(schema->fields.size());
  int level = 3;
  for (const char* npc : kNames) {
    boxes[FieldIndex(*schema, "编号")] = std::to_string(records.size() + 1);
    boxes[FieldIndex(*schema, "名称")] = npc;
    boxes[FieldIndex(*schema, "类型")] = "1";
    boxes[FieldIndex(*schema, "等级")] = std::to_string(level);
    boxes[FieldIndex(*schema, "生命值")] = std::to_string(level * 40);
    boxes[FieldIndex(*schema, "经验值")] = std::to_string(level * 6);
    level += 2;
    records.emplace_back(schema->recordSize);
    if (!tbl::BoxesToRecord(*schema, boxes, records.back().data()).ok()) return nullptr;
  }
  if (!WriteRecords(*schema, path, records)) return nullptr;
  return EditorOn(*schema, path, 0);
}

// Opens the find bar with Ctrl+F's action, types `text` and lets the search
// select its first match.
Stage Find(const char* text) {
  return [text](QWidget& window) {
    auto* action = window.findChild<QAction*>(QStringLiteral("FindAction"));
    if (action == nullptr) return false;
    action->trigger();
    auto* edit = window.findChild<QLineEdit*>(QStringLiteral("FindEdit"));
    if (edit == nullptr) return false;
    edit->setText(QString::fromUtf8(text));
    Settle();
    return true;
  };
}

// Types into NpcBase's boxes what add and save would not take as typed: a
// name past its bytes (red) and a life that is no number (yellow), and shows
// the name box's tooltip.
bool TypeBadValues(QWidget& window) {
  const tbl::TableSchema* schema = tbl::FindTable("NpcBase");
  if (schema == nullptr) return false;
  auto box = [&](const char* label) {
    return window.findChild<QLineEdit*>(
        QString::fromStdString(schema->fields[FieldIndex(*schema, label)].control));
  };
  QLineEdit* name = box("名称");
  QLineEdit* life = box("生命值");
  if (name == nullptr || life == nullptr) return false;
  life->setText(QStringLiteral("120点"));
  name->setFocus();
  name->setText(QStringLiteral("北山森林深处出没的狼群之王野狼首领"));
  Settle();
  QToolTip::showText(name->mapToGlobal(QPoint(0, name->height())), name->toolTip(), name);
  Settle(5);
  return true;
}

// NpcBase's editor in a folder with the tables it refers to and a rules
// file: the names its references stand for beside their boxes.
std::unique_ptr<QWidget> EditorWithRules(Context& context) {
  for (const char* name : {"SkillBase.tbl", "ObjectBase.tbl"}) {
    const QString copy = context.scratch.filePath(QString::fromLatin1(name));
    QFile::remove(copy);
    if (!QFile::copy(context.samples.filePath(QString::fromLatin1(name)), copy)) return nullptr;
  }
  QFile rules(context.scratch.filePath(QStringLiteral("tbledit.rules.json")));
  if (!rules.open(QIODevice::WriteOnly | QIODevice::Truncate)) return nullptr;
  rules.write(R"({"tables": {"NpcBase": {"fields": {
      "技能": {"ref": "SkillBase"}, "使用技能": {"ref": "SkillBase"},
      "携带物品": {"ref": "ObjectBase.名称", "separator": ","},
      "类型": {"enum": {"0": "普通", "1": "野兽", "2": "首领"}},
      "等级": {"min": 1, "max": 200}}}}})");
  rules.close();
  std::unique_ptr<QWidget> window = EditorOnSample(context, "NpcBase", 2);
  auto* editor = dynamic_cast<tbl::gui::RecordEditorWindow*>(window.get());
  if (editor == nullptr) return nullptr;
  tbl::gui::UseRulesFile(editor, std::string(), editor->messages());
  return window;
}

// Types a skill that SkillBase lacks into 使用技能 (red) and opens the
// drop-down of 类型's names.
bool ShowReferences(QWidget& window) {
  const tbl::TableSchema* schema = tbl::FindTable("NpcBase");
  if (schema == nullptr) return false;
  auto box = [&](const char* label) {
    return window.findChild<QLineEdit*>(
        QString::fromStdString(schema->fields[FieldIndex(*schema, label)].control));
  };
  QLineEdit* kind = box("类型");
  QLineEdit* skill = box("使用技能");
  if (kind == nullptr || skill == nullptr) return false;
  skill->setText(QStringLiteral("2009"));
  kind->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
  QApplication::sendEvent(kind, &press);
  Settle(5);
  return true;
}

std::vector<Shot> Shots() {
  return {
      {"launcher", [](Context&) { return std::make_unique<tbl::gui::TMainForm>(); }},
      {"editor-npcbase", [](Context& c) { return EditorOnSample(c, "NpcBase", 1); }},
      {"compare-npcbase", CompareOnSample},
      {"merge-npcbase", MergeOnSample, ChooseInMerge},
      {"find-npcbase", EditorOnManyNpcs, Find("狼")},
      {"check-npcbase", [](Context& c) { return EditorOnSample(c, "NpcBase", 1); }, TypeBadValues},
      {"references", EditorWithRules, ShowReferences},
  };
}

// The window's picture with a caption line above it, as a title bar would
// show it, and a tooltip or drop-down it shows painted in at its place.
QPixmap Picture(QWidget& window) {
  QPixmap body = window.grab();
  const QPoint origin = window.mapToGlobal(QPoint(0, 0));
  QPainter onBody(&body);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if ((top->inherits("QTipLabel") || qobject_cast<QMenu*>(top) != nullptr) && top->isVisible()) {
      onBody.drawPixmap(top->pos() - origin, top->grab());
    }
  }
  onBody.end();

  const QPalette palette = window.palette();
  QFont font = window.font();
  font.setBold(true);
  const int height = QFontMetrics(font).height() + 10;
  QPixmap picture(body.width(), body.height() + height);
  picture.fill(palette.color(QPalette::Window));
  QPainter painter(&picture);
  painter.fillRect(0, 0, body.width(), height, palette.color(QPalette::Highlight));
  painter.setPen(palette.color(QPalette::HighlightedText));
  painter.setFont(font);
  painter.drawText(QRect(10, 0, body.width() - 20, height), Qt::AlignVCenter | Qt::AlignLeft,
                   window.windowTitle());
  painter.drawPixmap(0, height, body);
  return picture;
}

// The picture at eight bits a pixel, which keeps the files small: a window
// has few colours, so its 256 most frequent ones are kept exactly and every
// other one (the edges of smoothed letters) becomes the nearest of them.
QImage WithPalette(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  QHash<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) ++counts[line[x]];
  }
  std::vector<std::pair<int, QRgb>> byCount;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    byCount.emplace_back(it.value(), it.key());
  std::sort(byCount.begin(), byCount.end(), std::greater<>());
  QList<QRgb> palette;
  for (size_t i = 0; i < byCount.size() && i < 256; ++i) palette.append(byCount[i].second);
  QHash<QRgb, uchar> index;
  auto nearest = [&](QRgb colour) {
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < palette.size(); ++i) {
      const int r = qRed(colour) - qRed(palette[i]);
      const int g = qGreen(colour) - qGreen(palette[i]);
      const int b = qBlue(colour) - qBlue(palette[i]);
      const int distance = r * r + g * g + b * b;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    return static_cast<uchar>(best);
  };
  QImage indexed(image.size(), QImage::Format_Indexed8);
  indexed.setColorTable(palette);
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* out = indexed.scanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      auto found = index.constFind(line[x]);
      if (found == index.cend()) found = index.insert(line[x], nearest(line[x]));
      out[x] = found.value();
    }
  }
  return indexed;
}

// Shows the window, lets it lay out and paint, works it, and saves it.
bool Save(QWidget& window, const Stage& stage, const QString& path) {
  window.show();
  window.raise();
  window.activateWindow();
  Settle();
  if (stage && !stage(window)) return false;
  const bool saved = WithPalette(Picture(window).toImage()).save(path, "PNG", 0);
  QToolTip::hideText();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* menu = qobject_cast<QMenu*>(top)) menu->close();
  }
  window.hide();
  return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  tbl::gui::SetUpApplication();
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_screenshots SAMPLES_DIR OUT_DIR\n");
    return 2;
  }
  // Absolute, since a shot may change the current folder.
  const QDir start = QDir::current();
  Context context{QDir(start.absoluteFilePath(QString::fromLocal8Bit(argv[1]))), {}};
  const QDir out(start.absoluteFilePath(QString::fromLocal8Bit(argv[2])));
  if (!context.scratch.isValid() || !out.exists()) {
    std::fprintf(stderr, "make_screenshots: no scratch folder, or %s does not exist\n", argv[2]);
    return 1;
  }

  int failed = 0;
  for (const Shot& shot : Shots()) {
    const QString path = out.filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png"));
    std::unique_ptr<QWidget> window = shot.build(context);
    if (window == nullptr || !Save(*window, shot.stage, path)) {
      std::fprintf(stderr, "make_screenshots: could not make %s\n", shot.name);
      ++failed;
      continue;
    }
    std::printf("%s\n", qPrintable(start.relativeFilePath(path)));
  }
  return failed == 0 ? 0 : 1;
}
