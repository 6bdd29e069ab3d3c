// The JSON side of ImportSource. The file is read through the input's
// bounded buffer, and no document is held: first a quick pass over its
// brackets and quotes finds the "records" list (the last "records" member
// of the root counts, as in a document read whole); then it is read token
// by token (JsonTokens, which gives the JSON library's own tokens), one
// record at a time, checking the whole document as the library's parser
// would. When either pass meets something it does not expect, the
// library's parser reads the file once more to name the fault exactly as it
// names it. Read in one pass, the first pass is left out and the first
// "records" member is taken; anything else asks for the file to be read
// again the checked way.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/MemoText.h"
#include "editor/NumberSyntax.h"
#include "editor/Utf8.h"
#include "exchange/Formats.h"
#include "exchange/ImportSource.h"
#include "exchange/JsonTokens.h"
#include "schemas/FieldKinds.h"

namespace tbl {
namespace {

using Json = nlohmann::ordered_json;

// Whether the bytes at `at` (at least as many as `prefix` has) begin with
// `prefix`. A member's key with its quotes and colon is mostly 8 to 16
// bytes: two overlapping words each, compared without a call.
bool BeginsWith(const unsigned char* at, const std::string& prefix) {
  const size_t n = prefix.size();
  if (n < 8 || n > 16) return std::memcmp(at, prefix.data(), n) == 0;
  uint64_t head = 0, tail = 0, prefixHead = 0, prefixTail = 0;
  std::memcpy(&head, at, 8);
  std::memcpy(&tail, at + n - 8, 8);
  std::memcpy(&prefixHead, prefix.data(), 8);
  std::memcpy(&prefixTail, prefix.data() + n - 8, 8);
  return head == prefixHead && tail == prefixTail;
}

// The input's bytes as the iterators the JSON library reads from; the
// default-constructed one is the end.
class ByteIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  ByteIterator() = default;
  explicit ByteIterator(InputBytes* input) : input_(input) {}

  char operator*() const { return input_->Current(); }
  ByteIterator& operator++() {
    input_->Advance();
    return *this;
  }
  ByteIterator operator++(int) {
    ByteIterator before = *this;
    input_->Advance();
    return before;
  }
  bool operator==(const ByteIterator& other) const { return Ended() == other.Ended(); }
  bool operator!=(const ByteIterator& other) const { return Ended() != other.Ended(); }

 private:
  bool Ended() const { return input_ == nullptr || input_->AtEnd(); }
  InputBytes* input_ = nullptr;
};

using Token = JsonToken;

// The first pass: follows the document's events to learn whether it is an
// object with a "records" array (its last "records" member counts), and
// keeps the first syntax error.
struct Survey {
  bool rootIsObject = false;
  int recordsMembers = 0;  // "records" members of the root object
  bool lastIsArray = false;
  bool failed = false;
  bool syntax = false;  // a syntax error (with errorByte), not a value out of range
  int errorId = 0;
  size_t errorByte = 0;  // for a syntax error: the JSON library's byte number
  std::string message;

  int depth = 0;
  bool nextIsRecords = false;

