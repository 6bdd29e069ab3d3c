#include "exchange/Importer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "exchange/InputBytes.h"
#include "tablefile/TableWriter.h"

namespace tbl {

namespace {

// How often the progress is told.
constexpr int64_t kProgressEvery = 1 << 16;

}  // namespace

Importer::Importer(Env* env, const TableSchema& schema)
    : env_(env), schema_(schema), builder_(schema) {}

Status Importer::Open(const ImportInput& input, bool onePass) {
  problems_.clear();
  std::unique_ptr<InputBytes> bytes;
  Status opened = InputBytes::OpenFile(env_, input.path, &bytes);
  if (opened.ok()) {
    opened = input.format == Format::Csv
                 ? OpenCsvSource(schema_, std::move(bytes), input.gbk, &problems_, &source_)
             : onePass ? OpenJsonSourceInOnePass(schema_, std::move(bytes), &source_)
                       : OpenJsonSource(schema_, std::move(bytes), &source_);
  }
  return std::move(opened).In(StatusStep::kReadInput, input.path);
}

void Importer::KeepListed() {
  if (problems_.size() <= kListedProblems) return;
  unlisted_ += static_cast<int64_t>(problems_.size() - kListedProblems);
  problems_.resize(kListedProblems);
}

bool Importer::Convert(uint8_t* record) {
  fieldProblems_.clear();
  if (!source_->NextBuilt(builder_, record, &problems_, &fieldProblems_)) return false;
  ++records_;
  for (const FieldProblem& p : fieldProblems_) {
    problems_.push_back({source_->Where(), source_->ColumnOf(p.field), p.problem});
  }
  KeepListed();
  return true;
}

Status Importer::Run(const std::string& table, const ImportInput& input, ImportResult* result,
                     const Progress& progress) {
  Status imported = Import(table, input, progress);
  result->records = records_;
  result->problems = std::move(problems_);
  result->unlisted = unlisted_;
  result->warning = imported.ok() ? std::move(warning_) : Status::Ok();
  problems_.clear();
  return imported;
}

Status Importer::Import(const std::string& table, const ImportInput& input,
                        const Progress& progress) {
  records_ = 0;
  unlisted_ = 0;
  problems_.clear();
  warning_ = Status::Ok();
  if (!builder_.layout().ok()) return builder_.layout();
  if (Status opened = Open(input, input.format == Format::Json); !opened.ok()) return opened;

  // Every record is read once and built straight into the new file; the
  // first problem stops the writing (the new file is then removed), and the
  // rest of the input is only read for its problems.
  const Status kStopped = Status::Failure(StatusCode::kStopped);
  // Made before it is needed: making it when memory has run out could fail.
  Status outOfMemory = Status::Failure(StatusCode::kOutOfMemory);
  std::vector<uint8_t> scratch(schema_.recordSize);
  Status written;
  for (;;) {
    records_ = 0;
    unlisted_ = 0;
    KeepListed();
    written = kStopped;
    warning_ = Status::Ok();
    if (problems_.empty()) {
      written = ReplaceTableFileStreamed(
          env_, table, schema_.recordSize,
          [&](uint8_t* record, bool* ended) {
            try {
              if (!Convert(record)) {
                // The end of the input, a failure to read it, or a file to
                // be read again.
                if (!source_->status().ok() || source_->ReadAgain()) return kStopped;
                // A problem found reading to the end (a "table" member after
                // the records) stops it as well.
                if (!problems_.empty()) return kStopped;
                *ended = true;
                return Status::Ok();
              }
              if (!problems_.empty()) return kStopped;
              if (progress && records_ % kProgressEvery == 0) progress(records_);
              return Status::Ok();
            } catch (const std::bad_alloc&) {
              // Said as the writer's failure, so that it removes the new file.
              return std::move(outOfMemory);
            }
          },
          &warning_);
      if (written.code() == StatusCode::kOutOfMemory) return written;
    }
    if (!written.ok()) {
      // Read on only for the problems of the rest.
      for (;;) {
        std::fill(scratch.begin(), scratch.end(), 0);
        if (!Convert(scratch.data())) break;
      }
    }
    if (!source_->status().ok() || !source_->ReadAgain()) break;
    if (Status opened = Open(input, false); !opened.ok()) return opened;
  }
  if (!source_->status().ok()) return source_->status().In(StatusStep::kReadInput, input.path);
  if (!problems_.empty()) return Status::Failure(StatusCode::kImportProblems);
  return written;
}

}  // namespace tbl
