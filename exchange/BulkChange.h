// Changes to many records at once, as `tbltool update` and `tbltool
// replace` make them: which records a condition picks, and what assignments
// or a text replacement make of a picked record's fields. Everything here
// works on one record at a time, so that a caller streams a table of any
// size through it. Nothing is worded here: a fault is its kind and its
// place (the column in the expression, the field, the text), which the
// edges put into sentences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "schemas/TableSchema.h"

namespace tbl {

// What is wrong with a condition, an assignment or a replacement as written.
struct ExpressionFault {
  enum class Kind {
    kNone,
    kUnknownField,       // `text` names no field (by label or control)
    kNoOperator,         // a word that is neither a comparison nor and/or/not
    kBadNumber,          // `text` is not a number the field's kind takes
    kNotNumeric,         // an ordering or arithmetic on a text or bytes field
    kNotText,            // a text replacement in a field that holds no text
    kDoesNotFit,         // `text` does not fit the field (too long, or not encodable)
    kExpectedCondition,  // a condition was expected here (or the end came early)
    kUnclosedParen,      // a "(" without its ")"
    kUnexpected,         // `text` where the expression should have ended, or a stray ")"
    kUnclosedQuote,      // a quoted value without its closing quote
    kBadRange,           // a LOW..HIGH range whose ends are not numbers
    kBadRegex,           // `text` is not a regular expression that compiles
    kFieldTwice,         // `text` is assigned twice
    kEmptySearch,        // a replacement of the empty text
  };
  Kind kind = Kind::kNone;
  size_t column = 0;  // 1-based, in characters of the expression; 0 when not within one
  std::string text;   // the word, field name or value at fault
  explicit operator bool() const { return kind != Kind::kNone; }
};

// A condition on a record's fields, the --where of update and replace:
//   FIELD=VALUE  FIELD!=VALUE  FIELD<VALUE  FIELD<=VALUE  FIELD>VALUE  FIELD>=VALUE
//   FIELD=LOW..HIGH (both ends included)   FIELD~TEXT (the box's text contains TEXT)
// joined by `and`, `or` and `not` (in any case) and parentheses, `not`
// binding closest, then `and`, then `or`. A value holding spaces or
// parentheses is written in double quotes. Numbers compare by value; `=`
// and `!=` on a text field compare its text; an ordering of texts is a
// fault. The empty condition picks every record.
class RecordCondition {
 public:
  RecordCondition();
  ~RecordCondition();
  RecordCondition(RecordCondition&&) noexcept;
  RecordCondition& operator=(RecordCondition&&) noexcept;

  static ExpressionFault Parse(const TableSchema& schema, std::string_view text,
                               RecordCondition* condition);

  bool Matches(const uint8_t* record) const;

 private:
  struct Node;
  const TableSchema* schema_ = nullptr;
  std::vector<Node> nodes_;
  int root_ = -1;
  friend class ConditionParser;
};

// One assignment: FIELD=TEXT, FIELD+=N, FIELD-=N or FIELD*=X. TEXT is
// stored as a box stores it, but a text the field's kind does not take is
// a fault here rather than its parse default; N is a whole number for an
// integer field; X any number, the product rounded to the nearest whole
// number (halves away from zero) for an integer field.
struct FieldAssignment {
  enum class Op { kSet, kAdd, kSubtract, kMultiply };
  size_t field = 0;
  Op op = Op::kSet;
  std::string text;            // kSet: the box text
  std::vector<uint8_t> bytes;  // kSet: the field's bytes that text stores
  long double amount = 0;      // the other operations
};

// Parses the words of an update's assignments; a field may be named once.
ExpressionFault ParseFieldAssignments(const TableSchema& schema,
                                      const std::vector<std::string>& words,
                                      std::vector<FieldAssignment>* assignments);

// A replacement in one text field: every occurrence of `from` (or every
// match of it as an ECMAScript regular expression over characters, with
// $1 … in `to`) becomes `to`.
struct TextReplacement {
  size_t field = 0;
  std::string from;
  std::string to;
  bool regex = false;
  std::shared_ptr<const std::wregex> compiled;  // set by ParseTextReplacement when regex
};

ExpressionFault ParseTextReplacement(const TableSchema& schema, const std::string& field,
                                     std::string from, std::string to, bool regex,
                                     TextReplacement* replacement);

// Why one record cannot take a change; the record is then left as it was.
struct ChangeProblem {
  enum class Kind {
    kNone,
    kOutOfRange,  // the arithmetic's result `value` is past the field kind's range
    kNotANumber,  // the field holds `value`, which is no number (a NaN, say)
    kDoesNotFit,  // the replaced text `value` does not fit the field
  };
  Kind kind = Kind::kNone;
  size_t field = 0;
  std::string value;
  explicit operator bool() const { return kind != Kind::kNone; }
};

// Applies `assignments` to `record` in place and adds to *cells the number
// of fields whose bytes changed. On a problem `record` is left unchanged.
ChangeProblem ApplyAssignments(const TableSchema& schema,
                               const std::vector<FieldAssignment>& assignments, uint8_t* record,
                               int64_t* cells);

// Applies `replacement` to `record` in place, adding 1 to *cells when the
// field's bytes changed. On a problem `record` is left unchanged.
ChangeProblem ApplyReplacement(const TableSchema& schema, const TextReplacement& replacement,
                               uint8_t* record, int64_t* cells);

}  // namespace tbl
