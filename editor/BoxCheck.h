// The check of one box's text while the user types: what add and save
// would do with it, asked before they run. It applies the very conversions
// that add and save apply (editor/FieldConversion.h), so the advice and the
// outcome never disagree; it changes nothing of what they store.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "schemas/TableSchema.h"

namespace tbl {

struct BoxCheck {
  enum class Verdict {
    Fine,       // stored as typed
    Defaulted,  // not a value of the field's kind: its parse default is stored
    Refused,    // add and save refuse it (a text too long or not encodable)
  };
  Verdict verdict = Verdict::Fine;
  // For people: "不是有效的数字，将保存为 0", "已用 5 / 15 字节",
  // "超出长度：18 字节，最多 15 字节", the character that cannot be
  // encoded...; empty when there is nothing to say.
  std::string note;
  // Text fields: the bytes the text takes in code page 936 (without the
  // terminating zero) and the most the field holds; 0 and 0 otherwise.
  size_t bytes = 0;
  size_t limit = 0;
};

// Checks `text` (a box text as the session holds it: a memo's lines joined
// by "\r\n") against `field`.
BoxCheck CheckBoxText(const FieldSpec& field, std::string_view text);

// The boxes among `boxes` (one per field of `schema`) whose text add and
// save would store as the field's parse default, one line each for the
// question asked before they run: "等级：“8级”不是有效的数字，将保存为 0",
// "等级：“300”超出 uint8 的范围 0～255，将保存为 0". Empty when none.
std::vector<std::string> DefaultedBoxes(const TableSchema& schema,
                                        const std::vector<std::string>& boxes);

}  // namespace tbl
