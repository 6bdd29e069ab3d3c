// The sentence of an import's problem, beside the reasons of
// words/Reasons.h: the importer hands over the place and the failure,
// and the window and tbltool say them with these words.
#pragma once

#include <string>

#include "exchange/ImportSource.h"
#include "words/Reasons.h"

namespace tbl {

// "第 3 行，列“颜色”：<what is wrong>", "记录 0：…", "文件：…".
inline std::string DescribeImportProblem(const ImportProblem& p) {
  std::string line;
  switch (p.place.kind) {
    case ImportPlace::Kind::kRow:
      line = "第 " + std::to_string(p.place.number) + " 行";
      break;
    case ImportPlace::Kind::kRecord:
      line = "记录 " + std::to_string(p.place.number);
      break;
    case ImportPlace::Kind::kFile:
      line = "文件";
      break;
  }
  if (!p.column.empty()) line += "，列“" + p.column + "”";
  return line + "：" + Describe(p.problem);
}

}  // namespace tbl
