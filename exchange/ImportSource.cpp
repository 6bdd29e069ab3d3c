/*
 * Default NextBuilt: Next fills the reused boxes_ vector, then the builder's Build turns those
 * texts into the record.
 */
#include "exchange/ImportSource.h"

namespace tbl {

bool ImportSource::NextBuilt(const RecordImport& builder, uint8_t* record,
                             std::vector<ImportProblem>* problems,
                             std::vector<FieldProblem>* fieldProblems) {
  if (!Next(&boxes_, problems)) return false;
  builder.Build(boxes_, record, fieldProblems);
  return true;
}

}  // namespace tbl
