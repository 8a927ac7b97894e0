// Advisory locks on files and folders, between processes and within one.
//
// Locks are flock locks, so they are released when their holder ends, however it ends. A lock that this
// process already holds on the same file or folder is granted again at once (and kept until the last holder
// goes), so nested operations of one process never wait for themselves. A lock is had on what the name stands
// for when it is granted: a file replaced while the lock is awaited is locked in its new form, and a file not
// made yet is stood for by its folder. Waiting polls through the clock's Sleep, so a test's clock runs it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class LockKind { Shared, Exclusive };

// A lock held until the object goes; made by LockFile and LockFolder.
class FileLock {
 public:
  FileLock(std::uint64_t dev, std::uint64_t ino) : dev_(dev), ino_(ino) {}
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::uint64_t dev_, ino_;
};

// Locks the file path names; while no entry has that name, its folder instead, so that two makers of one new
// file exclude each other too. When the file is replaced while the lock is awaited, the file that then has the
// name is locked. Waits up to waitMilliseconds (polling through the clock's Sleep); nullptr when the lock is not
// had (LastError EWOULDBLOCK after the wait, else the error of looking at, opening or locking it). Passes the
// fault point of a lock.
std::unique_ptr<FileLock> LockFile(const std::string& path, LockKind kind, unsigned waitMilliseconds);
// Locks a folder itself.
std::unique_ptr<FileLock> LockFolder(const std::string& path, LockKind kind, unsigned waitMilliseconds);

}  // namespace platform