  void Value(bool array = false, bool container = false) {
    if (depth == 0 && container && !array) rootIsObject = true;
    if (depth == 1 && nextIsRecords) {
      ++recordsMembers;
      lastIsArray = array;
      nextIsRecords = false;
    }
  }
  bool null() { return Value(), true; }
  bool boolean(bool) { return Value(), true; }
  bool number_integer(Json::number_integer_t) { return Value(), true; }
  bool number_unsigned(Json::number_unsigned_t) { return Value(), true; }
  bool number_float(Json::number_float_t, const Json::string_t&) { return Value(), true; }
  bool string(Json::string_t&) { return Value(), true; }
  bool binary(Json::binary_t&) { return Value(), true; }
  bool start_object(std::size_t) {
    Value(false, true);
    ++depth;
    return true;
  }
  bool start_array(std::size_t) {
    Value(true, true);
    ++depth;
    return true;
  }
  bool end_object() { return End(); }
  bool end_array() { return End(); }
  bool End() {
    --depth;
    return true;
  }
  bool key(Json::string_t& name) {
    if (depth == 1) nextIsRecords = name == "records";
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    failed = true;
    errorId = e.id;
    message = e.what();
    if (const auto* error = dynamic_cast<const nlohmann::detail::parse_error*>(&e)) {
      syntax = true;
      errorByte = error->byte;
    }
    return false;
  }
};

// The quick first pass: what Survey learns, for a document that is valid
// JSON (the second pass checks that). `sure` is false when the pass cannot
// tell (a member name at the top with escapes in it, a document that does
// not look like an object with a "records" list); Survey then decides.
struct Outline {
  bool sure = false;
  int recordsMembers = 0;
};

Outline OutlineOf(InputBytes& input) {
  Outline outline;
  bool lastIsArray = false;
  int depth = 0;
  bool started = false;      // the first byte of the document was seen
  bool keyNext = false;      // at depth 1, the next string is a member name
  bool recordsNext = false;  // at depth 1, the next value is a "records" member
  std::string key;
  bool keyUnsure = false;
  // A leading byte order mark, which the JSON library skips too.
  if (input.Ensure(3) && std::memcmp(input.Run(), "\xEF\xBB\xBF", 3) == 0) input.Skip(3);
  auto valueStarts = [&](bool list) {
    if (depth == 1 && recordsNext) {
      ++outline.recordsMembers;
      lastIsArray = list;
      recordsNext = false;
    }
  };
  while (!input.AtEnd()) {
    const char* run = input.Run();
    const size_t n = input.RunLength();
    size_t i = 0;
    for (; i < n; ++i) {
      const char c = run[i];
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
      if (!started) {
        started = true;
        if (c != '{') return outline;
      }
      if (c == '"') {
        const bool isKey = depth == 1 && keyNext;
        if (!isKey) valueStarts(false);
        // Read to the closing quote, which may lie beyond this run.
        input.Skip(i + 1);
        bool closed = false;
        if (isKey) key.clear();
        while (!closed && !input.AtEnd()) {
          const char* text = input.Run();
          const size_t length = input.RunLength();
          size_t j = 0;
          while (j < length && text[j] != '"' && text[j] != '\\') ++j;
          if (isKey) key.append(text, j);
          if (j == length) {
            input.Skip(j);
            continue;
          }
          if (text[j] == '"') {
            input.Skip(j + 1);
            closed = true;
          } else {
            if (isKey) keyUnsure = true;  // an escape: Survey reads the name
            input.Skip(j + 1);
            if (!input.AtEnd()) input.Advance();
          }
        }
        if (!closed) return outline;
        if (isKey) {
          if (keyUnsure) return outline;
          keyNext = false;
          recordsNext = key == "records";
        }
        break;  // the run has moved: start again from the read position
      }
      switch (c) {
        case '{':
        case '[':
          valueStarts(c == '[');
          ++depth;
          if (depth == 1) keyNext = true;
          break;
        case '}':
        case ']':
          --depth;
          break;
        case ',':
          if (depth == 1) keyNext = true;
          break;
        case ':':
          break;
        default:
          valueStarts(false);  // a number or literal; the rest of it starts nothing
          break;
      }
    }
    if (i == n) input.Skip(n);
  }
  outline.sure = started && depth == 0 && outline.recordsMembers > 0 && lastIsArray;
  return outline;
}

// The line and column of byte `byte` of the input, read again from its start.
TextPlace PlaceInInput(InputBytes& input, uint64_t byte) {
  input.Rewind();
  TextPlace place;
  while (input.Offset() < byte && !input.AtEnd()) {
    char c = input.Current();
    if (c == '\n') {
      ++place.line;
      place.column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++place.column;
    }
    input.Advance();
  }
  return place;
}

// The offset of the first appearance of `needle` in the input, if any.
std::optional<uint64_t> FindInInput(InputBytes& input, const std::string& needle) {
  input.Rewind();
  if (needle.empty()) return 0;
  while (input.Ensure(needle.size())) {
    if (std::memcmp(input.Run(), needle.data(), needle.size()) == 0) return input.Offset();
    input.Advance();
  }
  return std::nullopt;
}

// Why the JSON library's parser refuses the document, as an import failure
// names it; success when it does not refuse it.
Status FaultOf(InputBytes& input, Survey* survey) {
  input.Rewind();
  Json::sax_parse(ByteIterator(&input), ByteIterator(), survey);
  if (!input.status().ok()) return input.status();
  if (!survey->failed) return Status::Ok();
  std::optional<TextPlace> place;
  if (survey->syntax) {
    place = PlaceInInput(input, survey->errorByte == 0 ? 0 : survey->errorByte - 1);
  } else {
    // A number beyond what a double holds, and the like: the parser names
    // the literal, which gives the place.
    const std::string& message = survey->message;
    if (size_t open = message.find('\''); open != std::string::npos) {
      size_t close = message.find('\'', open + 1);
      if (close != std::string::npos) {
        if (std::optional<uint64_t> at =
                FindInInput(input, message.substr(open + 1, close - open - 1))) {
          place = PlaceInInput(input, *at);
        }
      }
    }
  }
  if (!input.status().ok()) return input.status();
  return Status::Of(!survey->syntax && survey->errorId == 406 ? StatusCode::kJsonNumberRange
                                                              : StatusCode::kJsonSyntax,
                    {place ? std::to_string(place->line) : std::string(),
                     place ? std::to_string(place->column) : std::string(), survey->message});
}

class JsonSource : public ImportSource {
 public:
  JsonSource(const TableSchema& schema, std::unique_ptr<InputBytes> input, int recordsMember)
      : schema_(schema), input_(std::move(input)), recordsMember_(recordsMember) {
    input_->Rewind();
    lexer_ = std::make_unique<JsonTokens>(input_.get());
    memberOfField_.resize(schema_.fields.size());
    held_.resize(schema_.fields.size());
    texts_.resize(schema_.fields.size());
    for (const FieldSpec& field : schema_.fields) {
      memo_.push_back(field.controlKind == ControlKind::Memo);
    }
  }

