#include "exchange/CsvFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tbl {
namespace {

bool NeedsQuotes(std::string_view cell) {
  return cell.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

void AppendCsvRow(const std::vector<std::string>& cells, std::string* out) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out->push_back(',');
    const std::string& cell = cells[i];
    if (!NeedsQuotes(cell)) {
      out->append(cell);
      continue;
    }
    out->push_back('"');
    for (char c : cell) {
      if (c == '"') out->push_back('"');
      out->push_back(c);
    }
    out->push_back('"');
  }
  out->append("\r\n");
}

CsvReader::CsvReader(std::string_view text)
    : owned_(InputBytes::OfText(std::string(text))), input_(owned_.get()) {}

CsvReader::~CsvReader() = default;

bool CsvReader::SkipPrefix(std::string_view prefix) {
  if (prefix.empty()) return true;  // nothing to compare (and no bytes to compare with)
  if (!input_->Ensure(prefix.size())) return false;
  if (std::memcmp(input_->Run(), prefix.data(), prefix.size()) != 0) return false;
  input_->Skip(prefix.size());
  return true;
}

namespace {

// Whether each byte ends an unquoted cell's run of plain bytes: a comma, a
// quote, CR or LF.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (unsigned char c : {',', '"', '\r', '\n'}) special[c] = true;
  return special;
}();

// Hands out the commas, quotes, CRs and LFs of [begin, limit) front to
// back, from a mask of 64 bytes at a time: each is one bit taken off the
// mask, so finding the end of a cell does not wait for the end of the cell
// before it.
class Specials {
 public:
  Specials(const char* begin, const char* limit)
      : begin_(begin), limit_(limit), mask_(begin < limit ? MaskOf(begin) : 0) {}

  // The first comma, quote, CR or LF at or after the point, or the limit;
  // the point moves just past it.
  const char* Next() {
    while (mask_ == 0) {
      block_ += 64;
      if (block_ >= static_cast<size_t>(limit_ - begin_)) return limit_;
      mask_ = MaskOf(begin_ + block_);
    }
    const char* special = begin_ + block_ + static_cast<size_t>(std::countr_zero(mask_));
    mask_ &= mask_ - 1;
    return special;
  }

  // Moves the point forward to `at` (at most the limit).
  void SkipTo(const char* at) {
    const auto offset = static_cast<size_t>(at - begin_);
    if (offset >= block_ + 64) {
      block_ = offset / 64 * 64;
      mask_ = at < limit_ ? MaskOf(begin_ + block_) : 0;
    }
    mask_ &= ~uint64_t{0} << (offset - block_);
  }

 private:
  // Bit k set when byte k of the (up to) 64 from `base` is special.
  uint64_t MaskOf(const char* base) const {
    uint64_t mask = 0;
    size_t k = 0;
#ifdef __SSE2__
    if (limit_ - base >= 64) {
      const __m128i comma = _mm_set1_epi8(',');
      const __m128i quote = _mm_set1_epi8('"');
      const __m128i cr = _mm_set1_epi8('\r');
      const __m128i lf = _mm_set1_epi8('\n');
      for (; k < 64; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + k));
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, quote)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(special))) << k;
      }
      return mask;
    }
#endif
    const size_t n = static_cast<size_t>(std::min<ptrdiff_t>(64, limit_ - base));
    for (; k < n; ++k) {
      if (kSpecial[static_cast<unsigned char>(base[k])]) mask |= uint64_t{1} << k;
    }
    return mask;
  }

  const char* begin_;
  const char* limit_;
  size_t block_ = 0;  // the offset of the 64 bytes mask_ is of
  uint64_t mask_;     // their specials at or after the point
};

}  // namespace

size_t CsvPlainBytes(const char* at, size_t n) {
  size_t k = 0;
#ifdef __SSE2__
  for (; n - k >= 16; k += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')),
                                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))),
                                         _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special)); mask != 0) {
      return k + static_cast<size_t>(std::countr_zero(mask));
    }
  }
#endif
  while (k < n && !kSpecial[static_cast<unsigned char>(at[k])]) ++k;
  return k;
}

