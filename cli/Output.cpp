#include "cli/Output.h"

#include "cli/ExitStatus.h"
#include "tablefile/FileSteps.h"
#include "tablefile/SystemError.h"
#include "words/Reasons.h"

namespace tbl::cli {
namespace {

constexpr size_t kBlock = 1 << 20;
constexpr size_t kPiece = 64 << 10;  // written as it comes, from this size on

}  // namespace

Output::~Output() {
  if (!finished_) Discard();
}

void Output::Discard() {
  if (!file_) return;
  file_->Close();
  file_.reset();
  env_->RemoveFile(tempPath_);
}

Status Output::Open(const std::string& path, bool force) {
  path_ = path == "-" ? std::string() : path;
  if (path_.empty()) return Status::Ok();
  PathKind kind = PathKind::kMissing;
  if (Status checked = env_->KindOf(path, &kind); !checked.ok()) {
    return checked.In(StatusStep::kCreateFile, path);
  }
  // The file standard output goes to (a redirect, or /dev/stdout) is
  // written through standard output, where it stands: appended to when it
  // is appended to, never reopened from its start nor replaced.
  bool toStdout = false;
  if (kind != PathKind::kMissing && env_->IsStandardOutput(path, &toStdout).ok() && toStdout) {
    path_.clear();
    return Status::Ok();
  }
  // A device, pipe or terminal is written into; only a regular file is replaced.
  if (kind == PathKind::kOther) {
    Status opened = env_->OpenStream(path, &direct_);
    if (opened.ok()) return Status::Ok();
    // A folder is refused below, as no place for a new file.
    if (opened.code() != StatusCode::kNotRegular) return opened.In(StatusStep::kOpenFile, path);
  }
  // As a redirect would: the user must be let to write the file, through a
  // link only where the system lets them follow it.
  if (kind == PathKind::kRegular && !force) {
    if (Status writable = env_->CheckWritable(path); !writable.ok()) {
      return writable.In(StatusStep::kOpenFile, path);
    }
  }
  Status created = env_->ResolveLink(path, &path_);
  if (created.ok()) RemoveStaleTemporaries(env_, path_);
  if (created.ok()) created = CreateFileBeside(env_, path_, &tempPath_, &file_);
  if (!created.ok()) {
    file_.reset();
    // The temporary file it could not make is named when that failed.
    return created.In(StatusStep::kCreateFile, path);
  }
  return Status::Ok();
}

void Output::Write(std::string_view bytes) {
  if (bytes.size() >= kPiece) {
    // A large piece goes out as it is, after what is buffered, without a
    // copy (and without filling fresh memory with it).
    Flush();
    WriteOut(bytes);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kBlock) Flush();
}

void Output::Fail(const Status& error) {
  if (error_.ok()) error_ = error;
}

void Output::WriteOut(std::string_view bytes) {
  if (!error_.ok() || bytes.empty()) return;
  if (file_) {
    Status written = file_->WriteAt(written_, bytes.data(), bytes.size());
    if (written.ok()) written_ += bytes.size();
    Fail(written);
  } else if (direct_) {
    Fail(direct_->WriteAt(0, bytes.data(), bytes.size()));
  } else if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    Fail(LastSystemError());
  }
}

void Output::Flush() {
  WriteOut(buffer_);
  buffer_.clear();
}

Status Output::Finish() {
  Flush();
  finished_ = true;
  if (direct_) {
    if (error_.ok()) Fail(direct_->Sync());
    Fail(direct_->Close());
    direct_.reset();
    if (!error_.ok()) return error_.In(StatusStep::kWriteFile, path_);
    return Status::Ok();
  }
  if (!file_) {
    if (std::fflush(stdout) != 0) Fail(LastSystemError());
    if (!error_.ok()) return error_.In(StatusStep::kWriteStdout);
    return Status::Ok();
  }
  if (error_.ok()) {
    Status later;
    Fail(PutInPlace(env_, std::move(file_), tempPath_, path_, nullptr, &later));
    if (error_.ok() && !later.ok()) ErrorLine("警告：文件已写好，但之后" + Describe(later));
  } else {
    Discard();
  }
  file_.reset();
  if (!error_.ok()) return error_.In(StatusStep::kWriteFile, path_);
  return Status::Ok();
}

Status WriteStdout(std::string_view bytes) {
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if (std::fflush(stdout) == 0 && ok) return Status::Ok();
  return LastSystemError().In(StatusStep::kWriteStdout);
}

int PrintResult(std::string_view bytes) {
  Status written = WriteStdout(bytes);
  if (written.ok()) return kExitDone;
  return FailedLine(Describe(written));
}

int PrintDone(std::string_view line) {
  Status written = WriteStdout(std::string(line) + "\n");
  if (!written.ok()) ErrorLine("警告：" + std::string(line) + "，但" + Describe(written));
  return kExitDone;
}

}  // namespace tbl::cli
