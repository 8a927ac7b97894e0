#include "platform/attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "resolve.h"

namespace platform {

using detail::Fail;
using detail::Injected;
using detail::IsReadOnlyMode;
using detail::Resolve;
using detail::Seen;
using detail::StatResolved;

namespace {

// Hidden, system and archive bits, and a creation time set by the layer, live in extended attributes.
constexpr const char* kAttrXattr = "user.vek.attributes";
constexpr const char* kCreationXattr = "user.vek.creation";
constexpr std::uint32_t kKeptBits = kAttrHidden | kAttrSystem | kAttrArchive;

std::uint32_t KeptBits(const std::string& sys) {
  char buf[32] = {};
  ssize_t n = getxattr(sys.c_str(), kAttrXattr, buf, sizeof buf - 1);
  if (n <= 0) return 0;
  return static_cast<std::uint32_t>(std::strtoul(buf, nullptr, 10)) & kKeptBits;
}

// The permission bits that attributes give an entry of mode st: read-only takes the owner's write bit, any other
// attributes give the owner reading and writing (and entering, for a folder).
mode_t ModeWith(const struct stat& st, std::uint32_t attributes) {
  mode_t mode = st.st_mode & 07777;
  if (attributes & kAttrReadOnly) {
    mode &= ~static_cast<mode_t>(S_IWUSR);
  } else {
    mode |= S_IWUSR | S_IRUSR;
    if (S_ISDIR(st.st_mode)) mode |= S_IXUSR;
  }
  return mode;
}

// The hidden, system and archive bits of attributes ("normal" clears them).
std::uint32_t KeptOf(std::uint32_t attributes) { return (attributes & kAttrNormal) ? 0 : (attributes & kKeptBits); }

// The entry whose mode and extended attributes a call changes: an open descriptor, or a path (followed, as chmod
// follows it).
struct Entry {
  int fd = -1;
  const char* path = nullptr;

  int Stat(struct stat& st) const { return fd >= 0 ? ::fstat(fd, &st) : ::stat(path, &st); }
  int Chmod(mode_t mode) const { return fd >= 0 ? ::fchmod(fd, mode) : ::chmod(path, mode); }
  int SetXattr(const char* name, const std::string& v) const {
    return fd >= 0 ? ::fsetxattr(fd, name, v.data(), v.size(), 0) : ::setxattr(path, name, v.data(), v.size(), 0);
  }
  int RemoveXattr(const char* name) const { return fd >= 0 ? ::fremovexattr(fd, name) : ::removexattr(path, name); }
  int SetTimes(const timespec times[2]) const {
    return fd >= 0 ? ::futimens(fd, times) : ::utimensat(AT_FDCWD, path, times, 0);
  }
};

// Writes an extended attribute (value), or removes it (no value). Linux lets only a privileged process change the
// user attributes of a file that its owner cannot write, so a read-only file is made writable around the change.
// A file system without user extended attributes keeps none, which is not a failure; neither is removing an
// attribute that is not there.
bool ChangeXattr(const Entry& e, const char* name, const std::string* value) {
  auto change = [&] { return (value ? e.SetXattr(name, *value) : e.RemoveXattr(name)) == 0 ? 0 : errno; };
  int code = change();
  if (code == EACCES || code == EPERM) {
    struct stat st;
    if (e.Stat(st) == 0 && IsReadOnlyMode(st) && e.Chmod((st.st_mode & 07777) | S_IWUSR) == 0) {
      code = change();
      if (e.Chmod(st.st_mode & 07777) != 0 && code == 0) code = errno;
    }
  }
  if (code == 0 || code == ENOTSUP || (!value && code == ENODATA)) return true;
  return Fail(code);
}

// Read-only and the kept bits of attributes on e, whose mode is st's. The kept bits are written while the file
// is writable: before it becomes read-only, after it stops being so. keepAbsent: the entry has no kept bits to
// remove (a file this call made).
bool ApplyAttributes(const Entry& e, const struct stat& st, std::uint32_t attributes, bool keepAbsent) {
  const mode_t mode = ModeWith(st, attributes);
  auto setMode = [&] { return mode == (st.st_mode & 07777) || e.Chmod(mode) == 0 || Fail(errno); };
  const bool becomesReadOnly = (attributes & kAttrReadOnly) != 0;
  if (!becomesReadOnly && !setMode()) return false;
  const std::uint32_t kept = KeptOf(attributes);
  const std::string v = std::to_string(kept);
  if ((kept || !keepAbsent) && !ChangeXattr(e, kAttrXattr, kept ? &v : nullptr)) return false;
  return !becomesReadOnly || setMode();
}

timespec LeaveAlone() { return {0, UTIME_OMIT}; }
timespec AsTimespec(const FileTime& t) { return {static_cast<time_t>(t.seconds), t.nanoseconds}; }

// The birth time cannot be set: the layer keeps the one it was given, as this text.
std::string CreationValue(const FileTime& t) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%lld.%09d", static_cast<long long>(t.seconds), static_cast<int>(t.nanoseconds));
  return std::string(buf, static_cast<std::size_t>(n));
}

// The last-write time and the kept creation time of e, each where given.
bool ChangeTimes(const Entry& e, const FileTime* creation, const FileTime* lastWrite) {
  if (lastWrite) {
    const timespec times[2] = {LeaveAlone(), AsTimespec(*lastWrite)};
    if (e.SetTimes(times) != 0) return Fail(errno);
  }
  if (creation) {
    const std::string v = CreationValue(*creation);
    if (!ChangeXattr(e, kCreationXattr, &v)) return false;
  }
  return true;
}

}  // namespace

