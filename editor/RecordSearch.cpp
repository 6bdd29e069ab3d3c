/*
 * Matches records against a trimmed, ASCII-lowercased needle and scans the table in pieces,
 * keeping two sorted lists of matching record indices. RecordMatcher::Test checks the ID column
 * (column 0) first, then either every box or column 1. RecordSearch::Step reads records through
 * the reader into a reused buffer and files each into exact_ or others_ by the result. Appended,
 * Removed and Inserted shift those indices and scanned_ so they keep naming the same records.
 */
#include "editor/RecordSearch.h"

#include <algorithm>
#include <utility>

#include "editor/RecordBoxes.h"

namespace tbl {

namespace {

// Only A to Z change; every other byte, including each byte of a multi-byte UTF-8 sequence, passes
// through unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `hay` contains `needle` (already in lower case), Latin letters of
// `hay` compared in lower case. UTF-8 bytes above 127 compare as they are,
// so a character never matches part of another.
bool ContainsFolded(const std::string& hay, const std::string& needle) {
  if (needle.empty()) return true;
  if (hay.size() < needle.size()) return false;
  // Only the hay byte is folded, because the constructor already lowered the needle.
  const auto equal = [](char a, char b) { return LowerAscii(a) == b; };
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), equal) != hay.end();
}

// Whole-text equality with the same folding, used for the exact-ID test: ID "42" equals needle
// "42" but "420" does not.
bool EqualFolded(const std::string& text, const std::string& needle) {
  if (text.size() != needle.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (LowerAscii(text[i]) != needle[i]) return false;
  }
  return true;
}

// Trims only space characters, not tabs: "  ab " gives "ab", and a text of nothing but spaces
// gives an empty needle.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

RecordMatcher::RecordMatcher(const TableSchema& schema, const SearchQuery& query)
    : schema_(schema), allFields_(query.allFields) {
  needle_ = Trimmed(query.text);
  // Lowering once here lets every comparison fold only the record's side.
  for (char& c : needle_) c = LowerAscii(c);
  // A decimal ID shows only digits and a minus sign: anything else in the
  // needle spares reading the ID of every record.
  idCanContain_ = ColumnPlace(schema, 0).kind != FieldKind::Int32 ||
                  needle_.find_first_not_of("-0123456789") == std::string::npos;
}

MatchKind RecordMatcher::Test(const uint8_t* record) const {
  if (needle_.empty()) return MatchKind::Contains;
  bool contains = false;
  if (idCanContain_) {
    const std::string id = ColumnText(schema_, 0, record);
    // An exact ID returns before any other column is read, so the record lands in exact_ even if
    // other text matches too.
    if (EqualFolded(id, needle_)) return MatchKind::ExactId;
    contains = ContainsFolded(id, needle_);
  }
  if (contains) return MatchKind::Contains;
  // With allFields set, column 1 is not tested on its own; only the box texts are searched.
  if (allFields_) {
    for (const std::string& box : RecordToBoxes(schema_, record)) {
      if (ContainsFolded(box, needle_)) return MatchKind::Contains;
    }
    return MatchKind::None;
  }
  return ContainsFolded(ColumnText(schema_, 1, record), needle_) ? MatchKind::Contains
                                                                 : MatchKind::None;
}

bool RecordMatcher::BoxMatches(const std::string& boxText) const {
  return !needle_.empty() && ContainsFolded(boxText, needle_);
}

RecordSearch::RecordSearch(const TableSchema& schema, const SearchQuery& query, int64_t rowCount,
                           RecordReader read)
    : matcher_(schema, query),
      recordSize_(schema.recordSize),
      read_(std::move(read)),
      total_(rowCount) {}

