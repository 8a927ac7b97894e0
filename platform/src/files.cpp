/*
 * Wraps POSIX descriptors as the layer's files and builds path-level helpers on them. Each path is
 * first resolved to a system path, and an open checks what lies at the name so that only regular
 * files are used. Reads and writes loop over short and interrupted calls. Calls that tests can
 * make fail pass a fault point after resolving and before touching the disk, and errors are
 * recorded with Fail, whose result is returned as the failure. Entries that are made, renamed or
 * removed go through EntryChange or RemoveNoted, and the helpers let File's destructor close the
 * descriptor on early returns.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>

#include "platform/error.h"
#include "platform/fault.h"
#include "platform/path.h"
#include "platform/temporary_files.h"
#include "resolve.h"

namespace platform {

using detail::EntryChange;
using detail::Fail;
using detail::Injected;
using detail::IsReadOnlyMode;
using detail::RemoveNoted;
using detail::Resolve;
using detail::Seen;
using detail::SplitSystem;
using detail::StatResolved;

namespace {

// CopyFrom compares the two file positions modulo this size: with the source at 8192 and the
// target at 4096 the difference is 4096, a multiple, so the kernel copies; at 100 and 0 it is not,
// so the buffer is used.
constexpr off_t kPageSize = 4096;

// Only regular files are opened: a FIFO would block its reader for good and a device such as /dev/zero
// never ends.
int NotRegularError(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile; }

// Closes fd unless it is a regular file; clears the non-blocking flag it was opened with.
bool KeepRegular(int fd) {
  // The descriptor was opened non-blocking. Once it is known to be a regular file, the flag is
  // cleared so that later reads and writes wait as usual. On any failure the descriptor is closed
  // here, so callers only return.
  struct stat st;
  int code = 0;
  if (fstat(fd, &st) != 0) {
    code = errno;
  } else if (!S_ISREG(st.st_mode)) {
    code = NotRegularError(st);
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) code = errno;
  }
  if (code == 0) return true;
  ::close(fd);
  return Fail(code);
}

// Update has no O_CREAT, so a missing file fails to open. Replace and CreateTemporary add O_EXCL
// and O_NOFOLLOW, so any entry that appears at the name after the checks in Open, a link included,
// makes the open fail. A value outside the enumeration opens for reading.
int OpenFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::Read:
      return O_RDONLY;
    case OpenMode::Write:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenMode::Update:
      return O_RDWR;
    case OpenMode::Append:
      return O_WRONLY | O_CREAT | O_APPEND;
    case OpenMode::CreateNew:
      return O_WRONLY | O_CREAT | O_EXCL;
    case OpenMode::Replace:
      return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    case OpenMode::CreateTemporary:
      return O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
  }
  return O_RDONLY;
}

// The system calls under File::Read and File::Write, without their fault points.
std::int64_t ReadUpTo(int fd, void* buffer, std::size_t size) {
  // Stops short of size only at the end of the file: asking for 100 bytes when 60 remain gives 60,
  // then 0 on the next call. EINTR is retried and not counted as an error.
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

bool WriteAll(int fd, const void* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Anything that exists and is not a folder counts as a file, FIFOs and devices included. Any
// failure, even one in stat, gives None.
PathKind GetPathKind(const std::string& path) {
  std::string sys;
  Seen seen;
  if (!Resolve(path, sys, &seen)) return PathKind::None;
  struct stat st;
  if (StatResolved(sys, seen, st) != 0) return PathKind::None;
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  return PathKind::File;
}

// lstat, so the link itself is looked at, not what it points to.
bool IsSymbolicLink(const std::string& path) {
  std::string sys;
  if (!Resolve(path, sys)) return false;
  struct stat st;
  return lstat(sys.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The entry that Resolve saw is used when it has one. That stat can show a link, as Open relies
// on, so a link to a regular file gives false here.
bool IsRegularFile(const std::string& path) {
  std::string sys;
  Seen seen;
  if (!Resolve(path, sys, &seen)) return false;
  if (seen.kind == Seen::Kind::Entry) return S_ISREG(seen.st.st_mode);
  struct stat st;
  return seen.kind == Seen::Kind::Unknown && lstat(sys.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// stat follows links, so two hard links, or a link and its target, count as the same file.
bool SameFile(const std::string& a, const std::string& b) {
  std::string sysA, sysB;
  if (!Resolve(a, sysA) || !Resolve(b, sysB)) return false;
  struct stat stA, stB;
  if (stat(sysA.c_str(), &stA) != 0 || stat(sysB.c_str(), &stB) != 0) return false;
  return stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
}

std::int64_t FileSize(const std::string& path) {
  std::string sys;
  if (!Resolve(path, sys)) return -1;
  if (Injected(FileOp::Size)) return -1;
  struct stat st;
  if (stat(sys.c_str(), &st) != 0) {
    Fail(errno);
    return -1;
  }
  // A folder fails with EISDIR and any other non-regular entry with kNotRegularFile.
  if (!S_ISREG(st.st_mode)) {
    Fail(NotRegularError(st));
    return -1;
  }
  return static_cast<std::int64_t>(st.st_size);
}

std::unique_ptr<File> File::Open(const std::string& path, OpenMode mode) {
  std::string sys;
  Seen seen;
  // Modes that make a new entry tell Resolve so.
  const bool makes = mode == OpenMode::Replace || mode == OpenMode::CreateNew || mode == OpenMode::CreateTemporary;
  if (!Resolve(path, sys, &seen, makes)) return nullptr;
  if (Injected(FileOp::Open)) return nullptr;
  struct stat st;
  bool exists = StatResolved(sys, seen, st) == 0;
  const bool isLink = seen.kind == Seen::Kind::Entry && S_ISLNK(seen.st.st_mode);
  // A temporary needs the name to be free, and a dangling link counts as taken.
  if (mode == OpenMode::CreateTemporary && (exists || isLink)) {
    Fail(EEXIST);
    return nullptr;
  }
  if (mode == OpenMode::Replace && isLink) {
    // The link goes, whatever it points to; the new file takes its name.
    if (!RemoveNoted(sys, ::unlink)) return nullptr;
    exists = false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    Fail(NotRegularError(st));
    return nullptr;
  }
  // A read-only file cannot be written, whoever runs us (root included).
  if (exists && mode != OpenMode::Read && IsReadOnlyMode(st)) {
    Fail(EACCES);
    return nullptr;
  }
  if (mode == OpenMode::Replace && exists) {
    // The old file goes and a new one is made: one of several names (a hard link) keeps its bytes under the
    // others. An entry put at the name in between fails the exclusive open.
    if (!RemoveNoted(sys, ::unlink)) return nullptr;
    exists = false;
  }
  // Temporaries are for the owner only. Other new files ask for 0644, which the umask can narrow.
  const mode_t permissions = mode == OpenMode::CreateTemporary ? 0600 : 0644;
  // Update and Read never create. Write and Append on an existing file do not either, so created_
  // is true only for a file this call made. SetAttributes then has no kept bits to remove from it.
  const bool created = !exists && mode != OpenMode::Read && mode != OpenMode::Update;
  std::optional<EntryChange> change;
  // Taken before the open, but Made only after it succeeds. A failed open leaves the change
  // unnoted.
  if (created) change.emplace(sys);
  // Non-blocking, so that a FIFO or device put at the name after the look above cannot hold the open; what
  // was opened is looked at again before it is used.
  int fd = ::open(sys.c_str(), OpenFlags(mode) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, permissions);
  if (fd < 0) {
    Fail(errno);
    return nullptr;
  }
  if (!KeepRegular(fd)) return nullptr;
  // Nobody else can have the new file open yet: the lock is had at once.
  if (mode == OpenMode::CreateTemporary) ::flock(fd, LOCK_EX | LOCK_NB);
  if (change) change->Made();
  return std::unique_ptr<File>(new File(fd, created));
}

File::File(int fd, bool created) : fd_(fd), created_(created) {}

File::~File() { Close(); }

std::int64_t File::Read(void* buffer, std::size_t size) {
  if (fd_ < 0) return Fail(EBADF) ? 0 : -1;
  if (Injected(FileOp::Read)) return -1;
  return ReadUpTo(fd_, buffer, size);
}

// A short read here means the file ended first: asking for 16 bytes of a 10-byte file reads 10 and
// fails with EIO.
bool File::ReadAll(void* buffer, std::size_t size) {
  std::int64_t n = Read(buffer, size);
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) != size) return Fail(EIO);
  return true;
}

bool File::Write(const void* buffer, std::size_t size) {
  if (fd_ < 0) return Fail(EBADF);
  if (Injected(FileOp::Write)) return false;
  // Set before writing, so a failed write still counts as written for the close fault point.
  written_ = true;
  return WriteAll(fd_, buffer, size);
}

std::int64_t File::Seek(std::int64_t offset, int whence) {
  if (fd_ < 0) return -1;
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (r < 0) {
    Fail(errno);
    return -1;
  }
  return static_cast<std::int64_t>(r);
}

std::int64_t File::Size() {
  if (fd_ < 0) return -1;
  if (Injected(FileOp::Size)) return -1;
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    Fail(errno);
    return -1;
  }
  return static_cast<std::int64_t>(st.st_size);
}

// Copies exactly size bytes from the source's current position to this file's, and both positions
// advance. A source that ends first fails with EIO.
bool File::CopyFrom(File& source, std::size_t size, void* buffer, std::size_t bufferSize) {
  if (fd_ < 0 || source.fd_ < 0 || !buffer || bufferSize == 0) return Fail(EBADF);
  if (Injected(FileOp::Read) || Injected(FileOp::Write)) return false;
  written_ = true;
  // The kernel copies page-aligned stretches faster than anything, but one whose two positions lie at
  // different places in their pages more slowly than a read and a write through the buffer.
  const off_t from = ::lseek(source.fd_, 0, SEEK_CUR), to = ::lseek(fd_, 0, SEEK_CUR);
  // A negative difference that is a multiple of the page also gives 0 here. A failed lseek sends
  // the copy through the buffer.
  const bool inKernel = from >= 0 && to >= 0 && (from - to) % kPageSize == 0;
  std::size_t done = 0;
  while (inKernel && done < size) {
    ssize_t n = ::copy_file_range(source.fd_, nullptr, fd_, nullptr, size - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return Fail(EIO);  // the source ended early
    if (errno == EINTR) continue;
    // These errors mean the kernel cannot copy between these two files. The loop below goes on
    // from done, since copy_file_range with null offsets has already moved both positions past
    // what it copied.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF) {
      return Fail(errno);
    }
    break;  // no copy in the kernel between these two files: through the buffer
  }
  while (done < size) {
    // Each piece is at most the caller's buffer, kCopyPiece and what remains.
    std::size_t want = std::min({bufferSize, kCopyPiece, size - done});
    std::int64_t got = ReadUpTo(source.fd_, buffer, want);
    if (got < 0) return false;
    if (static_cast<std::size_t>(got) != want) return Fail(EIO);  // the source ended early
    if (!WriteAll(fd_, buffer, want)) return false;
    done += want;
  }
  return true;
}

void File::StartWriteback() {
  // A length of 0 means to the end of the file. Writing is started, not waited for, and the result
  // is ignored.
  if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool File::Sync() {
  if (fd_ < 0) return Fail(EBADF);
  if (Injected(FileOp::Write)) return false;
  return ::fsync(fd_) == 0 || Fail(errno);
}

bool File::SetTimes(const FileTime* creation, const FileTime* lastWrite) {
  if (fd_ < 0) return Fail(EBADF);
  if (Injected(FileOp::SetAttributes)) return false;
  return detail::SetTimesOf(fd_, creation, lastWrite);
}

bool File::SetAttributes(std::uint32_t attributes) {
  if (fd_ < 0) return Fail(EBADF);
  if (Injected(FileOp::SetAttributes)) return false;
  return detail::SetAttributesOf(fd_, attributes, created_);
}

bool File::Close() {
  if (fd_ < 0) return true;
  int r = ::close(fd_);
  // Cleared before the result is looked at, so a second Close, or the destructor's, does nothing
  // and returns true.
  fd_ = -1;
  if (r == 0 && written_ && WrittenCloseFaultPoint()) return Fail(EIO);
  return r == 0 || Fail(errno);
}

bool ReadFile(const std::string& path, std::string& out) {
  out.clear();
  auto f = File::Open(path, OpenMode::Read);
  if (!f) return false;
  // The size is taken once. A file that shrinks before the read fails in ReadAll with EIO, and one
  // that grows is read only up to this size.
  std::int64_t size = f->Size();
  if (size < 0) return false;
  out.resize(static_cast<std::size_t>(size));
  if (!f->ReadAll(out.data(), out.size())) {
    out.clear();
    return false;
  }
  return true;
}

bool ReadFilePart(const std::string& path, std::int64_t offset, std::size_t length, std::string& out) {
  out.clear();
  auto f = File::Open(path, OpenMode::Read);
  if (!f) return false;
  // out is already empty here. An offset past the end seeks but then reads short, failing with
  // EIO.
  if (offset < 0 || f->Seek(offset, SEEK_SET) < 0) return Fail(EINVAL);
  out.resize(length);
  if (!f->ReadAll(out.data(), length)) {
    out.clear();
    return false;
  }
  return true;
}

namespace {

bool WriteWith(const std::string& path, OpenMode mode, const void* data, std::size_t size) {
  auto f = File::Open(path, mode);
  if (!f) return false;
  if (!f->Write(data, size)) return false;
  // Close's result is returned, so an error reported at closing fails the write.
  return f->Close();
}

}  // namespace

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  return WriteWith(path, OpenMode::Write, data, size);
}

bool OverwriteFile(const std::string& path, const void* data, std::size_t size) {
  // The only copy is changed in place: what it held is kept to be put back if the change does not reach the disk.
  auto f = File::Open(path, OpenMode::Update);
  if (!f) return false;
  std::string old(size, '\0');
  std::int64_t oldSize = f->Size();
  // old keeps at most size bytes, the part the new data covers. Writing 40 bytes over a 100-byte
  // file saves 40 old bytes, and writing 150 over it saves all 100.
  std::int64_t got = oldSize < 0 ? -1 : f->Read(old.data(), size);
  if (got < 0 || f->Seek(0, SEEK_SET) != 0) return false;
  old.resize(static_cast<std::size_t>(got));
  if (f->Write(data, size) && f->Sync()) return f->Close();
  // Taken before the restoring calls, whose own failures are not reported.
  int saved = LastError();
  // The saved bytes go back at offset 0 and the file is cut back to its old length. In the
  // 150-over-100 case this drops the 50 extra bytes.
  if (::pwrite(f->fd_, old.data(), old.size(), 0) == static_cast<ssize_t>(old.size()) &&
      ::ftruncate(f->fd_, static_cast<off_t>(oldSize)) == 0) {
    ::fsync(f->fd_);
  }
  return Fail(saved ? saved : EIO);
}

bool AppendFile(const std::string& path, const void* data, std::size_t size) {
  return WriteWith(path, OpenMode::Append, data, size);
}

bool ReplaceFileAtomically(const std::string& path, const void* data, std::size_t size) {
  auto temp = TemporaryFile::CreateBeside(path);
  if (!temp) return false;
  // Nothing is written at path itself before Commit, and a failed write returns before Commit is
  // reached.
  return temp->file().Write(data, size) && temp->Commit(path);
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  std::string fromSys, toSys;
  if (!Resolve(from, fromSys) || !Resolve(to, toSys)) return false;
  struct stat st, target;
  if (stat(fromSys.c_str(), &st) != 0) return Fail(errno);
  // A copy onto the file itself would truncate it before reading it.
  if (stat(toSys.c_str(), &target) == 0 && target.st_dev == st.st_dev && target.st_ino == st.st_ino) {
    return Fail(failIfExists ? EEXIST : EINVAL);
  }
  // A read-only target fails here in Open, unless failIfExists already refuses an existing one.
  auto in = File::Open(from, OpenMode::Read);
  if (!in) return false;
  auto out = File::Open(to, failIfExists ? OpenMode::CreateNew : OpenMode::Write);
  if (!out) return false;
  // One buffer, no larger than the copy needs, and not cleared first: it is written before it is read.
  const std::size_t size = static_cast<std::size_t>(std::clamp<off_t>(st.st_size, 1, kCopyPiece));
  std::unique_ptr<char[]> buf(new (std::nothrow) char[size]);
  if (!buf) return Fail(ENOMEM);
  for (;;) {
    std::int64_t n = in->Read(buf.get(), size);
    if (n < 0) return false;
    if (n == 0) break;
    if (!out->Write(buf.get(), static_cast<std::size_t>(n))) return false;
  }
  if (!out->Close()) return false;
  // The copy keeps the last-write time and the attributes, as the system's copy does.
  timespec times[2] = {st.st_atim, st.st_mtim};
  // Access and modification times are copied, and a failure here is ignored.
  utimensat(AT_FDCWD, toSys.c_str(), times, 0);
  if (!detail::CopyKeptBits(fromSys, toSys)) return false;
  // Read-only comes last, after the kept bits are written while the copy is still writable. Other
  // permission bits of the source are not copied.
  if (IsReadOnlyMode(st) && chmod(toSys.c_str(), st.st_mode & 07777) != 0) return Fail(errno);
  return true;
}

bool DeleteFile(const std::string& path) {
  std::string sys;
  if (!Resolve(path, sys)) return false;
  if (Injected(FileOp::Delete)) return false;
  struct stat st;
  // lstat, so a link is removed, not its target. Its mode says nothing about read-only, so only
  // other entries are refused for it.
  if (lstat(sys.c_str(), &st) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (!S_ISLNK(st.st_mode) && IsReadOnlyMode(st)) return Fail(EACCES);
  return RemoveNoted(sys, ::unlink);
}

RenameResult Rename(const std::string& from, const std::string& to) {
  std::string fromSys, toSys;
  if (!Resolve(from, fromSys) || !Resolve(to, toSys)) return RenameResult::Failed;
  struct stat st;
  if (lstat(fromSys.c_str(), &st) != 0) {
    Fail(errno);
    return RenameResult::Missing;
  }
  // The target counts as taken when any case variant of its name exists.
  if (lstat(toSys.c_str(), &st) == 0 && fromSys != toSys) {
    Fail(EEXIST);
    return RenameResult::Exists;
  }
  if (Injected(FileOp::Rename)) return RenameResult::Failed;
  EntryChange away(fromSys), arrival(toSys);
  // RENAME_NOREPLACE refuses an entry that appeared at to after the lstat above.
  if (renameat2(AT_FDCWD, fromSys.c_str(), AT_FDCWD, toSys.c_str(), RENAME_NOREPLACE) == 0) {
    away.Gone();
    arrival.Made();
    return RenameResult::Done;
  }
  if (errno == EEXIST) {
    Fail(EEXIST);
    return RenameResult::Exists;
  }
  if (errno == EINVAL || errno == ENOSYS) {
    // File systems without the no-replace rename: a hard link cannot replace either.
    if (link(fromSys.c_str(), toSys.c_str()) == 0) {
      arrival.Made();
      // away is noted gone only when the old name is really removed.
      if (unlink(fromSys.c_str()) == 0) away.Gone();
      return RenameResult::Done;
    }
    if (errno == EEXIST) {
      Fail(EEXIST);
      return RenameResult::Exists;
    }
  }
  Fail(errno);
  return RenameResult::Failed;
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  std::string fromSys, toSys;
  if (!Resolve(from, fromSys) || !Resolve(to, toSys)) return false;
  if (Injected(FileOp::Rename)) return false;
  EntryChange away(fromSys), arrival(toSys);
  // rename replaces whatever is at to, with no check that it is free.
  if (::rename(fromSys.c_str(), toSys.c_str()) != 0) return Fail(errno);
  away.Gone();
  arrival.Made();
  return true;
}

LinkResult LinkFile(const std::string& from, const std::string& to) {
  std::string fromSys, toSys;
  if (!Resolve(from, fromSys) || !Resolve(to, toSys)) return LinkResult::Failed;
  struct stat st;
  if (lstat(fromSys.c_str(), &st) != 0) {
    Fail(errno);
    return LinkResult::Missing;
  }
  if (S_ISDIR(st.st_mode)) {
    Fail(EISDIR);
    return LinkResult::Failed;
  }
  if (lstat(toSys.c_str(), &st) == 0) {
    Fail(EEXIST);
    return LinkResult::Exists;
  }
  if (Injected(FileOp::Rename)) return LinkResult::Failed;
  EntryChange arrival(toSys);
  if (::link(fromSys.c_str(), toSys.c_str()) == 0) {
    arrival.Made();
    return LinkResult::Done;
  }
  int error = errno;
  Fail(error);
  // These errors come when the file system refuses hard links, when the two names lie on different
  // file systems, or when the file has too many links.
  switch (error) {
    case EEXIST:
      return LinkResult::Exists;
    case EPERM:
    case EOPNOTSUPP:
    case EXDEV:
    case EMLINK:
      return LinkResult::Unsupported;
    default:
      return LinkResult::Failed;
  }
}

bool SyncFolderOf(const std::string& path) {
  std::string sys;
  // ToSystemPath, not Resolve, so the name is not matched against the folder's entries.
  if (!ToSystemPath(path, sys)) return Fail(EILSEQ);
  std::string folder, name;
  SplitSystem(sys, folder, name);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  // Syncing the folder makes an entry made, renamed or removed in it last. errno is saved before
  // close can change it.
  bool ok = ::fsync(fd) == 0;
  int saved = errno;
  ::close(fd);
  return ok || Fail(saved);
}

std::string ResolveName(const std::string& path) {
  std::string sys, cp932;
  // The path comes back unchanged when it cannot be resolved or converted back to CP932.
  if (!Resolve(path, sys) || !FromSystemPath(sys, cp932)) return path;
  return cp932;
}

}  // namespace platform
