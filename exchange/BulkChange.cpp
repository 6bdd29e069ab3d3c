/*
 * Parses bulk-edit expressions against a table schema and applies them to raw record bytes.
 * RecordCondition::Parse splits the condition text into words and parentheses and builds a flat
 * node list by recursive descent, where not binds tighter than and, and and tighter than or;
 * Matches then walks that list for each record. ParseFieldAssignments and ParseTextReplacement
 * check everything up front: set values become ready bytes and regular expressions are compiled
 * once. That leaves ApplyAssignments and ApplyReplacement to copy, compute and range-check per
 * record. Each change either lands whole or leaves the record as it was, and reports a
 * ChangeProblem.
 */
#include "exchange/BulkChange.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "editor/FieldConversion.h"
#include "editor/MemoText.h"
#include "editor/Utf8.h"
#include "exchange/FieldNumbers.h"
#include "exchange/Formats.h"
#include "schemas/FieldKinds.h"
#include "tablefile/LittleEndian.h"

namespace tbl {
namespace {

using Fault = ExpressionFault::Kind;

FieldPlace PlaceOf(const FieldSpec& field) { return {field.offset, field.width, field.kind}; }

// Memo fields are shown as multi-line text and all others as single-line; conditions and
// replacements compare against this shown text.
LineMode ModeOf(const FieldSpec& field) {
  return field.controlKind == ControlKind::Memo ? LineMode::MultiLine : LineMode::SingleLine;
}

bool IsNumeric(FieldKind kind) { return IsIntegerKind(kind) || IsFloatKind(kind); }

// A number as written in an expression: decimal (with a fraction and an
// exponent if wanted) or hexadecimal after "0x", "0X" or "$", with one
// optional sign.
std::optional<long double> ParseNumber(std::string_view text) {
  bool negative = false;
  // The sign is taken before any hex prefix, so "-0x10" gives -16, while "0x-10" fails because an
  // unsigned from_chars takes no sign.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // A lone sign, or nothing at all, is not a number.
  if (text.empty()) return std::nullopt;
  long double value = 0;
  if (text.starts_with("0x") || text.starts_with("0X") || text.starts_with('$')) {
    text.remove_prefix(text[0] == '$' ? 1 : 2);
    uint64_t bits = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bits, 16);
    // A bare "0x" or "$" with no digits, or trailing junk such as "0x1g", fails.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
      return std::nullopt;
    }
    value = static_cast<long double>(bits);
  } else {
    // Requiring a digit or '.' first rejects words from_chars would otherwise read, such as "inf"
    // or "nan".
    if (!std::isdigit(static_cast<unsigned char>(text[0])) && text[0] != '.') return std::nullopt;
    // Whole numbers exactly, past double's 53 bits; others as a double.
    uint64_t whole = 0;
    auto [wholeEnd, wholeError] = std::from_chars(text.data(), text.data() + text.size(), whole);
    // "12" is read here as a whole number; "1.5", "1e3" or a whole number too big for 64 bits
    // stops short or overflows and falls to the double parse.
    if (wholeError == std::errc() && wholeEnd == text.data() + text.size()) {
      value = static_cast<long double>(whole);
    } else {
      double number = 0;
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
      value = number;
    }
  }
  return negative ? -value : value;
}