  const Status& status() const override {
    return input_->status().ok() ? fault_ : input_->status();
  }

  bool Next(std::vector<std::string_view>* boxes, std::vector<ImportProblem>* problems) override {
    if (!ReadRecord(problems, nullptr)) return false;
    TakeBoxes(boxes);
    return true;
  }

  bool NextBuilt(const RecordImport& builder, uint8_t* record, std::vector<ImportProblem>* problems,
                 std::vector<FieldProblem>* fieldProblems) override {
    Building building{&builder, record};
    if (!ReadRecord(problems, builder.FieldsApart() ? &building : nullptr)) return false;
    if (building.done) return true;
    if (building.touched) std::memset(record, 0, schema_.recordSize);
    TakeBoxes(&boxes_);
    builder.Build(boxes_, record, fieldProblems);
    return true;
  }

  bool ReadAgain() const override { return readAgain_; }

  ImportPlace Where() const override {
    return {ImportPlace::Kind::kRecord, static_cast<int64_t>(current_)};
  }
  std::string ColumnOf(size_t field) const override {
    return memberOfField_[field] == kNoMember ? schema_.fields[field].name()
                                              : members_[memberOfField_[field]].key;
  }

 private:
  // The text of field `f`'s box in the current record.
  std::string_view Box(size_t f) const {
    const Held& held = held_[f];
    if (held.length == kNotHeld) return texts_[f];
    return held.length == 0 ? std::string_view()
                            : std::string_view(input_->At(held.at), held.length);
  }

  void TakeBoxes(std::vector<std::string_view>* boxes) const {
    boxes->resize(texts_.size());
    for (size_t f = 0; f < texts_.size(); ++f) (*boxes)[f] = Box(f);
  }

