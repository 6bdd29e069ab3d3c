#include "exchange/CsvFormat.h"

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

bool CsvReader::Next(std::vector<std::string>* cells, Status* problem) {
  cells->clear();
  *problem = Status::Ok();
  if (pos_ >= text_.size()) return false;
  ++row_;
  std::string cell;
  while (true) {
    // At the start of a cell.
    if (pos_ < text_.size() && text_[pos_] == '"') {
      ++pos_;
      bool closed = false;
      while (pos_ < text_.size()) {
        char c = text_[pos_++];
        if (c != '"') {
          cell.push_back(c);
        } else if (pos_ < text_.size() && text_[pos_] == '"') {
          cell.push_back('"');
          ++pos_;
        } else {
          closed = true;
          break;
        }
      }
      if (!closed) {
        *problem = Status::Invalid("引号没有闭合");
        return true;
      }
      bool atEnd = pos_ >= text_.size() || text_[pos_] == ',' || text_[pos_] == '\n' ||
                   text_.substr(pos_, 2) == "\r\n";
      if (!atEnd) {
        *problem = Status::Invalid("闭合的引号后面还有字符");
        SkipToLineEnd();
        return true;
      }
    } else {
      while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (c == ',' || c == '\n' || text_.substr(pos_, 2) == "\r\n") break;
        if (c == '"') {
          *problem = Status::Invalid("没有引号的单元格中含有引号");
          SkipToLineEnd();
          return true;
        }
        cell.push_back(c);
        ++pos_;
      }
    }
    cells->push_back(std::move(cell));
    cell.clear();
    if (pos_ >= text_.size()) return true;
    if (text_[pos_] == ',') {
      ++pos_;
      continue;
    }
    pos_ += text_[pos_] == '\n' ? 1 : 2;  // LF or CR LF
    return true;
  }
}

void CsvReader::SkipToLineEnd() {
  size_t end = text_.find('\n', pos_);
  pos_ = end == std::string_view::npos ? text_.size() : end + 1;
}

bool IsBlankCsvRow(const std::vector<std::string>& cells) {
  return cells.size() == 1 && cells[0].empty();
}

}  // namespace tbl
