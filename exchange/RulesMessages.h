// The sentence that names what is wrong with a rules file, for both
// programs: "规则文件“FILE”：POINTER：what".
#pragma once

#include <string>

#include "exchange/RulesFile.h"

namespace tbl {

// Starts the line with the file's name in corner quotes, then adds the pointer only when it is
// non-empty, each followed by a full-width colon. Each kind then appends its own wording built
// from f.text, and an unknown field also names f.table.
inline std::string RulesFaultLine(const std::string& file, const RulesFault& f) {
  using Kind = RulesFault::Kind;
  std::string line = "规则文件“" + file + "”：";
  if (!f.pointer.empty()) line += f.pointer + "：";
  // kNone falls through to the bare prefix, as does any kind the switch does not list.
  switch (f.kind) {
    case Kind::kNone:
      break;
    case Kind::kNotJson:
      return line + f.text + "：不是有效的 JSON";
    case Kind::kUnknownKey:
      return line + "不认识的键";
    case Kind::kWrongType:
      return line + "应是" + f.text;
    case Kind::kUnknownTable:
      return line + "没有表“" + f.text + "”";
    case Kind::kUnknownField:
      return line + "表 " + f.table + " 没有字段“" + f.text + "”";
    case Kind::kNotNumeric:
      return line + "字段“" + f.text + "”不是整数，不能有范围、枚举或标志";
    case Kind::kRefToText:
      return line + "字段“" + f.text + "”既不是整数也不是文本，不能引用";
    case Kind::kSeparatorNotText:
      return line + "字段“" + f.text + "”不是文本，不能有分隔符";
    case Kind::kBadValue:
      return line + "“" + f.text + "”不是这里可用的整数";
    case Kind::kRepeatedValue:
      return line + "值 " + f.text + " 给出了不止一次";
    case Kind::kRefLoop:
      return line + "引用绕成了圈：" + f.text;
  }
  return line;
}

}  // namespace tbl