  // A record being built straight from the input (NextBuilt).
  struct Building {
    const RecordImport* builder;
    uint8_t* record;
    bool touched = false;  // something was stored in the record
    bool done = false;     // the record is built, and its texts are not kept
  };

  // Reads the next record's texts, as Next does; with `building`, a record
  // written as the one before is built straight into its record instead.
  bool ReadRecord(std::vector<ImportProblem>* problems, Building* building) {
    if (place_ == Place::kBefore && !FindRecords()) return false;
    ReportTable(problems);
    if (place_ != Place::kInside) return false;
    // The record's plain values are pointed at where they lie in the input.
    input_->Hold(input_->Offset());
    Token token = lexer_->Scan();
    if (token == Token::end_array) {
      place_ = Place::kAfter;
      input_->Release();
      ReadToTheEnd();
      ReportTable(problems);
      return false;
    }
    if (!first_) {
      if (token != Token::value_separator) return Fault();
      token = lexer_->Scan();
    }
    first_ = false;
    current_ = next_++;
    // Every box starts empty; texts_ counts only for a box marked kNotHeld,
    // and is written whenever one is so marked.
    std::fill(held_.begin(), held_.end(), Held{});
    if (token != Token::begin_object) {
      shape_.clear();
      std::fill(memberOfField_.begin(), memberOfField_.end(), kNoMember);
      if (!SkipValue(token)) return false;
      problems->push_back({Where(), "", Status::Of(StatusCode::kImportNotObject, {})});
      return true;
    }
    if (ReadAsBefore(building)) return true;
    std::fill(memberOfField_.begin(), memberOfField_.end(), kNoMember);
    const size_t problemsBefore = problems->size();
    if (!ReadMembers()) return false;
    for (size_t m = 0; m < members_.size(); ++m) {
      const Member& member = members_[m];
      const std::string& key = member.key;
      if (member.repeated) {
        problems->push_back({Where(), key, Status::Of(StatusCode::kImportRepeatedKey, {})});
        continue;
      }
      if (member.field == kNoField) {
        problems->push_back({Where(), key, Status::Of(StatusCode::kImportNoField, {schema_.name})});
        continue;
      }
      const size_t field = member.field;
      if (memberOfField_[field] != m) {
        problems->push_back(
            {Where(), key,
             Status::Of(StatusCode::kImportSameKey,
                        {members_[memberOfField_[field]].key, schema_.fields[field].name()})});
        continue;
      }
      if (member.typeName != nullptr) {
        problems->push_back(
            {Where(), key, Status::Of(StatusCode::kImportNotText, {member.typeName})});
      } else if (memo_[field]) {
        texts_[field] = MemoLineBreaks(Box(field));
        held_[field].length = kNotHeld;
      }
    }
    TakeShape(problems->size() == problemsBefore);
    return true;
  }

  // Keeps the shape of the record just read for ReadAsBefore when it had no
  // problem and each member was a plain key, naming a field of its own,
  // with a text value; forgets it otherwise.
  void TakeShape(bool noProblem) {
    shape_.clear();
    bool plain = noProblem;
    for (size_t m = 0; m < members_.size() && plain; ++m) {
      const Member& member = members_[m];
      plain = member.plain && member.isText && member.field != kNoField &&
              memberOfField_[member.field] == m && member.typeName == nullptr;
    }
    absent_.clear();
    if (!plain || members_.empty()) return;
    for (const Member& member : members_) {
      shape_.push_back({"\"" + member.key + "\":", member.field,
                        IsIntegerKind(schema_.fields[member.field].kind)});
    }
    for (size_t f = 0; f < memberOfField_.size(); ++f) {
      if (memberOfField_[f] == kNoMember) absent_.push_back(f);
    }
  }

