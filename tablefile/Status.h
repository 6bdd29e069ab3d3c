// Outcome of an operation that can fail: success, or failure with a reason
// sentence (UTF-8, Chinese, meant for the second line of a message box).
#pragma once

#include <string>
#include <utility>

namespace tbl {

class Status {
 public:
  Status() = default;  // success

  static Status Ok() { return Status(); }
  static Status Error(std::string reason) {
    Status s;
    s.ok_ = false;
    s.reason_ = std::move(reason);
    return s;
  }

  bool ok() const { return ok_; }
  // Empty on success.
  const std::string& reason() const { return reason_; }

 private:
  bool ok_ = true;
  std::string reason_;
};

}  // namespace tbl
