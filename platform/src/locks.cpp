#include "platform/locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "platform/clock.h"
#include "resolve.h"

namespace platform {

using detail::Fail;
using detail::Injected;
using detail::Resolve;
using detail::SplitSystem;

namespace {

constexpr unsigned kLockPollStep = 20;

using LockKey = std::pair<std::uint64_t, std::uint64_t>;  // device and inode

struct HeldLock {
  int fd;
  int count;
};
std::mutex g_lockMutex;
std::map<LockKey, HeldLock> g_heldLocks;

// What a lock is taken on, open: the entry a name stands for, or the folder of a name that stands for nothing.
class LockTarget {
 public:
  LockTarget() = default;
  ~LockTarget() { Close(); }
  LockTarget(const LockTarget&) = delete;
  LockTarget& operator=(const LockTarget&) = delete;

  // Opens what sys stands for now; where sys names nothing and folderOfMissing, its folder. False with the error
  // of the look or of the open.
  bool Open(const std::string& sys, bool folderOfMissing) {
    std::string target = sys;
    if (::stat(sys.c_str(), &st_) != 0) {
      if (errno != ENOENT || !folderOfMissing) return Fail(errno);
      std::string name;
      SplitSystem(sys, target, name);
      missing_ = true;
    }
    fd_ = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0 || ::fstat(fd_, &st_) != 0) return Fail(errno);
    return true;
  }
  LockKey Key() const { return {st_.st_dev, st_.st_ino}; }
  // Takes the system's lock without waiting: 0, or the error (EWOULDBLOCK while another holds it).
  int TryFlock(LockKind kind) const {
    return ::flock(fd_, (kind == LockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0 ? 0 : errno;
  }
  // The name still stands for what was opened: the same file, or, for a name that stood for nothing, still
  // nothing. A file replaced or made meanwhile is locked anew.
  bool StillNamedBy(const std::string& sys) const {
    struct stat now;
    if (missing_) return ::stat(sys.c_str(), &now) != 0 && errno == ENOENT;
    return ::stat(sys.c_str(), &now) == 0 && now.st_dev == st_.st_dev && now.st_ino == st_.st_ino;
  }
  // Hands the open file, and the lock it holds, to the caller.
  int Release() { return std::exchange(fd_, -1); }
  void Close() {
    if (fd_ >= 0) ::close(Release());
  }

 private:
  int fd_ = -1;
  struct stat st_ {};
  bool missing_ = false;
};

// A lock this process already holds on key is granted again (under g_lockMutex).
bool HoldAgain(const LockKey& key) {
  auto held = g_heldLocks.find(key);
  if (held == g_heldLocks.end()) return false;
  ++held->second.count;
  return true;
}

enum class Attempt { Locked, Replaced, Busy, Failed };

// One try at the lock of what sys stands for now: from the locks this process holds, else from the system without
// waiting. key names the lock when it is had.
Attempt TryLock(const std::string& sys, bool folderOfMissing, LockKind kind, LockKey& key) {
  LockTarget target;
  if (!target.Open(sys, folderOfMissing)) return Attempt::Failed;
  key = target.Key();
  std::lock_guard<std::mutex> guard(g_lockMutex);
  if (HoldAgain(key)) return Attempt::Locked;
  if (int error = target.TryFlock(kind)) {
    if (error == EWOULDBLOCK || error == EINTR) return Attempt::Busy;
    Fail(error);
    return Attempt::Failed;
  }
  if (!target.StillNamedBy(sys)) {
    target.Close();  // let go while no other thread of this process can try it
    return Attempt::Replaced;
  }
  g_heldLocks[key] = {target.Release(), 1};
  return Attempt::Locked;
}

// sys: the resolved path.
std::unique_ptr<FileLock> AcquireLock(const std::string& sys, bool folderOfMissing, LockKind kind,
                                      unsigned waitMilliseconds) {
  if (Injected(FileOp::Lock)) return nullptr;
  const std::uint64_t start = TickMilliseconds();
  for (;;) {
    LockKey key;
    switch (TryLock(sys, folderOfMissing, kind, key)) {
      case Attempt::Locked:
        return std::make_unique<FileLock>(key.first, key.second);
      case Attempt::Replaced:  // the name stands for another file now: that one is locked
        continue;
      case Attempt::Failed:
        return nullptr;
      case Attempt::Busy:
        break;
    }
    if (TickMilliseconds() - start >= waitMilliseconds) {
      Fail(EWOULDBLOCK);
      return nullptr;
    }
    Sleep(kLockPollStep);
  }
}

}  // namespace

FileLock::~FileLock() {
  std::lock_guard<std::mutex> guard(g_lockMutex);
  auto held = g_heldLocks.find({dev_, ino_});
  if (held == g_heldLocks.end() || --held->second.count > 0) return;
  ::close(held->second.fd);
  g_heldLocks.erase(held);
}

std::unique_ptr<FileLock> LockFile(const std::string& path, LockKind kind, unsigned waitMilliseconds) {
  std::string sys;
  if (!Resolve(path, sys)) return nullptr;
  return AcquireLock(sys, true, kind, waitMilliseconds);
}

std::unique_ptr<FileLock> LockFolder(const std::string& path, LockKind kind, unsigned waitMilliseconds) {
  std::string sys;
  if (!Resolve(path, sys)) return nullptr;
  struct stat st;
  if (stat(sys.c_str(), &st) != 0) {
    Fail(errno);
    return nullptr;
  }
  if (!S_ISDIR(st.st_mode)) {
    Fail(ENOTDIR);
    return nullptr;
  }
  return AcquireLock(sys, false, kind, waitMilliseconds);
}

}  // namespace platform