bool CsvReader::NextRowInBuffer(std::vector<std::string_view>* cells) {
  InputBytes& in = *input_;
  const char* const start = in.Run();
  const char* const limit = start + in.RunLength();
  const char* at = start;
  size_t count = 0;
  Specials specials(start, limit);
  for (;;) {
    std::string_view cell;
    const char* stop;  // the comma or line end after the cell
    if (at != limit && *at == '"') {
      ++at;
      std::string* text = nullptr;  // the cell put together, where it has doubled quotes
      for (;;) {
        const char* quote = static_cast<const char*>(std::memchr(at, '"', limit - at));
        if (!quote || quote + 1 == limit) return false;  // the cell may go on past the buffer
        if (!text && quote[1] != '"') {
          cell = std::string_view(at, static_cast<size_t>(quote - at));
          at = quote + 1;
          break;
        }
        if (!text) {
          if (count >= unquoted_.size()) unquoted_.resize(count + 1);
          text = &unquoted_[count];
          text->clear();
        }
        text->append(at, static_cast<size_t>(quote - at));
        at = quote + 1;
        if (*at != '"') break;
        text->push_back('"');  // a doubled quote
        ++at;
      }
      if (text) cell = *text;
      stop = at;
      specials.SkipTo(at + 1);
    } else {
      stop = specials.Next();
      if (stop == limit || *stop == '"') return false;
      if (*stop == '\r' && (stop + 1 == limit || stop[1] != '\n')) return false;  // a lone CR
      cell = std::string_view(at, static_cast<size_t>(stop - at));
    }
    if (count == cells->size()) cells->emplace_back();
    (*cells)[count++] = cell;
    if (*stop == ',') {
      at = stop + 1;
      continue;
    }
    if (*stop == '\n') {
      at = stop + 1;
    } else if (*stop == '\r' && stop + 1 != limit && stop[1] == '\n') {
      at = stop + 2;
    } else {
      return false;  // text after a closing quote
    }
    cells->resize(count);
    in.Skip(static_cast<size_t>(at - start));
    return true;
  }
}

bool CsvReader::NextViews(std::vector<std::string_view>* cells, Status* problem) {
  if (!problem->ok()) *problem = Status::Ok();  // most rows: no Status made and copied
  if (input_->AtEnd()) return false;
  if (NextRowInBuffer(cells)) {
    ++row_;
    return true;
  }
  if (!Next(&kept_, problem)) return false;
  cells->assign(kept_.begin(), kept_.end());
  return true;
}

bool CsvReader::Next(std::vector<std::string>* cells, Status* problem) {
  if (!problem->ok()) *problem = Status::Ok();
  InputBytes& in = *input_;
  if (in.AtEnd()) return false;
  ++row_;
  // Most rows lie whole in the buffer and are well formed.
  if (NextRowInBuffer(&views_)) {
    cells->resize(views_.size());
    for (size_t c = 0; c < views_.size(); ++c) (*cells)[c].assign(views_[c]);
    return true;
  }
  size_t count = 0;  // cells read so far
  auto crLfAhead = [&] { return in.Ensure(2) && in.Run()[0] == '\r' && in.Run()[1] == '\n'; };
  auto finish = [&] {
    cells->resize(count);
    return true;
  };
  while (true) {
    if (count == cells->size()) cells->emplace_back();
    std::string& cell = (*cells)[count];
    cell.clear();
    // At the start of a cell.
    if (!in.AtEnd() && in.Current() == '"') {
      in.Advance();
      bool closed = false;
      while (!in.AtEnd()) {
        const char* run = in.Run();
        const size_t n = in.RunLength();
        const void* quote = std::memchr(run, '"', n);
        if (!quote) {
          cell.append(run, n);
          in.Skip(n);
          continue;
        }
        const size_t k = static_cast<size_t>(static_cast<const char*>(quote) - run);
        cell.append(run, k);
        in.Skip(k + 1);
        if (!in.AtEnd() && in.Current() == '"') {
          cell.push_back('"');
          in.Advance();
        } else {
          closed = true;
          break;
        }
      }
      if (!closed) {
        *problem = Status::Of(StatusCode::kCsvOpenQuote, {});
        return finish();
      }
      bool atEnd = in.AtEnd() || in.Current() == ',' || in.Current() == '\n' || crLfAhead();
      if (!atEnd) {
        *problem = Status::Of(StatusCode::kCsvAfterQuote, {});
        SkipToLineEnd();
        return finish();
      }
    } else {
      while (!in.AtEnd()) {
        const char* run = in.Run();
        const size_t n = in.RunLength();
        const size_t k = CsvPlainBytes(run, n);
        cell.append(run, k);
        in.Skip(k);
        if (k == n) continue;
        const char c = run[k];
        if (c == '\r') {
          if (crLfAhead()) break;
          cell.push_back('\r');
          in.Advance();
          continue;
        }
        if (c == '"') {
          *problem = Status::Of(StatusCode::kCsvStrayQuote, {});
          SkipToLineEnd();
          return finish();
        }
        break;  // a comma or LF
      }
    }
    ++count;
    if (in.AtEnd()) return finish();
    if (in.Current() == ',') {
      in.Advance();
      continue;
    }
    in.Skip(in.Current() == '\n' ? 1 : 2);  // LF or CR LF
    return finish();
  }
}

void CsvReader::SkipToLineEnd() {
  InputBytes& in = *input_;
  while (!in.AtEnd()) {
    const char* run = in.Run();
    const size_t n = in.RunLength();
    const void* lf = std::memchr(run, '\n', n);
    if (lf) {
      in.Skip(static_cast<size_t>(static_cast<const char*>(lf) - run) + 1);
      return;
    }
    in.Skip(n);
  }
}

bool IsBlankCsvRow(const std::vector<std::string>& cells) {
  return cells.size() == 1 && cells[0].empty();
}

bool IsBlankCsvRow(const std::vector<std::string_view>& cells) {
  return cells.size() == 1 && cells[0].empty();
}

}  // namespace tbl
