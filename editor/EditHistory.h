// The changes an editing session made to its file, newest last, with the
// exact bytes that take each back or make it again: the undo and redo
// stacks. Making a new change forgets what was undone. The history lives
// as long as the session (the window): it is not kept anywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "editor/BulkEdit.h"

namespace tbl {

struct EditStep {
  enum class Kind {
    Add,     // record `row` appended (the last one): `after` is its bytes
    Save,    // record `row` rewritten in place: from `before` to `after`
    Delete,  // record `row` removed, later ones moved down: `before` is its bytes
    Bulk,    // many records rewritten in place at once: `bulk` holds the changed bytes
  };
  Kind kind = Kind::Add;
  int64_t row = 0;
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;
  std::shared_ptr<const BulkEdit> bulk;
};

class EditHistory {
 public:
  // A change was made: it becomes the next to undo; nothing is left to redo.
  void Made(EditStep step) {
    undo_.push_back(std::move(step));
    redo_.clear();
  }
  // The change to undo next / redo next, or null.
  const EditStep* ToUndo() const { return undo_.empty() ? nullptr : &undo_.back(); }
  const EditStep* ToRedo() const { return redo_.empty() ? nullptr : &redo_.back(); }
  // That change was undone / redone.
  void Undone() {
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
  }
  void Redone() {
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
  }

 private:
  std::vector<EditStep> undo_;
  std::vector<EditStep> redo_;
};

}  // namespace tbl