  // Reads the members of a record after its opening brace when it is
  // written as the one before it was (shape_): the same keys in the same
  // order, each followed by a text, with no whitespace. A plain text is
  // pointed at where it lies; any other text is read as a token. Reads
  // nothing otherwise, and the record is read the general way; read so, it
  // would give the same boxes and no problem.
  //
  // With `building`, each box is stored in the record as it is read instead
  // (a field the record does not name gets an empty box), and a problem
  // with any of them also sends the record back to be read the general
  // way, which names the problems in field order.
  bool ReadAsBefore(Building* building) {
    if (shape_.empty()) return false;
    if (building) building->touched = true;
    const uint64_t begin = input_->Offset();
    for (size_t m = 0; m < shape_.size(); ++m) {
      const ShapeMember& member = shape_[m];
      const std::string& prefix = member.prefix;  // "key":
      const auto* run = reinterpret_cast<const unsigned char*>(input_->Run());
      const size_t n = input_->RunLength();
      if (n <= prefix.size() || !BeginsWith(run, prefix) || run[prefix.size()] != '"') {
        return Back(begin);
      }
      const size_t start = prefix.size() + 1;
      const char* value = reinterpret_cast<const char*>(run + start);
      const size_t room = n - start;
      if (building && member.integer) {
        // The usual number, "-?[0-9]+" written as a text, is taken as its
        // digits are read.
        bool minus = false;
        uint64_t magnitude = 0;
        const size_t k = IntegerSyntax::ReadPlain(value, room, &minus, &magnitude);
        if (k != 0 && k < room && value[k] == '"' &&
            building->builder->StoreNumber(member.field, minus, magnitude, building->record)) {
          input_->Skip(start + k + 1);
          if (!TakeAfterMember(m)) return Back(begin);
          continue;
        }
      }
      const size_t length = PlainStringBytes(run + start, room);
      std::string_view text;
      if (length < room && value[length] == '"') {
        text = std::string_view(value, length);
        held_[member.field] = {input_->Offset() + start, length};
        input_->Skip(start + length + 1);
      } else {
        // A text with escapes, or one that goes on past the buffer. Only
        // such a text can hold a LF (a memo's line break).
        input_->Skip(prefix.size());
        std::string& read = texts_[member.field];
        if (lexer_->Scan(&read) != Token::value_string) return Back(begin);
        if (memo_[member.field]) read = MemoLineBreaks(read);
        held_[member.field].length = kNotHeld;
        text = read;
      }
      if (building && !building->builder->StoreQuietly(member.field, text, building->record)) {
        return Back(begin);
      }
      if (!TakeAfterMember(m)) return Back(begin);
    }
    if (building) {
      for (size_t f : absent_) {
        if (!building->builder->StoreQuietly(f, std::string_view(), building->record)) {
          return Back(begin);
        }
      }
      if (!building->builder->StoreFixedQuietly(building->record)) return Back(begin);
      building->done = true;
    }
    return true;
  }

  // Reads the comma after member `m` of shape_, or the closing brace after
  // the last; false when it is not there.
  bool TakeAfterMember(size_t m) {
    const char end = m + 1 < shape_.size() ? ',' : '}';
    if (input_->RunLength() == 0 || input_->Current() != end) return false;
    input_->Advance();
    return true;
  }

  // Goes back to `offset` in the record, forgetting the texts read since.
  bool Back(uint64_t offset) {
    input_->MoveBack(offset);
    for (const ShapeMember& member : shape_) held_[member.field] = Held{};
    return false;
  }

  static constexpr size_t kNoField = static_cast<size_t>(-1);
  static constexpr size_t kNoMember = static_cast<size_t>(-1);
  enum class Place { kBefore, kInside, kAfter };
  // One member of a record: its key, its field (or kNoField), and its
  // text, or the type name of a value that is no text.
  struct Member {
    std::string key;
    bool plain = false;   // the key can be looked for as it is written (IsPlainKey)
    bool isText = false;  // the value was a text, not a number or anything else
    size_t field = kNoField;
    std::string text;
    const char* typeName = nullptr;
    bool repeated = false;  // the key came again later in the record
  };