std::uint32_t GetAttributes(const std::string& path) {
  std::string sys;
  Seen seen;
  if (!Resolve(path, sys, &seen)) return kAttrInvalid;
  struct stat st;
  if (StatResolved(sys, seen, st) != 0) {
    Fail(errno);
    return kAttrInvalid;
  }
  std::uint32_t a = KeptBits(sys);
  if (IsReadOnlyMode(st)) a |= kAttrReadOnly;
  if (S_ISDIR(st.st_mode)) a |= kAttrFolder;
  return a == 0 ? kAttrNormal : a;
}

bool SetAttributes(const std::string& path, std::uint32_t attributes) {
  std::string sys;
  Seen seen;
  if (!Resolve(path, sys, &seen)) return false;
  if (Injected(FileOp::SetAttributes)) return false;
  struct stat st;
  if (StatResolved(sys, seen, st) != 0) return Fail(errno);
  return ApplyAttributes(Entry{-1, sys.c_str()}, st, attributes, false);
}

bool GetFileTimes(const std::string& path, FileTime* creation, FileTime* lastWrite) {
  std::string sys;
  if (!Resolve(path, sys)) return false;
  struct statx sx;
  if (statx(AT_FDCWD, sys.c_str(), 0, STATX_MTIME | STATX_BTIME, &sx) != 0) return Fail(errno);
  if (lastWrite) *lastWrite = {sx.stx_mtime.tv_sec, static_cast<std::int32_t>(sx.stx_mtime.tv_nsec)};
  if (creation) {
    char buf[64] = {};
    long long s = 0;
    long ns = 0;
    if (getxattr(sys.c_str(), kCreationXattr, buf, sizeof buf - 1) > 0 && std::sscanf(buf, "%lld.%ld", &s, &ns) == 2) {
      *creation = {s, static_cast<std::int32_t>(ns)};
    } else if (sx.stx_mask & STATX_BTIME) {
      *creation = {sx.stx_btime.tv_sec, static_cast<std::int32_t>(sx.stx_btime.tv_nsec)};
    } else {
      *creation = {sx.stx_mtime.tv_sec, static_cast<std::int32_t>(sx.stx_mtime.tv_nsec)};
    }
  }
  return true;
}

bool SetFileTimes(const std::string& path, const FileTime* creation, const FileTime* lastWrite) {
  std::string sys;
  if (!Resolve(path, sys)) return false;
  if (Injected(FileOp::SetAttributes)) return false;
  return ChangeTimes(Entry{-1, sys.c_str()}, creation, lastWrite);
}

namespace detail {

bool SetTimesOf(int fd, const FileTime* creation, const FileTime* lastWrite) {
  return ChangeTimes(Entry{fd}, creation, lastWrite);
}

bool SetAttributesOf(int fd, std::uint32_t attributes, bool created) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Fail(errno);
  return ApplyAttributes(Entry{fd}, st, attributes, created);
}

bool CopyKeptBits(const std::string& fromSys, const std::string& toSys) {
  const std::uint32_t kept = KeptBits(fromSys);
  const std::string v = std::to_string(kept);
  return !kept || ChangeXattr(Entry{-1, toSys.c_str()}, kAttrXattr, &v);
}

}  // namespace detail

}  // namespace platform