// The 1-based character column of byte `at` of `text` (UTF-8).
size_t ColumnAt(std::string_view text, size_t at) {
  // Every byte that is not a UTF-8 continuation byte (10xxxxxx) before `at` starts one more
  // character. For "名=1" and at=3, the three bytes of 名 add one, so '=' is column 2. An `at` past
  // the end gives the column just after the last character.
  size_t column = 1;
  for (size_t i = 0; i < at && i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

ExpressionFault MakeFault(Fault kind, size_t column, std::string text) {
  ExpressionFault fault;
  fault.kind = kind;
  fault.column = column;
  fault.text = std::move(text);
  return fault;
}

// Stores `text` into `field` of `record` as a box does, over zeros.
bool StoreText(const FieldSpec& field, std::string_view text, uint8_t* record) {
  // The old bytes are kept so that a failed store leaves the record exactly as it was.
  std::vector<uint8_t> saved(record + field.offset, record + field.offset + field.width);
  // Zeroing first means a value shorter than the field leaves none of the earlier bytes behind.
  std::fill_n(record + field.offset, field.width, uint8_t{0});
  bool defaulted = false;
  // A store that reports it fell back to the field's default, instead of using the text, counts as
  // a failure too.
  if (!StoreField(PlaceOf(field), text, field.parseDefault, field.name(), record, &defaulted,
                  field.parseDefaultReal)
           .ok() ||
      defaulted) {
    std::copy(saved.begin(), saved.end(), record + field.offset);
    return false;
  }
  return true;
}

// UTF-8 text as wide characters, for regular expressions that match
// characters rather than bytes (UTF-16 where wchar_t has 16 bits).
std::wstring Widen(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0xFFFD;
    // When a character cannot be read, one byte is skipped so that the loop always moves on.
    if (!NextUtf8Character(text, &pos, &c)) ++pos;
    if constexpr (sizeof(wchar_t) == 2) {
      // Characters above U+FFFF become a surrogate pair. U+1F600 gives 0xF600 after subtraction,
      // so the pair is 0xD800+0x3D=0xD83D and then 0xDC00+0x200=0xDE00.
      if (c > 0xFFFF) {
        c -= 0x10000;
        wide.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
        wide.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
        continue;
      }
    }
    wide.push_back(static_cast<wchar_t>(c));
  }
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  std::string text;
  // Three bytes per unit is enough for any character of the Basic Multilingual Plane.
  text.reserve(wide.size() * 3);
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = static_cast<char32_t>(wide[i]);
    // A high surrogate is joined with the unit after it into one code point; any other unit goes
    // to AppendUtf8 as it is.
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(wide[++i]) - 0xDC00);
    }
    AppendUtf8(c, &text);
  }
  return text;
}

// A result for a sentence: whole numbers in full, others in 17 digits.
std::string ResultText(long double value, bool whole) {
  char buffer[512];
  // The value is narrowed to double first. "%.0f" prints every digit of a whole number, and the
  // 512-byte buffer holds even the largest double written that way.
  std::snprintf(buffer, sizeof buffer, whole ? "%.0f" : "%.17g", static_cast<double>(value));
  return buffer;
}

}  // namespace

// ---------------------------------------------------------------------------
// Conditions

struct RecordCondition::Node {
  // Nodes live in one vector and refer to each other by index. kNot uses only `left`. A numeric
  // comparison keeps its number in both `low` and `high`, or the two ends of a range "a..b".
  enum class Type { kAnd, kOr, kNot, kCompare };
  enum class Op { kEqual, kNotEqual, kLess, kLessOrEqual, kGreater, kGreaterOrEqual, kContains };
  Type type = Type::kCompare;
  int left = -1;
  int right = -1;
  // kCompare:
  size_t field = 0;
  Op op = Op::kEqual;
  bool numeric = false;
  long double low = 0;
  long double high = 0;
  std::string text;
};

RecordCondition::RecordCondition() = default;
RecordCondition::~RecordCondition() = default;
RecordCondition::RecordCondition(RecordCondition&&) noexcept = default;
RecordCondition& RecordCondition::operator=(RecordCondition&&) noexcept = default;

class ConditionParser {
 public:
  // Nodes are appended straight into the condition's vector; a node's children are always added
  // before the node itself.
  ConditionParser(const TableSchema& schema, std::string_view text, RecordCondition* condition)
      : schema_(schema), text_(text), nodes_(condition->nodes_) {}

  ExpressionFault Run(int* root) {
    if (ExpressionFault fault = Split(); fault) return fault;
    // A condition of only spaces has no root (-1), which Matches treats as matching every record.
    if (tokens_.empty()) {
      *root = -1;
      return {};
    }
    if (ExpressionFault fault = Or(root); fault) return fault;
    // Leftover tokens are a fault, so "a=1 b=2" needs an explicit and: it fails with kUnexpected
    // at b=2.
    if (at_ < tokens_.size()) {
      const Token& t = tokens_[at_];
      return MakeFault(Fault::kUnexpected, Column(t), t.raw);
    }
    return {};
  }