  // The document is not what the first pass saw: the library's parser
  // names the fault (or the file changed between the passes). Read in one
  // pass, it is not what was hoped for: it is to be read again, checked.
  bool Fault() {
    place_ = Place::kAfter;
    if (!fault_.ok() || readAgain_) return false;
    lexer_.reset();
    if (recordsMember_ == 0) {
      readAgain_ = true;
      return false;
    }
    Survey survey;
    fault_ = FaultOf(*input_, &survey);
    if (fault_.ok()) fault_ = Status::Of(StatusCode::kInputChanged, {});
    return false;
  }

  // A value that is complete in one token.
  bool Scalar(Token token) {
    switch (token) {
      case Token::value_string:
      case Token::value_integer:
      case Token::value_unsigned:
      case Token::literal_true:
      case Token::literal_false:
      case Token::literal_null:
        return true;
      case Token::value_float:
        return std::isfinite(lexer_->Float());
      default:
        return false;
    }
  }

  // Reads a member's name (`token`, then the colon).
  bool Name(Token token) {
    return token == Token::value_string && lexer_->Scan() == Token::name_separator;
  }

  // Reads past the value that starts with `token`, checking it.
  bool SkipValue(Token token) {
    std::vector<bool> open;  // the containers open: true for an object
    for (;;) {
      bool ended = true;
      if (token == Token::begin_object || token == Token::begin_array) {
        const bool object = token == Token::begin_object;
        token = lexer_->Scan();
        if (token != (object ? Token::end_object : Token::end_array)) {
          open.push_back(object);
          if (object) {
            if (!Name(token)) return Fault();
            token = lexer_->Scan();
          }
          ended = false;
        }
      } else if (!Scalar(token)) {
        return Fault();
      }
      if (!ended) continue;
      // A value has ended: what follows it in the containers around it.
      for (;;) {
        if (open.empty()) return true;
        token = lexer_->Scan();
        if (token == Token::value_separator) {
          if (open.back()) {
            if (!Name(lexer_->Scan())) return Fault();
          }
          token = lexer_->Scan();
          break;
        }
        if (token != (open.back() ? Token::end_object : Token::end_array)) return Fault();
        open.pop_back();
      }
    }
  }

  // A "table" member of the document (its value starts with `token`) that
  // names another table than this one, as patch checks it.
  void NoteTable(Token token) {
    if (token != Token::value_string) {
      otherTable_ = Status::Of(StatusCode::kImportOtherTable, {"", schema_.name, "1"});
    } else if (lexer_->Text() != schema_.name) {
      otherTable_ =
          Status::Of(StatusCode::kImportOtherTable, {std::string(lexer_->Text()), schema_.name});
    }
  }

  // Reports once a "table" member that names another table.
  void ReportTable(std::vector<ImportProblem>* problems) {
    if (otherTable_.ok() || tableReported_) return;
    tableReported_ = true;
    problems->push_back({{ImportPlace::Kind::kFile, 0}, "", otherTable_});
  }

  // Reads up to the opening bracket of the records list.
  bool FindRecords() {
    if (lexer_->Scan() != Token::begin_object) return Fault();
    int seen = 0;
    Token token = lexer_->Scan();
    for (;;) {
      if (token != Token::value_string) return Fault();
      const bool records =
          lexer_->Text() == "records" && (recordsMember_ == 0 || ++seen == recordsMember_);
      const bool table = lexer_->Text() == "table";
      if (lexer_->Scan() != Token::name_separator) return Fault();
      token = lexer_->Scan();
      if (table) NoteTable(token);
      if (records) {
        if (token != Token::begin_array) return Fault();
        place_ = Place::kInside;
        first_ = true;
        return true;
      }
      if (!SkipValue(token)) return false;
      if (lexer_->Scan() != Token::value_separator) return Fault();
      token = lexer_->Scan();
    }
  }

