#include "exchange/CsvFormat.h"

#include <cstring>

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

bool CsvReader::Next(std::vector<std::string>* cells, Status* problem, bool* blank) {
  *problem = Status::Ok();
  InputBytes& in = *input_;
  if (in.AtEnd()) return false;
  ++row_;
  size_t count = 0;         // cells read so far
  bool anyContent = false;  // whether any cell holds a byte
  std::string* cell = nullptr;
  auto append = [&](const char* bytes, size_t n) {
    if (n == 0) return;
    anyContent = true;
    if (cell) cell->append(bytes, n);
  };
  auto crLfAhead = [&] { return in.Ensure(2) && in.Run()[0] == '\r' && in.Run()[1] == '\n'; };
  auto finish = [&] {
    if (cells) cells->resize(count);
    if (blank) *blank = count == 1 && !anyContent;
    return true;
  };
  while (true) {
    if (cells) {
      if (count == cells->size()) cells->emplace_back();
      cell = &(*cells)[count];
      cell->clear();
    }
    // At the start of a cell.
    if (!in.AtEnd() && in.Current() == '"') {
      in.Advance();
      bool closed = false;
      while (!in.AtEnd()) {
        const char* run = in.Run();
        const size_t n = in.RunLength();
        const void* quote = std::memchr(run, '"', n);
        if (!quote) {
          append(run, n);
          in.Skip(n);
          continue;
        }
        const size_t k = static_cast<size_t>(static_cast<const char*>(quote) - run);
        append(run, k);
        in.Skip(k + 1);
        if (!in.AtEnd() && in.Current() == '"') {
          append("\"", 1);
          in.Advance();
        } else {
          closed = true;
          break;
        }
      }
      if (!closed) {
        *problem = Status::Invalid("引号没有闭合");
        return finish();
      }
      bool atEnd = in.AtEnd() || in.Current() == ',' || in.Current() == '\n' || crLfAhead();
      if (!atEnd) {
        *problem = Status::Invalid("闭合的引号后面还有字符");
        SkipToLineEnd();
        return finish();
      }
    } else {
      while (!in.AtEnd()) {
        const char* run = in.Run();
        const size_t n = in.RunLength();
        size_t k = 0;
        while (k < n) {
          const char c = run[k];
          if (c == ',' || c == '\n' || c == '\r' || c == '"') break;
          ++k;
        }
        append(run, k);
        in.Skip(k);
        if (k == n) continue;
        const char c = run[k];
        if (c == '\r') {
          if (crLfAhead()) break;
          append("\r", 1);
          in.Advance();
          continue;
        }
        if (c == '"') {
          *problem = Status::Invalid("没有引号的单元格中含有引号");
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

}  // namespace tbl