 private:
  struct Token {
    enum class Type { kOpen, kClose, kWord };
    Type type = Type::kWord;
    size_t start = 0;          // byte offset in the expression
    std::string raw;           // the word with its quotes taken off
    size_t quoted = std::string::npos;  // where in `raw` the first quoted part starts
  };

  using Node = RecordCondition::Node;

  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  size_t Column(const Token& t) const { return ColumnAt(text_, t.start); }

  ExpressionFault Split() {
    size_t i = 0;
    while (i < text_.size()) {
      const char c = text_[i];
      if (IsSpace(c)) {
        ++i;
      } else if (c == '(' || c == ')') {
        tokens_.push_back({c == '(' ? Token::Type::kOpen : Token::Type::kClose, i, {c}, {}});
        ++i;
      } else {
        // A word runs until a space or a parenthesis, but quoted parts may hold both and lose
        // their quotes. For example, `名="a b"` becomes raw `名=a b` with quoted=4, the byte offset
        // just past 名 (three bytes) and '='.
        Token word{Token::Type::kWord, i, {}, std::string::npos};
        while (i < text_.size() && !IsSpace(text_[i]) && text_[i] != '(' && text_[i] != ')') {
          if (text_[i] == '"') {
            const size_t close = text_.find('"', i + 1);
            if (close == std::string_view::npos) {
              // The fault carries everything from the unmatched quote to the end of the text.
              return MakeFault(Fault::kUnclosedQuote, ColumnAt(text_, i),
                               std::string(text_.substr(i)));
            }
            if (word.quoted == std::string::npos) word.quoted = word.raw.size();
            word.raw.append(text_.substr(i + 1, close - i - 1));
            i = close + 1;
          } else {
            word.raw.push_back(text_[i++]);
          }
        }
        tokens_.push_back(std::move(word));
      }
    }
    return {};
  }

  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  // Keywords match case-insensitively, byte by byte, and only unquoted, so a quoted "and" is an
  // ordinary word.
  bool IsKeyword(const char* keyword) const {
    return at_ < tokens_.size() && tokens_[at_].type == Token::Type::kWord &&
           tokens_[at_].quoted == std::string::npos && Lower(tokens_[at_].raw) == keyword;
  }

  int Add(Node node) {
    nodes_.push_back(std::move(node));
    return static_cast<int>(nodes_.size() - 1);
  }

  // Both Or and And build left-associative chains. Because Or calls And, "a=1 or b=2 and c=3"
  // parses as a=1 or (b=2 and c=3).
  ExpressionFault Or(int* result) {
    int left = -1;
    if (ExpressionFault fault = And(&left); fault) return fault;
    while (IsKeyword("or")) {
      ++at_;
      int right = -1;
      if (ExpressionFault fault = And(&right); fault) return fault;
      Node node;
      node.type = Node::Type::kOr;
      node.left = left;
      node.right = right;
      left = Add(std::move(node));
    }
    *result = left;
    return {};
  }

  ExpressionFault And(int* result) {
    int left = -1;
    if (ExpressionFault fault = Not(&left); fault) return fault;
    while (IsKeyword("and")) {
      ++at_;
      int right = -1;
      if (ExpressionFault fault = Not(&right); fault) return fault;
      Node node;
      node.type = Node::Type::kAnd;
      node.left = left;
      node.right = right;
      left = Add(std::move(node));
    }
    *result = left;
    return {};
  }

  ExpressionFault Not(int* result) {
    if (IsKeyword("not")) {
      ++at_;
      int inner = -1;
      // Not recurses into itself, so "not not x" nests two kNot nodes.
      if (ExpressionFault fault = Not(&inner); fault) return fault;
      Node node;
      node.type = Node::Type::kNot;
      node.left = inner;
      *result = Add(std::move(node));
      return {};
    }
    return Primary(result);
  }

  ExpressionFault Primary(int* result) {
    if (at_ >= tokens_.size()) {
      return MakeFault(Fault::kExpectedCondition, ColumnAt(text_, text_.size()), {});
    }
    const Token& t = tokens_[at_];
    if (t.type == Token::Type::kOpen) {
      ++at_;
      if (ExpressionFault fault = Or(result); fault) return fault;
      if (at_ >= tokens_.size() || tokens_[at_].type != Token::Type::kClose) {
        // The fault points at the opening parenthesis that was never closed.
        return MakeFault(Fault::kUnclosedParen, Column(t), "(");
      }
      ++at_;
      return {};
    }
    // A ")" or a bare and/or where a condition should start is reported at that token.
    if (t.type == Token::Type::kClose || IsKeyword("and") || IsKeyword("or")) {
      return MakeFault(Fault::kExpectedCondition, Column(t), t.raw);
    }
    ++at_;
    return Comparison(t, result);
  }

