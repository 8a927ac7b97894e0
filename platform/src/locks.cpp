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

struct HeldLock {
  int fd;
  int count;
};
std::mutex g_lockMutex;
std::map<std::pair<std::uint64_t, std::uint64_t>, HeldLock> g_heldLocks;  // by device and inode

std::unique_ptr<FileLock> AcquireLock(const std::string& path, bool folderOfMissing, LockKind kind,
                                      unsigned waitMilliseconds) {
  std::string sys;
  if (!Resolve(path, sys)) return nullptr;
  if (Injected(FileOp::Lock)) return nullptr;
  const std::uint64_t start = TickMilliseconds();
  for (;;) {
    struct stat st;
    std::string target = sys;
    bool missing = false;
    if (stat(sys.c_str(), &st) != 0) {
      if (errno != ENOENT || !folderOfMissing) {
        Fail(errno);
        return nullptr;
      }
      std::string name;
      SplitSystem(sys, target, name);
      missing = true;
    }
    int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &st) != 0) {
      Fail(errno);
      if (fd >= 0) ::close(fd);
      return nullptr;
    }
    const std::pair<std::uint64_t, std::uint64_t> key{st.st_dev, st.st_ino};
    {
      std::lock_guard<std::mutex> guard(g_lockMutex);
      auto held = g_heldLocks.find(key);
      if (held != g_heldLocks.end()) {
        ++held->second.count;
        ::close(fd);
        return std::make_unique<FileLock>(key.first, key.second);
      }
      if (::flock(fd, (kind == LockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) {
        // Still what the name stands for? A file replaced meanwhile is locked anew.
        struct stat now;
        bool same = missing ? (stat(sys.c_str(), &now) != 0 && errno == ENOENT)
                            : (stat(sys.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino);
        if (same) {
          g_heldLocks[key] = {fd, 1};
          return std::make_unique<FileLock>(key.first, key.second);
        }
        ::close(fd);
        continue;
      }
    }
    int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK && error != EINTR) {
      Fail(error);
      return nullptr;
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
  return AcquireLock(path, true, kind, waitMilliseconds);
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
  return AcquireLock(path, false, kind, waitMilliseconds);
}

}  // namespace platform
