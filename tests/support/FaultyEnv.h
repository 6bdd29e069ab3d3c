// An Env that passes every call to a real one, except that the k-th call
// of one kind fails with a chosen failure (a full disk unless told
// otherwise), once or from then on: how tests find out what the table file,
// the whole-file writer and tbltool do when the system refuses a step.
// Files opened through it count and fail their calls the same way.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tablefile/Env.h"

namespace tbl::test {

// Every kind of call an Env or its files makes to the system.
enum class FileCall {
  // Calls of an open file.
  Size,
  ReadAt,
  WriteAt,
  Truncate,
  Sync,
  Close,
  Lock,      // taking a lock byte
  Links,     // how many names the file has
  Uncached,  // asking for writes past the cache
  // Calls of the Env.
  Open,
  Create,
  KindOf,
  FileSize,
  Rename,
  Remove,
  ResolveLink,
  SameFile,
  MakeFolders,
  SyncFolder,
  OpenStream,
  ListFolder,
};
inline constexpr int kFileCallKinds = static_cast<int>(FileCall::ListFolder) + 1;

// The name of a kind of call, for test messages.
const char* FileCallName(FileCall call);

struct Fault {
  FileCall call = FileCall::WriteAt;
  int nth = 1;  // 1 = the first call of that kind
  // WriteAt only: write the first half of the bytes before failing, as a
  // disk that fills up in the middle of a write does.
  bool torn = false;
  // What the failing call returns.
  Status failure = Status::Failure(StatusCode::kNoSpace);
  // Every call of that kind from the nth on fails, not the nth alone.
  bool persistent = false;
};

class FaultyEnv final : public Env {
 public:
  // Passes calls to `inner` (the platform's own by default) without faults.
  explicit FaultyEnv(Env* inner = Env::Default());
  FaultyEnv(Fault fault, Env* inner = Env::Default());
  ~FaultyEnv() override;

  // Makes `fault` the one to strike, counting calls from now on.
  void Arm(Fault fault);
  // Adds `fault` to the armed ones, counting on as before.
  void Also(Fault fault);
  // No fault from now on (counting goes on).
  void Disarm();
  // Whether an armed fault has struck.
  bool struck() const;
  // Calls of kind `call` since the env was made or last armed.
  int calls(FileCall call) const;
  // Runs `hook` once, just before the next open with `access` goes through
  // (it does not fail): how a test lets another program act at that moment.
  void BeforeOpen(Access access, std::function<void()> hook);

  Status OpenFile(const std::string& path, Access access, std::unique_ptr<RawFile>* file) override;
  Status CreateNewFile(const std::string& path, std::unique_ptr<RawFile>* file) override;
  Status OpenStream(const std::string& path, std::unique_ptr<RawFile>* file) override;
  Status KindOf(const std::string& path, PathKind* kind) override;
  Status FileSize(const std::string& path, uint64_t* size) override;
  Status RenameOver(const std::string& from, const std::string& to,
                    std::unique_ptr<RawFile> heldTarget) override;
  Status RemoveFile(const std::string& path) override;
  Status ListFolder(const std::string& path, std::vector<std::string>* names) override;
  Status ResolveLink(const std::string& path, std::string* target) override;
  Status SameFile(const std::string& a, const std::string& b, bool* same) override;
  // Passed through, never failed.
  Status IsStandardOutput(const std::string& path, bool* same) override {
    return inner_->IsStandardOutput(path, same);
  }
  Status CheckWritable(const std::string& path) override { return inner_->CheckWritable(path); }
  Status StampOf(const std::string& path, FileStamp* stamp) override {
    return inner_->StampOf(path, stamp);
  }
  Status MakeFolders(const std::string& path) override;
  Status SyncFolder(const std::string& path) override;

  struct State;

 private:
  Env* inner_;
  std::shared_ptr<State> state_;  // shared with the files opened through this env
};

// Runs `run` once through `env` without a fault and returns one fault for
// every call it made (the first, second, ... call of each kind): what a test
// goes through to fail each step of an operation in turn.
std::vector<Fault> EveryCallOf(FaultyEnv& env, const std::function<void()>& run);

}  // namespace tbl::test