  ExpressionFault Comparison(const Token& t, int* result) {
    const std::string& word = t.raw;
    // An operator only counts before the first quoted part, so in a word that was wholly quoted,
    // such as `"a<b"`, limit is 0 and nothing there is an operator. An operator at position 0 has
    // no field name before it.
    const size_t limit = std::min(word.size(), t.quoted);
    size_t p = word.find_first_of("<>=!~");
    if (p == std::string::npos || p >= limit || p == 0) {
      return MakeFault(Fault::kNoOperator, Column(t), word);
    }
    Node node;
    size_t length = 1;
    const std::string_view rest = std::string_view(word).substr(p);
    // Two-character operators are tested first; otherwise "lvl<=5" would read as '<' with the
    // value "=5".
    if (rest.starts_with("<=")) {
      node.op = Node::Op::kLessOrEqual, length = 2;
    } else if (rest.starts_with(">=")) {
      node.op = Node::Op::kGreaterOrEqual, length = 2;
    } else if (rest.starts_with("!=")) {
      node.op = Node::Op::kNotEqual, length = 2;
    } else if (rest[0] == '<') {
      node.op = Node::Op::kLess;
    } else if (rest[0] == '>') {
      node.op = Node::Op::kGreater;
    } else if (rest[0] == '=') {
      node.op = Node::Op::kEqual;
    } else if (rest[0] == '~') {
      node.op = Node::Op::kContains;
    } else {
      return MakeFault(Fault::kNoOperator, Column(t), word);
    }
    const std::string name = word.substr(0, p);
    std::optional<size_t> field = FindField(schema_, name);
    if (!field) return MakeFault(Fault::kUnknownField, Column(t), name);
    node.field = *field;
    const FieldSpec& box = schema_.fields[*field];
    const std::string value = word.substr(p + length);
    // Offsets in `raw` match the expression only up to the first quote, since quotes were removed
    // after it, so the value's column is capped there.
    const size_t valueColumn = ColumnAt(text_, t.start + std::min(p + length, limit));
    node.text = value;
    // Contains works on any field kind and tests whether the shown text includes the value.
    if (node.op == Node::Op::kContains) {
      *result = Add(std::move(node));
      return {};
    }
    // Non-numeric fields allow only = and !=, compared with the whole shown text.
    if (!IsNumeric(box.kind)) {
      if (node.op != Node::Op::kEqual && node.op != Node::Op::kNotEqual) {
        return MakeFault(Fault::kNotNumeric, Column(t), box.name());
      }
      *result = Add(std::move(node));
      return {};
    }
    node.numeric = true;
    // A range is only looked for in an unquoted value and only with '='. So "lvl<1..5" is
    // kBadRange, and `lvl="1..5"` fails as kBadNumber.
    const size_t dots = t.quoted == std::string::npos ? value.find("..") : std::string::npos;
    if (dots != std::string::npos) {
      std::optional<long double> low = ParseNumber(value.substr(0, dots));
      std::optional<long double> high = ParseNumber(value.substr(dots + 2));
      if (node.op != Node::Op::kEqual || !low || !high) {
        return MakeFault(Fault::kBadRange, valueColumn, value);
      }
      node.low = *low;
      node.high = *high;
    } else {
      std::optional<long double> number = ParseNumber(value);
      if (!number) return MakeFault(Fault::kBadNumber, valueColumn, value);
      node.low = node.high = *number;
    }
    *result = Add(std::move(node));
    return {};
  }

  const TableSchema& schema_;
  std::string_view text_;
  std::vector<Node>& nodes_;
  std::vector<Token> tokens_;
  size_t at_ = 0;
};

