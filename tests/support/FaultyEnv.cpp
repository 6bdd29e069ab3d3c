/*
 * Wraps an Env so that file-system calls can be made to fail by kind and by count. Every file it
 * opens or creates is wrapped in a FaultyFile that shares one State with the env, so calls on
 * files and on the env are counted in one table. Strike counts the call and returns the failure of
 * the first fault that matches. Arm replaces the faults and zeroes the counts, Also adds a fault,
 * and Disarm clears the faults but keeps the counts.
 */
#include "support/FaultyEnv.h"

#include <functional>
#include <iterator>
#include <optional>
#include <utility>

namespace tbl::test {

struct FaultyEnv::State {
  std::vector<Fault> faults;
  // Holds one count per FileCall kind since the last Arm.
  std::array<int, kFileCallKinds> seen{};
  bool struck = false;
  const Fault* last = nullptr;          // the fault that struck last
  // Holds one hook per Access value, and each hook is run by the next OpenFile with that access.
  std::function<void()> beforeOpen[2];  // by Access

  // Counts a call of kind `call`; the failure to return if it is to fail.
  std::optional<Status> Strike(FileCall call) {
    // The count goes up before the check, so every call is counted even when nothing strikes. nth
    // is 1-based.
    int n = ++seen[static_cast<int>(call)];
    for (const Fault& fault : faults) {
      if (fault.call != call) continue;
      // A persistent fault with nth 3 fails calls 3, 4, 5 and so on, while calls 1 and 2 pass.
      if (n == fault.nth || (fault.persistent && n > fault.nth)) {
        struck = true;
        // WriteAt reads last right after Strike to learn whether the failing write is torn.
        last = &fault;
        return fault.failure;
      }
    }
    return std::nullopt;
  }
};

namespace {

class FaultyFile final : public RawFile {
 public:
  FaultyFile(std::unique_ptr<RawFile> inner, std::shared_ptr<FaultyEnv::State> state)
      : inner_(std::move(inner)), state_(std::move(state)) {}

  Status Size(uint64_t* size) override {
    if (auto failure = state_->Strike(FileCall::Size)) return *failure;
    return inner_->Size(size);
  }
  Status ReadAt(uint64_t offset, void* buffer, size_t length, size_t* got) override {
    if (auto failure = state_->Strike(FileCall::ReadAt)) {
      *got = 0;
      return *failure;
    }
    return inner_->ReadAt(offset, buffer, length, got);
  }
  Status WriteAt(uint64_t offset, const void* buffer, size_t length) override {
    if (auto failure = state_->Strike(FileCall::WriteAt)) {
      // A torn write first puts half the bytes on disk; for example, 32 of a 64-byte write. The
      // inner write's own status is ignored.
      if (state_->last->torn) inner_->WriteAt(offset, buffer, length / 2);
      return *failure;
    }
    return inner_->WriteAt(offset, buffer, length);
  }
  Status Truncate(uint64_t length) override {
    if (auto failure = state_->Strike(FileCall::Truncate)) return *failure;
    return inner_->Truncate(length);
  }
  Status Sync() override {
    if (auto failure = state_->Strike(FileCall::Sync)) return *failure;
    return inner_->Sync();
  }
  Status Close() override {
    if (auto failure = state_->Strike(FileCall::Close)) {
      inner_->Close();  // a failed close still lets go of the file
      return *failure;
    }
    return inner_->Close();
  }
  // Through this file's reads and the target's writes, so that their
  // faults strike a copy too.
  Status CopyTo(uint64_t from, RawFile& target, uint64_t to, uint64_t length) override {
    return CopyThroughBuffer(*this, from, target, to, length);
  }
  Status TryLockByte(uint64_t offset, bool exclusive, bool* taken) override {
    *taken = false;
    if (auto failure = state_->Strike(FileCall::Lock)) return *failure;
    return inner_->TryLockByte(offset, exclusive, taken);
  }
  // Unlocking is neither counted nor failed.
  Status UnlockByte(uint64_t offset) override { return inner_->UnlockByte(offset); }
  Status Links(uint64_t* links) override {
    if (auto failure = state_->Strike(FileCall::Links)) return *failure;
    return inner_->Links(links);
  }
  Status WriteUncached(bool* uncached) override {
    *uncached = false;
    if (auto failure = state_->Strike(FileCall::Uncached)) return *failure;
    return inner_->WriteUncached(uncached);
  }

