// The sentences of the table check's problems, beside the reasons of
// words/Reasons.h: the core hands over a problem's kind and facts, and
// the window and tbltool say it with these words.
#pragma once

#include <string>

#include "exchange/TableCheck.h"

namespace tbl {

// One Chinese sentence saying what is wrong and where.
std::string DescribeProblem(const TableProblem& problem);

}  // namespace tbl