Status RecordSearch::Step(int64_t rows) {
  // Read in pieces of about 256 KiB, whatever the slice.
  const int64_t piece = std::max<int64_t>(1, (256 << 10) / std::max<uint32_t>(1, recordSize_));
  // Clamping keeps Step from reading past total_; zero or negative rows reads nothing.
  int64_t left = std::min(rows, total_ - scanned_);
  while (left > 0) {
    const int64_t count = std::min(left, piece);
    buffer_.resize(static_cast<size_t>(count) * recordSize_);
    if (Status read = read_(scanned_, count, buffer_.data()); !read.ok()) {
      // Setting scanned_ to total_ makes done() true, so callers stop stepping.
      scanned_ = total_;
      return read;
    }
    for (int64_t i = 0; i < count; ++i) {
      switch (matcher_.Test(buffer_.data() + static_cast<size_t>(i) * recordSize_)) {
        case MatchKind::ExactId:
          // Indices are pushed in increasing order, which keeps each list sorted for the binary
          // searches in IndexOf, Removed and Inserted.
          exact_.push_back(scanned_ + i);
          break;
        case MatchKind::Contains:
          others_.push_back(scanned_ + i);
          break;
        case MatchKind::None:
          break;
      }
    }
    scanned_ += count;
    left -= count;
  }
  return Status::Ok();
}

int64_t RecordSearch::At(int64_t k) const {
  const auto exact = static_cast<int64_t>(exact_.size());
  // A k at or past exactCount indexes others_; k must be below size(), since nothing checks it.
  return k < exact ? exact_[static_cast<size_t>(k)] : others_[static_cast<size_t>(k - exact)];
}

std::optional<int64_t> RecordSearch::IndexOf(int64_t record) const {
  auto at = std::lower_bound(exact_.begin(), exact_.end(), record);
  if (at != exact_.end() && *at == record) return at - exact_.begin();
  at = std::lower_bound(others_.begin(), others_.end(), record);
  if (at != others_.end() && *at == record) {
    return static_cast<int64_t>(exact_.size()) + (at - others_.begin());
  }
  return std::nullopt;
}

std::optional<int64_t> RecordSearch::Appended(const uint8_t* record) {
  // done() must be read before total_ grows. A running search only counts the new record, and Step
  // reaches it later.
  const bool finished = done();
  const int64_t index = total_++;
  if (!finished) return std::nullopt;
  scanned_ = total_;
  switch (matcher_.Test(record)) {
    case MatchKind::ExactId:
      exact_.push_back(index);
      return static_cast<int64_t>(exact_.size()) - 1;
    case MatchKind::Contains:
      others_.push_back(index);
      // Example: with 2 exact and 3 other matches, a new Contains match goes last at index 5 - 1 =
      // 4, while an ExactId match takes index 2 and pushes the others up by one.
      return size() - 1;
    case MatchKind::None:
      break;
  }
  return std::nullopt;
}

void RecordSearch::Removed(int64_t record) {
  for (std::vector<int64_t>* list : {&exact_, &others_}) {
    auto at = std::lower_bound(list->begin(), list->end(), record);
    // erase returns the element after the removed one, so the loop lowers every later index by
    // one.
    if (at != list->end() && *at == record) at = list->erase(at);
    for (; at != list->end(); ++at) --*at;
  }
  // If the removed record was already scanned, the scanned count shrinks; otherwise scanned_ now
  // names the next unscanned record.
  if (record < scanned_) --scanned_;
  --total_;
}

void RecordSearch::Inserted(int64_t record, const uint8_t* bytes) {
  for (std::vector<int64_t>* list : {&exact_, &others_}) {
    // Indices at or after `record` move up first, so the new record's index is free before it is
    // tested.
    for (auto at = std::lower_bound(list->begin(), list->end(), record); at != list->end(); ++at) {
      ++*at;
    }
  }
  ++total_;
  // A record at or past scanned_ will be read by Step later; testing it here as well would count
  // it twice.
  if (record >= scanned_) return;
  ++scanned_;
  std::vector<int64_t>* list = nullptr;
  switch (matcher_.Test(bytes)) {
    case MatchKind::ExactId:
      list = &exact_;
      break;
    case MatchKind::Contains:
      list = &others_;
      break;
    case MatchKind::None:
      return;
  }
  // lower_bound keeps the list sorted, and `record` cannot already be present because every index
  // at or after it was just shifted.
  list->insert(std::lower_bound(list->begin(), list->end(), record), record);
}

}  // namespace tbl
