#include "cli/Output.h"

#include <filesystem>
#include <system_error>

#include "cli/ExitStatus.h"
#include "tablefile/FileReplace.h"
#include "tablefile/SystemError.h"

namespace tbl::cli {
namespace {

constexpr size_t kBlock = 1 << 20;

// Whether `path` names something that is written into, not replaced: an
// existing device or pipe, or a name of the system's device folder.
bool WrittenInPlace(const std::string& path) {
  std::error_code error;
  auto status = std::filesystem::status(
      std::filesystem::path(std::u8string(path.begin(), path.end())), error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
      !std::filesystem::is_directory(status)) {
    return true;
  }
  return path.rfind("/dev/", 0) == 0;
}

}  // namespace

Output::~Output() {
  if (direct_) std::fclose(direct_);
  if (!finished_) Discard();
}

void Output::Discard() {
  if (!file_) return;
  file_->Close();
  file_.reset();
  RemoveFile(tempPath_);
}

Status Output::Open(const std::string& path) {
  path_ = path;
  if (path.empty()) return Status::Ok();
  if (WrittenInPlace(path)) {
    direct_ = std::fopen(path.c_str(), "wb");
    if (!direct_) return Status::Error("无法打开“" + path + "”：" + LastSystemError().reason());
    return Status::Ok();
  }
  Status created = ReplacementTarget(path, &path_);
  if (created.ok()) RemoveStaleTemporaries(path_);
  if (created.ok()) created = CreateFileBeside(path_, &tempPath_, &file_);
  if (!created.ok()) {
    file_.reset();
    return Status::Error("无法创建文件“" + path + "”：" + created.reason());
  }
  return Status::Ok();
}

void Output::Write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kBlock) Flush();
}

void Output::Fail(const Status& error) {
  if (error_.ok()) error_ = error;
}

void Output::Flush() {
  if (error_.ok() && !buffer_.empty()) {
    if (file_) {
      Status written = file_->WriteAt(written_, buffer_.data(), buffer_.size());
      if (written.ok()) written_ += buffer_.size();
      Fail(written);
    } else if (std::fwrite(buffer_.data(), 1, buffer_.size(), direct_ ? direct_ : stdout) !=
               buffer_.size()) {
      Fail(LastSystemError());
    }
  }
  buffer_.clear();
}

Status Output::Finish() {
  Flush();
  finished_ = true;
  if (direct_) {
    if (std::fflush(direct_) != 0) Fail(LastSystemError());
    if (std::fclose(direct_) != 0) Fail(LastSystemError());
    direct_ = nullptr;
    if (!error_.ok()) return Status::Error("写入“" + path_ + "”失败：" + error_.reason());
    return Status::Ok();
  }
  if (!file_) {
    if (std::fflush(stdout) != 0) Fail(LastSystemError());
    if (!error_.ok()) return Status::Error("写入标准输出失败：" + error_.reason());
    return Status::Ok();
  }
  if (error_.ok()) Fail(file_->Sync());
  std::string warning;
  if (error_.ok()) Fail(RenameFileOver(tempPath_, path_, nullptr, &warning));
  // Closed only now: it stays marked in use until it has its final name.
  Status closed = file_->Close();
  file_.reset();
  if (!error_.ok()) {
    RemoveFile(tempPath_);
    return Status::Error("写入文件“" + path_ + "”失败：" + error_.reason());
  }
  if (!closed.ok() && warning.empty()) warning = "文件已写好，但之后关闭它失败：" + closed.reason();
  if (!warning.empty()) ErrorLine("警告：" + warning);
  return Status::Ok();
}

Status WriteStdout(std::string_view bytes) {
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if (std::fflush(stdout) == 0 && ok) return Status::Ok();
  return Status::Error("写入标准输出失败：" + LastSystemError().reason());
}

int PrintResult(std::string_view bytes) {
  Status written = WriteStdout(bytes);
  if (written.ok()) return kExitDone;
  return FailedLine(written.reason());
}

int PrintDone(std::string_view line) {
  Status written = WriteStdout(std::string(line) + "\n");
  if (!written.ok()) ErrorLine("警告：" + std::string(line) + "，但" + written.reason());
  return kExitDone;
}

}  // namespace tbl::cli
