/*
 * Shows the record editor's two questions as modal message boxes with hand-made buttons and turns
 * the button clicked into the answer; both boxes show plain text and are widened to fit their
 * caption.
 */
#include "editor/window/Questions.h"

#include <QMessageBox>
#include <QPushButton>

#include "editor/window/MessageSink.h"

namespace tbl::gui {

UnsavedAnswer BoxQuestionSink::AskUnsaved(QWidget* parent, const QString& title,
                                          const QString& text) {
  // NoButton: the buttons are added below, each with its own caption and role.
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
  box.setObjectName(QStringLiteral("UnsavedQuestion"));
  box.setTextFormat(Qt::PlainText);
  QPushButton* save = box.addButton(QStringLiteral("保存(&S)"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("不保存(&N)"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  FitTitle(&box);
  box.exec();
  // Escape clicks the cancel button, so anything but save or discard counts as Cancel.
  if (box.clickedButton() == save) return UnsavedAnswer::Save;
  if (box.clickedButton() == discard) return UnsavedAnswer::Discard;
  return UnsavedAnswer::Cancel;
}

bool BoxQuestionSink::AskYesNo(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
  box.setObjectName(QStringLiteral("YesNoQuestion"));
  box.setTextFormat(Qt::PlainText);
  QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
  // No is both default and escape, so only clicking yes returns true.
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  FitTitle(&box);
  box.exec();
  return box.clickedButton() == yes;
}

}  // namespace tbl::gui