ExpressionFault RecordCondition::Parse(const TableSchema& schema, std::string_view text,
                                       RecordCondition* condition) {
  // The condition is parsed into a fresh object and moved in only on success, so a fault leaves
  // `*condition` unchanged. The schema is kept by pointer and must outlive the condition.
  RecordCondition parsed;
  parsed.schema_ = &schema;
  int root = -1;
  if (ExpressionFault fault = ConditionParser(schema, text, &parsed).Run(&root); fault) {
    return fault;
  }
  parsed.root_ = root;
  *condition = std::move(parsed);
  return {};
}

bool RecordCondition::Matches(const uint8_t* record) const {
  if (root_ < 0) return true;
  // Evaluated without recursion through the node list, whose children
  // always come before their parent.
  struct Frame {
    int node;
    // stage 0 means no child has been visited yet, 1 means the left child is done, and 2 means the
    // right child is done. `last` carries the value of the node most recently finished.
    int stage;
    bool value;
  };
  std::vector<Frame> stack;
  stack.reserve(16);
  stack.push_back({root_, 0, false});
  bool last = false;
  while (!stack.empty()) {
    // `f` is never used after a push_back in the same pass, since pushing may move the frames.
    Frame& f = stack.back();
    const Node& n = nodes_[static_cast<size_t>(f.node)];
    if (n.type == Node::Type::kCompare) {
      const FieldSpec& field = schema_->fields[n.field];
      if (n.op == Node::Op::kContains) {
        last = DisplayField(PlaceOf(field), record, ModeOf(field)).find(n.text) != std::string::npos;
      } else if (!n.numeric) {
        const bool same = DisplayField(PlaceOf(field), record, ModeOf(field)) == n.text;
        last = n.op == Node::Op::kEqual ? same : !same;
      } else {
        const long double v = NumberOf(field, record);
        switch (n.op) {
          case Node::Op::kEqual:
            // '=' is inclusive at both ends, so "lvl=3..5" matches 3, 4 and 5; a single number has
            // low == high and so means exact equality.
            last = v >= n.low && v <= n.high;
            break;
          case Node::Op::kNotEqual:
            // A range cannot reach != (the parser rejects it), so `low` is the only value. A NaN
            // field value makes != true and every other comparison false.
            last = v != n.low;
            break;
          case Node::Op::kLess:
            last = v < n.low;
            break;
          case Node::Op::kLessOrEqual:
            last = v <= n.low;
            break;
          case Node::Op::kGreater:
            last = v > n.low;
            break;
          case Node::Op::kGreaterOrEqual:
            last = v >= n.low;
            break;
          case Node::Op::kContains:
            break;
        }
      }
      stack.pop_back();
      continue;
    }
    if (f.stage == 0) {
      f.stage = 1;
      stack.push_back({n.left, 0, false});
      continue;
    }
    if (n.type == Node::Type::kNot) {
      last = !last;
      stack.pop_back();
      continue;
    }
    if (f.stage == 1) {
      // Short cut: and stops at false, or at true.
      if ((n.type == Node::Type::kAnd && !last) || (n.type == Node::Type::kOr && last)) {
        stack.pop_back();
        continue;
      }
      f.stage = 2;
      stack.push_back({n.right, 0, false});
      continue;
    }
    // Without a short cut, the value of and/or is just its right side's value, already in `last`.
    stack.pop_back();  // the right side's value is the whole's
  }
  return last;
}

// ---------------------------------------------------------------------------
// Assignments and replacements

