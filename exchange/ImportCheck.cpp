#include "exchange/ImportCheck.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "editor/FieldConversion.h"
#include "editor/TextCodec.h"
#include "editor/Utf8.h"
#include "schemas/FieldKinds.h"
#include "tablefile/LittleEndian.h"

namespace tbl {

namespace {

// A text that is not of its field's kind. Only its first 64 characters are
// kept, so that a huge cell does not flood the report.
Status RefusedText(const FieldSpec& field, std::string_view text) {
  constexpr size_t kMaxCharacters = 64;
  size_t pos = 0;
  for (size_t shown = 0; pos < text.size() && shown < kMaxCharacters; ++shown) {
    size_t length = Utf8CharacterLength(text, pos);
    pos += length == 0 ? 1 : length;  // a stray byte counts as one character
  }
  const bool cut = pos < text.size();
  return Status::Of(StatusCode::kImportNotOfKind,
                    {std::string(text.substr(0, pos)), cut ? "1" : "", KindName(field.kind),
                     std::to_string(field.width)});
}

}  // namespace

RecordImport::RecordImport(const TableSchema& schema) : schema_(schema) {
  // Fields and fixed fields are each in record order; merge the two runs so
  // that the record is filled front to back, as BoxesToRecord does.
  size_t f = 0;
  size_t x = 0;
  while (f < schema.fields.size() || x < schema.fixed.size()) {
    Step step;
    step.fixed = f == schema.fields.size() ||
                 (x < schema.fixed.size() && schema.fixed[x].offset < schema.fields[f].offset);
    step.index = step.fixed ? x++ : f++;
    if (!step.fixed) {
      const FieldSpec& field = schema.fields[step.index];
      step.offset = field.offset;
      if (IsIntegerKind(field.kind)) {
        step.bytes = KindWidth(field.kind);
        step.integer.emplace(static_cast<int>(step.bytes) * 8, IsSignedKind(field.kind));
      } else if (field.kind == FieldKind::Text && field.width > 0) {
        step.text = true;
        step.bytes = field.width;
      }
    }
    if (!step.fixed) stepOfField_.push_back(steps_.size());
    steps_.push_back(std::move(step));
  }
  // Whether any two fields or fixed fields share a byte.
  std::vector<std::pair<uint64_t, uint64_t>> spans;  // [begin, end) of each
  for (const FieldSpec& field : schema.fields)
    spans.emplace_back(field.offset, field.offset + field.width);
  for (const FixedField& fixed : schema.fixed)
    spans.emplace_back(fixed.offset, fixed.offset + fixed.width);
  std::sort(spans.begin(), spans.end());
  apart_ = true;
  for (size_t k = 1; k < spans.size(); ++k)
    apart_ = apart_ && spans[k].first >= spans[k - 1].second;
  // What the layout holds that no record can be built with: a constant that
  // cannot be stored, a field of no known kind (an empty text is stored by
  // every kind that is known).
  std::vector<uint8_t> scratch(schema.recordSize, 0);
  for (const Step& step : steps_) {
    if (step.fixed) {
      layout_ = StoreFixedField(schema.fixed[step.index], scratch.data());
    } else if (const FieldSpec& field = schema.fields[step.index]; field.kind != FieldKind::Text) {
      layout_ = StoreField({field.offset, field.width, field.kind}, "", field.parseDefault,
                           field.name(), scratch.data(), nullptr, field.parseDefaultReal);
    }
    if (!layout_.ok()) break;
  }
}

bool RecordImport::StoreBox(const Step& step, std::string_view text, uint8_t* record,
                            Status* problem) const {
  // Most integer texts are plain decimal numbers within range.
  if (uint64_t pattern = 0; step.integer && step.integer->ParsePlain(text, &pattern)) {
    StoreInteger(pattern, step.bytes, record + step.offset);
    return true;
  }
  // Most texts are of the usual characters and fit: encoded in place, with
  // the zero after them already there. Any other text leaves the field all
  // zero again for the general path, which also names the fault.
  if (step.text) {
    char* at = reinterpret_cast<char*>(record + step.offset);
    if (EncodeGbkPlain(text, at, step.bytes - 1) != std::string_view::npos) return true;
    std::memset(at, 0, step.bytes);
  }
  const FieldSpec& field = schema_.fields[step.index];
  const FieldPlace place{field.offset, field.width, field.kind};
  bool defaulted = false;
  if (Status stored = StoreField(place, text, field.parseDefault, field.name(), record, &defaulted,
                                 field.parseDefaultReal);
      !stored.ok()) {
    // Only a text fails to be stored; any other failure is the layout's.
    if (field.kind != FieldKind::Text) return true;
    if (problem) *problem = std::move(stored);
    return false;
  }
  if (field.kind != FieldKind::Text && defaulted && !text.empty()) {
    if (problem) *problem = RefusedText(field, text);
    return false;
  }
  return true;
}

void RecordImport::Build(const std::vector<std::string_view>& boxes, uint8_t* record,
                         std::vector<FieldProblem>* problems) const {
  // Held in locals: the stores into the record could otherwise be taken to
  // change them, and they would be read again for every field.
  const std::string_view* const box = boxes.data();
  const size_t boxCount = boxes.size();
  Status problem;
  for (const Step *step = steps_.data(), *end = step + steps_.size(); step != end; ++step) {
    if (step->fixed) {
      StoreFixedField(schema_.fixed[step->index], record);  // refused by layout() if it fails
      continue;
    }
    const size_t f = step->index;
    if (!StoreBox(*step, f < boxCount ? box[f] : std::string_view(), record, &problem)) {
      problems->push_back({f, std::move(problem)});
    }
  }
}

bool RecordImport::StoreQuietly(size_t field, std::string_view text, uint8_t* record) const {
  return StoreBox(steps_[stepOfField_[field]], text, record, nullptr);
}

bool RecordImport::StoreFixedQuietly(uint8_t* record) const {
  for (const FixedField& fixed : schema_.fixed) {
    if (!StoreFixedField(fixed, record).ok()) return false;
  }
  return true;
}

std::vector<FieldProblem> CheckImportBoxes(const TableSchema& schema,
                                           const std::vector<std::string>& boxes) {
  std::vector<FieldProblem> problems;
  std::vector<uint8_t> scratch(schema.recordSize, 0);
  for (size_t f = 0; f < schema.fields.size(); ++f) {
    const FieldSpec& field = schema.fields[f];
    const std::string& text = f < boxes.size() ? boxes[f] : std::string();
    const FieldPlace place{field.offset, field.width, field.kind};
    if (field.kind == FieldKind::Text) {
      Status stored = StoreField(place, text, field.parseDefault, field.name(), scratch.data());
      if (!stored.ok()) problems.push_back({f, std::move(stored)});
    } else if (!text.empty() && !AcceptsText(place, text)) {
      problems.push_back({f, RefusedText(field, text)});
    }
  }
  return problems;
}

}  // namespace tbl