  // Reads the members after the records list and the end of the document.
  void ReadToTheEnd() {
    for (;;) {
      Token token = lexer_->Scan();
      if (token == Token::end_object) break;
      if (token != Token::value_separator || !Name(lexer_->Scan())) {
        Fault();
        return;
      }
      // Another "records" member: the last one counts.
      if (recordsMember_ == 0 && lexer_->Text() == "records") {
        Fault();
        return;
      }
      const bool table = lexer_->Text() == "table";
      const Token value = lexer_->Scan();
      if (table) NoteTable(value);
      if (!SkipValue(value)) return;
    }
    if (lexer_->Scan() != Token::end_of_input) Fault();
  }

  // Reads a record's members into members_ after its opening brace, the
  // value of the member that gives a field straight into its box (held_
  // or texts_). A key that appears again keeps its first place and is
  // marked repeated (a problem); a field is given by the first key that
  // names it.
  bool ReadMembers() {
    size_t count = 0;
    // Records mostly name their members in the same order: the member in
    // this place of the record before most likely has this key, and is
    // looked for first as it was written there.
    bool inPlace = KeyInPlace(count);
    Token token = inPlace ? Token::value_string : lexer_->Scan();
    if (token != Token::end_object) {
      for (;;) {
        if (token != Token::value_string) return Fault();
        std::string& read = lexer_->Text();
        if (!inPlace) inPlace = count < members_.size() && members_[count].key == read;
        const std::string& key = inPlace ? members_[count].key : read;
        const size_t field = inPlace ? members_[count].field : FieldOf(key);
        // A key met before in this record keeps its member. Only a field
        // already named in this record can have one.
        size_t index = kNoMember;
        if (field == kNoField || memberOfField_[field] != kNoMember) {
          for (size_t m = 0; m < count && index == kNoMember; ++m) {
            if (members_[m].field == field && members_[m].key == key) index = m;
          }
        }
        if (index == kNoMember) {
          if (count == members_.size()) members_.emplace_back();
          index = count++;
          if (!inPlace) {
            members_[index].key.swap(read);
            members_[index].plain = IsPlainKey(members_[index].key);
          }
          members_[index].field = field;
          members_[index].repeated = false;
          if (field != kNoField && memberOfField_[field] == kNoMember) {
            memberOfField_[field] = index;
          }
        } else {
          members_[index].repeated = true;
        }
        Member* member = &members_[index];
        const bool gives = field != kNoField && memberOfField_[field] == index;
        std::string* value = gives ? &texts_[field] : &member->text;
        if (!lexer_->Take(':')) return Fault();
        uint64_t at = 0;
        size_t length = 0;
        if (lexer_->TakePlainString(&at, &length)) {
          token = Token::value_string;
          if (gives) held_[field] = {at, length};
        } else {
          value->clear();  // a value that is no text leaves it as it is
          token = lexer_->Scan(value);
          if (gives) held_[field].length = kNotHeld;
        }
        member->isText = token == Token::value_string;
        member->typeName = nullptr;
        switch (token) {
          case Token::value_string:
            break;
          case Token::value_integer:
            *value = std::to_string(lexer_->Integer());
            break;
          case Token::value_unsigned:
            *value = std::to_string(lexer_->Unsigned());
            break;
          case Token::value_float:
            member->typeName = "number";
            break;
          case Token::literal_true:
          case Token::literal_false:
            member->typeName = "boolean";
            break;
          case Token::literal_null:
            member->typeName = "null";
            break;
          case Token::begin_object:
            member->typeName = "object";
            break;
          case Token::begin_array:
            member->typeName = "array";
            break;
          default:
            return Fault();
        }
        // A text or an integer is whole; anything else is checked, and
        // leaves the box empty.
        if (member->typeName != nullptr) {
          value->clear();
          if (!SkipValue(token)) return false;
        }
        if (!lexer_->Take(',')) {
          if (lexer_->Take('}')) break;
          return Fault();
        }
        inPlace = KeyInPlace(count);
        token = inPlace ? Token::value_string : lexer_->Scan();
      }
    }
    members_.resize(count);
    return true;
  }