ExpressionFault ParseFieldAssignments(const TableSchema& schema,
                                      const std::vector<std::string>& words,
                                      std::vector<FieldAssignment>* assignments) {
  std::vector<FieldAssignment> result;
  std::vector<bool> named(schema.fields.size(), false);
  for (const std::string& word : words) {
    const size_t eq = word.find('=');
    // Assignment faults carry column 0, as the words arrive already split.
    if (eq == std::string::npos || eq == 0) return MakeFault(Fault::kNoOperator, 0, word);
    FieldAssignment a;
    size_t nameEnd = eq;
    // A '+', '-' or '*' just before '=' makes the assignment compound: "hp+=10" adds 10 to field
    // hp. "hp=+10" instead sets hp to "+10".
    switch (word[eq - 1]) {
      case '+':
        a.op = FieldAssignment::Op::kAdd;
        --nameEnd;
        break;
      case '-':
        a.op = FieldAssignment::Op::kSubtract;
        --nameEnd;
        break;
      case '*':
        a.op = FieldAssignment::Op::kMultiply;
        --nameEnd;
        break;
      default:
        break;
    }
    const std::string name = word.substr(0, nameEnd);
    std::optional<size_t> field = FindField(schema, name);
    if (!field) return MakeFault(Fault::kUnknownField, 0, name);
    // A field may be assigned at most once per list.
    if (named[*field]) return MakeFault(Fault::kFieldTwice, 0, schema.fields[*field].name());
    named[*field] = true;
    a.field = *field;
    const FieldSpec& box = schema.fields[*field];
    const std::string value = word.substr(eq + 1);
    if (a.op == FieldAssignment::Op::kSet) {
      // The value is converted as box text and stored once into a scratch record that reaches just
      // past the field, so each record later only needs a byte copy.
      a.text = BoxTextFromOutside(box, value);
      std::vector<uint8_t> scratch(box.offset + box.width, 0);
      if (StoreText(box, a.text, scratch.data())) {
        a.bytes.assign(scratch.begin() + box.offset, scratch.end());
      } else {
        // A value rejected by a numeric or Bytes field is reported as a bad number; one rejected
        // by any other field is reported as not fitting.
        return MakeFault(IsNumeric(box.kind) || box.kind == FieldKind::Bytes ? Fault::kBadNumber
                                                                               : Fault::kDoesNotFit,
                         0, value);
      }
    } else {
      if (!IsNumeric(box.kind)) return MakeFault(Fault::kNotNumeric, 0, box.name());
      std::optional<long double> amount = ParseNumber(value);
      // The amount must be finite. For integer fields, += and -= need a whole amount, while *= may
      // take "1.5" because the result is rounded when applied.
      if (!amount || !std::isfinite(*amount) ||
          (IsIntegerKind(box.kind) && a.op != FieldAssignment::Op::kMultiply &&
           *amount != std::trunc(*amount))) {
        return MakeFault(Fault::kBadNumber, 0, value);
      }
      a.amount = *amount;
    }
    result.push_back(std::move(a));
  }
  *assignments = std::move(result);
  return {};
}

ExpressionFault ParseTextReplacement(const TableSchema& schema, const std::string& field,
                                     std::string from, std::string to, bool regex,
                                     TextReplacement* replacement) {
  std::optional<size_t> index = FindField(schema, field);
  if (!index) return MakeFault(Fault::kUnknownField, 0, field);
  if (schema.fields[*index].kind != FieldKind::Text) {
    return MakeFault(Fault::kNotText, 0, schema.fields[*index].name());
  }
  // An empty search would be found at the same place forever in the plain replacement loop.
  if (from.empty()) return MakeFault(Fault::kEmptySearch, 0, {});
  TextReplacement r;
  r.field = *index;
  if (regex) {
    try {
      // The pattern is compiled once, as ECMAScript over wide characters, so that it matches
      // characters rather than bytes; a syntax error becomes kBadRegex.
      r.compiled = std::make_shared<const std::wregex>(Widen(from), std::wregex::ECMAScript);
    } catch (const std::regex_error&) {
      return MakeFault(Fault::kBadRegex, 0, from);
    }
  }
  r.from = std::move(from);
  r.to = std::move(to);
  r.regex = regex;
  *replacement = std::move(r);
  return {};
}