 private:
  std::unique_ptr<RawFile> inner_;
  std::shared_ptr<FaultyEnv::State> state_;
};

}  // namespace

const char* FileCallName(FileCall call) {
  static constexpr const char* kNames[] = {
      "size",        "read",       "write",     "truncate",    "flush",    "close",
      "lock",        "links",      "uncached",  "open",        "create",   "kindOf",
      "fileSize",    "rename",     "remove",    "resolveLink", "sameFile", "makeFolders",
      "flushFolder", "openStream", "listFolder"};
  // This checks only that the count matches kFileCallKinds. The names must still be kept in
  // FileCall order by hand.
  static_assert(std::size(kNames) == kFileCallKinds);
  return kNames[static_cast<int>(call)];
}

FaultyEnv::FaultyEnv(Env* inner) : inner_(inner), state_(std::make_shared<State>()) {}

FaultyEnv::FaultyEnv(Fault fault, Env* inner) : FaultyEnv(inner) { Arm(std::move(fault)); }

FaultyEnv::~FaultyEnv() = default;

void FaultyEnv::Arm(Fault fault) {
  // Arm drops every earlier fault and also resets the counts and struck.
  state_->faults = {std::move(fault)};
  state_->seen.fill(0);
  state_->struck = false;
}

// Unlike Arm, Also leaves the counts alone, so its nth counts from the last Arm.
void FaultyEnv::Also(Fault fault) { state_->faults.push_back(std::move(fault)); }

void FaultyEnv::Disarm() { state_->faults.clear(); }

bool FaultyEnv::struck() const { return state_->struck; }

int FaultyEnv::calls(FileCall call) const { return state_->seen[static_cast<int>(call)]; }

void FaultyEnv::BeforeOpen(Access access, std::function<void()> hook) {
  state_->beforeOpen[static_cast<int>(access)] = std::move(hook);
}

Status FaultyEnv::OpenFile(const std::string& path, Access access, std::unique_ptr<RawFile>* file) {
  if (auto failure = state_->Strike(FileCall::Open)) return *failure;
  // The open fault is checked first, so a failing open leaves the hook in place. exchange empties
  // the slot, so a hook runs at most once.
  if (auto hook = std::exchange(state_->beforeOpen[static_cast<int>(access)], nullptr)) hook();
  std::unique_ptr<RawFile> opened;
  if (Status s = inner_->OpenFile(path, access, &opened); !s.ok()) return s;
  *file = std::make_unique<FaultyFile>(std::move(opened), state_);
  return Status::Ok();
}

Status FaultyEnv::CreateNewFile(const std::string& path, std::unique_ptr<RawFile>* file) {
  if (auto failure = state_->Strike(FileCall::Create)) return *failure;
  std::unique_ptr<RawFile> created;
  if (Status s = inner_->CreateNewFile(path, &created); !s.ok()) return s;
  *file = std::make_unique<FaultyFile>(std::move(created), state_);
  return Status::Ok();
}

Status FaultyEnv::OpenStream(const std::string& path, std::unique_ptr<RawFile>* file) {
  if (auto failure = state_->Strike(FileCall::OpenStream)) return *failure;
  std::unique_ptr<RawFile> opened;
  if (Status s = inner_->OpenStream(path, &opened); !s.ok()) return s;
  *file = std::make_unique<FaultyFile>(std::move(opened), state_);
  return Status::Ok();
}

Status FaultyEnv::KindOf(const std::string& path, PathKind* kind) {
  if (auto failure = state_->Strike(FileCall::KindOf)) return *failure;
  return inner_->KindOf(path, kind);
}

Status FaultyEnv::FileSize(const std::string& path, uint64_t* size) {
  if (auto failure = state_->Strike(FileCall::FileSize)) return *failure;
  return inner_->FileSize(path, size);
}

Status FaultyEnv::RenameOver(const std::string& from, const std::string& to,
                             std::unique_ptr<RawFile> heldTarget) {
  if (auto failure = state_->Strike(FileCall::Rename)) {
    // The rename did not happen, but the held file is let go as promised.
    if (heldTarget) heldTarget->Close();
    return *failure;
  }
  return inner_->RenameOver(from, to, std::move(heldTarget));
}

Status FaultyEnv::RemoveFile(const std::string& path) {
  if (auto failure = state_->Strike(FileCall::Remove)) return *failure;
  return inner_->RemoveFile(path);
}

Status FaultyEnv::ListFolder(const std::string& path, std::vector<std::string>* names) {
  if (auto failure = state_->Strike(FileCall::ListFolder)) return *failure;
  return inner_->ListFolder(path, names);
}

Status FaultyEnv::ResolveLink(const std::string& path, std::string* target) {
  if (auto failure = state_->Strike(FileCall::ResolveLink)) return *failure;
  return inner_->ResolveLink(path, target);
}

Status FaultyEnv::SameFile(const std::string& a, const std::string& b, bool* same) {
  if (auto failure = state_->Strike(FileCall::SameFile)) return *failure;
  return inner_->SameFile(a, b, same);
}

std::vector<Fault> EveryCallOf(FaultyEnv& env, const std::function<void()>& run) {
  env.Arm(Fault{FileCall::Size, 0});  // counts, never strikes
  run();
  std::vector<Fault> faults;
  for (int kind = 0; kind < kFileCallKinds; ++kind) {
    auto call = static_cast<FileCall>(kind);
    // Adds one fault for each call the run made, by kind and then by count; for example, three
    // reads give ReadAt 1, 2 and 3.
    for (int nth = 1; nth <= env.calls(call); ++nth) faults.push_back(Fault{call, nth});
  }
  // Disarm keeps the counts, so calls() still reports the run afterwards.
  env.Disarm();
  return faults;
}

Status FaultyEnv::MakeFolders(const std::string& path) {
  if (auto failure = state_->Strike(FileCall::MakeFolders)) return *failure;
  return inner_->MakeFolders(path);
}

Status FaultyEnv::SyncFolder(const std::string& path) {
  if (auto failure = state_->Strike(FileCall::SyncFolder)) return *failure;
  return inner_->SyncFolder(path);
}

}  // namespace tbl::test