  // Whether the next key is the one of member `index` of the record before,
  // written as it is, read in place.
  bool KeyInPlace(size_t index) {
    return index < members_.size() && members_[index].plain &&
           lexer_->TakeString(members_[index].key);
  }

  // Whether `key` can be looked for as it is written: no quote, backslash
  // or control character (it is well-formed UTF-8, having been read).
  static bool IsPlainKey(const std::string& key) {
    return std::none_of(key.begin(), key.end(), [](char c) {
      return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
  }

  // The field a key names, remembered for the keys met before.
  size_t FieldOf(const std::string& key) {
    auto known = fieldOfKey_.find(key);
    if (known != fieldOfKey_.end()) return known->second;
    std::optional<size_t> field = FindField(schema_, key);
    size_t result = field ? *field : kNoField;
    if (fieldOfKey_.size() < 4096) fieldOfKey_.emplace(key, result);
    return result;
  }

  const TableSchema& schema_;
  std::unique_ptr<InputBytes> input_;
  std::unique_ptr<JsonTokens> lexer_;
  // Which "records" member of the root holds the records (1 = the first),
  // or 0 for the first in a file read in one pass.
  int recordsMember_;
  Status otherTable_;  // a "table" member that names another table
  bool tableReported_ = false;
  Status fault_;
  bool readAgain_ = false;
  Place place_ = Place::kBefore;
  bool first_ = true;
  size_t next_ = 0;
  size_t current_ = 0;
  // Where a box's text lies in the input, unless length is kNotHeld (the
  // text is then in texts_); a length of 0 is the empty text.
  struct Held {
    uint64_t at = 0;
    size_t length = 0;
  };
  static constexpr size_t kNotHeld = static_cast<size_t>(-1);
  std::vector<Held> held_;          // per field, in the current record
  std::vector<std::string> texts_;  // per field: its box text, when not held
  // The members of the record last read, written as they were, when each
  // was plain (see TakeShape); empty otherwise.
  struct ShapeMember {
    std::string prefix;  // "key":
    size_t field;
    bool integer;  // an integer field
  };
  std::vector<ShapeMember> shape_;
  std::vector<size_t> absent_;         // the fields that records of that shape do not name
  std::vector<Member> members_;        // of the current record, in the order of their keys
  std::vector<size_t> memberOfField_;  // per field: the member that gives it in the current record
  std::vector<char> memo_;             // per field: whether its box is a memo
  std::unordered_map<std::string, size_t> fieldOfKey_;
};

}  // namespace

Status OpenJsonSource(const TableSchema& schema, std::unique_ptr<InputBytes> input,
                      std::unique_ptr<ImportSource>* source) {
  if (Status wide = RefuseWideText(*input); !wide.ok()) return wide;
  Outline outline = OutlineOf(*input);
  if (!input->status().ok()) return input->status();
  if (!outline.sure) {
    // Not what an import file looks like: the library's parser says why.
    Survey survey;
    if (Status fault = FaultOf(*input, &survey); !fault.ok()) return fault;
    if (!survey.rootIsObject || survey.recordsMembers == 0 || !survey.lastIsArray) {
      return Status::Of(StatusCode::kImportShape, {});
    }
    outline.recordsMembers = survey.recordsMembers;
  }
  *source = std::make_unique<JsonSource>(schema, std::move(input), outline.recordsMembers);
  return Status::Ok();
}

Status OpenJsonSourceInOnePass(const TableSchema& schema, std::unique_ptr<InputBytes> input,
                               std::unique_ptr<ImportSource>* source) {
  if (Status wide = RefuseWideText(*input); !wide.ok()) return wide;
  *source = std::make_unique<JsonSource>(schema, std::move(input), 0);
  return Status::Ok();
}

}  // namespace tbl