ChangeProblem ApplyAssignments(const TableSchema& schema,
                               const std::vector<FieldAssignment>& assignments, uint8_t* record,
                               int64_t* cells) {
  // The record is changed in a copy, taken back whole when every
  // assignment could be made.
  thread_local std::vector<uint8_t> changed;
  changed.assign(record, record + schema.recordSize);
  for (const FieldAssignment& a : assignments) {
    const FieldSpec& field = schema.fields[a.field];
    uint8_t* at = changed.data() + field.offset;
    if (a.op == FieldAssignment::Op::kSet) {
      std::copy(a.bytes.begin(), a.bytes.end(), at);
      continue;
    }
    const long double value = NumberOf(field, changed.data());
    // A field that already holds NaN cannot be computed on, and is reported with its shown text.
    if (std::isnan(value)) {
      return {ChangeProblem::Kind::kNotANumber, a.field,
              DisplayField(PlaceOf(field), changed.data(), LineMode::SingleLine)};
    }
    long double result = a.op == FieldAssignment::Op::kAdd        ? value + a.amount
                         : a.op == FieldAssignment::Op::kSubtract ? value - a.amount
                                                                  : value * a.amount;
    if (IsIntegerKind(field.kind)) {
      // Rounding is half away from zero, so 7 *= 1.5 gives 10.5 and stores 11.
      result = std::round(result);
      const int bits = static_cast<int>(8 * field.width);
      // The limits come from the field's width. A 1-byte signed field allows -128 up to but not
      // including 128; a 2-byte unsigned field allows 0 up to but not including 65536.
      const long double low = IsSignedKind(field.kind) ? -std::ldexp(1.0L, bits - 1) : 0.0L;
      const long double high =
          IsSignedKind(field.kind) ? std::ldexp(1.0L, bits - 1) : std::ldexp(1.0L, bits);
      if (!(result >= low && result < high)) {
        return {ChangeProblem::Kind::kOutOfRange, a.field, ResultText(result, true)};
      }
      // A negative result goes through int64 to its two's-complement bits, of which
      // StoreLittleEndian writes the low `width` bytes; -1 in two bytes becomes FF FF.
      const uint64_t pattern = result < 0 ? static_cast<uint64_t>(static_cast<int64_t>(result))
                                          : static_cast<uint64_t>(result);
      StoreLittleEndian(pattern, static_cast<int>(field.width), at);
    } else if (field.kind == FieldKind::Float32) {
      const float narrow = static_cast<float>(result);
      // Only an overflow caused by this change is a fault; a value that was already infinite may
      // stay infinite.
      if (std::isinf(narrow) && !std::isinf(value)) {
        return {ChangeProblem::Kind::kOutOfRange, a.field, ResultText(result, false)};
      }
      std::memcpy(at, &narrow, sizeof narrow);
    } else {
      const double narrow = static_cast<double>(result);
      if (std::isinf(narrow) && !std::isinf(value)) {
        return {ChangeProblem::Kind::kOutOfRange, a.field, ResultText(result, false)};
      }
      std::memcpy(at, &narrow, sizeof narrow);
    }
  }
  // Only assigned fields whose bytes actually changed are counted, so setting a value a cell
  // already holds adds nothing.
  for (const FieldAssignment& a : assignments) {
    const FieldSpec& field = schema.fields[a.field];
    if (std::memcmp(changed.data() + field.offset, record + field.offset, field.width) != 0) {
      ++*cells;
    }
  }
  // This point is reached only when every assignment succeeded; any earlier return leaves `record`
  // untouched.
  std::copy(changed.begin(), changed.end(), record);
  return {};
}

ChangeProblem ApplyReplacement(const TableSchema& schema, const TextReplacement& replacement,
                               uint8_t* record, int64_t* cells) {
  const FieldSpec& field = schema.fields[replacement.field];
  const std::string shown = DisplayField(PlaceOf(field), record, ModeOf(field));
  std::string replaced;
  // regex_replace replaces every match, and the replacement may use ECMAScript references such as
  // $1.
  if (replacement.regex) {
    replaced = Narrow(std::regex_replace(Widen(shown), *replacement.compiled, Widen(replacement.to)));
  } else {
    size_t from = 0;
    // The plain search replaces every occurrence left to right without overlap, so "aaa" with "aa"
    // replaced by "b" becomes "ba".
    for (size_t hit; (hit = shown.find(replacement.from, from)) != std::string::npos;
         from = hit + replacement.from.size()) {
      replaced.append(shown, from, hit - from).append(replacement.to);
    }
    replaced.append(shown, from);
  }
  // Text left unchanged is neither stored nor counted.
  if (replaced == shown) return {};
  // A replaced text the field cannot hold, such as one too long, is reported and leaves the record
  // as it was.
  if (!StoreText(field, replaced, record)) {
    return {ChangeProblem::Kind::kDoesNotFit, replacement.field, replaced};
  }
  ++*cells;
  return {};
}

}  // namespace tbl
