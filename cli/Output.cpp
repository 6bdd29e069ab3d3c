#include "cli/Output.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "cli/ExitStatus.h"
#include "tablefile/FileReplace.h"
#include "tablefile/SystemError.h"

namespace tbl::cli {
namespace {

constexpr size_t kBlock = 1 << 20;

// "<path>.<16 hex digits>.tbltool-tmp", not yet taken: beside the target, so
// that the rename stays in one folder.
Status NewTemporaryName(const std::string& path, std::string* name) {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint64_t value = (static_cast<uint64_t>(random()) << 32) ^ random();
    std::string suffix(16, '0');
    for (int i = 0; i < 16; ++i) suffix[i] = kHex[(value >> (60 - 4 * i)) & 0xF];
    *name = path + "." + suffix + ".tbltool-tmp";
    bool exists = true;
    if (Status checked = PathExists(*name, &exists); !checked.ok()) return checked;
    if (!exists) return Status::Ok();
  }
  return Status::Error("找不到未被占用的临时文件名");
}

}  // namespace

Status WriteTargetOf(const std::string& path, std::string* target) {
  std::error_code ec;
  *target = path;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return Status::Ok();
  std::filesystem::path resolved = std::filesystem::canonical(path, ec);
  if (ec) return Status::Error("链接“" + path + "”指向的文件不存在");
  *target = resolved.string();
  return Status::Ok();
}

Output::~Output() {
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
  Status created = WriteTargetOf(path, &path_);
  if (created.ok()) created = NewTemporaryName(path_, &tempPath_);
  if (created.ok()) created = CreateNewRawFile(tempPath_, &file_);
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
    } else if (std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
      Fail(LastSystemError());
    }
  }
  buffer_.clear();
}

Status Output::Finish() {
  Flush();
  finished_ = true;
  if (!file_) {
    if (std::fflush(stdout) != 0) Fail(LastSystemError());
    if (!error_.ok()) return Status::Error("写入标准输出失败：" + error_.reason());
    return Status::Ok();
  }
  if (error_.ok()) Fail(file_->Sync());
  Status closed = file_->Close();
  file_.reset();
  Fail(closed);
  if (error_.ok()) Fail(RenameFileOver(tempPath_, path_, nullptr));
  if (!error_.ok()) {
    RemoveFile(tempPath_);
    return Status::Error("写入文件“" + path_ + "”失败：" + error_.reason());
  }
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
