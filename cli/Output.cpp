#include "cli/Output.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "cli/ExitStatus.h"
#include "tablefile/SystemError.h"

namespace tbl::cli {
namespace {

constexpr size_t kBlock = 1 << 20;

}  // namespace

Output::~Output() {
  if (!finished_ && !tempPath_.empty()) {
    if (file_) std::fclose(file_);
    std::error_code ec;
    std::filesystem::remove(tempPath_, ec);
  }
}

Status Output::Open(const std::string& path) {
  path_ = path;
  if (path.empty()) {
    file_ = stdout;
    return Status::Ok();
  }
  tempPath_ = path + ".tbltool-tmp";
  file_ = std::fopen(tempPath_.c_str(), "wb");
  if (!file_) {
    std::string reason = LastSystemError().reason();
    tempPath_.clear();
    return Status::Error("无法创建文件“" + path + "”：" + reason);
  }
  return Status::Ok();
}

void Output::Write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kBlock) Flush();
}

void Output::Fail() {
  if (!failed_) error_ = LastSystemError().reason();
  failed_ = true;
}

void Output::Flush() {
  if (!failed_ && !buffer_.empty() &&
      std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    Fail();
  }
  buffer_.clear();
}

Status Output::Finish() {
  Flush();
  finished_ = true;
  if (std::fflush(file_) != 0) Fail();
  std::string where = path_.empty() ? std::string("标准输出") : "文件“" + path_ + "”";
  if (path_.empty()) {
    return failed_ ? Status::Error("写入" + where + "失败：" + error_) : Status::Ok();
  }
  if (std::fclose(file_) != 0) Fail();
  file_ = nullptr;
  std::error_code ec;
  if (!failed_) {
    std::filesystem::rename(tempPath_, path_, ec);
    if (ec) {
      failed_ = true;
      error_ = SystemError(ec.value()).reason();
    }
  }
  if (failed_) {
    std::filesystem::remove(tempPath_, ec);
    return Status::Error("写入" + where + "失败：" + error_);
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
