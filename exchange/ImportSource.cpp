#include "exchange/ImportSource.h"

namespace tbl {

bool ImportSource::NextBuilt(const RecordImport& builder, uint8_t* record,
                             std::vector<ImportProblem>* problems,
                             std::vector<FieldProblem>* fieldProblems, Status* built) {
  if (!Next(&boxes_, problems)) return false;
  *built = builder.Build(boxes_, record, fieldProblems);
  return true;
}

}  // namespace tbl
