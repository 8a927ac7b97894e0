#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "folder_names.h"
#include "name_key.h"
#include "resolve.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/path.h"
#include "platform/temporary_files.h"
#include "platform/text.h"

namespace platform {

using detail::EntryChange;
using detail::Fail;
using detail::Injected;
using detail::IsReadOnlyMode;
using detail::JoinSystem;
using detail::RemoveNoted;
using detail::Resolve;
using detail::ResolveSystem;
using detail::Seen;
using detail::SplitSystem;
using detail::StatResolved;

namespace {

constexpr off_t kPageSize = 4096;

// The length of the well-formed UTF-8 character at s[i] and its code point; 0 when the bytes there are not one.
std::size_t Utf8Char(std::string_view s, std::size_t i, char32_t& cp) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  const std::size_t n = c < 0x80                ? 1
                        : (c >= 0xC2 && c < 0xE0) ? 2
                        : (c >= 0xE0 && c < 0xF0) ? 3
                        : (c >= 0xF0 && c < 0xF5) ? 4
                                                  : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
  return n;
}

// The bytes that `?` takes at s[i]: a character, or one byte that is not UTF-8.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  char32_t cp = 0;
  const std::size_t n = Utf8Char(s, i, cp);
  return n == 0 ? 1 : n;
}

// A name on disk as messages show it (CP932): what converts as it is, any other character as "[U+XXXX]", any
// byte that is not UTF-8 as "[xNN]".
std::string ShownName(std::string_view sys) {
  std::string shown, one;
  char buf[16];
  for (std::size_t i = 0; i < sys.size();) {
    char32_t cp = 0;
    const std::size_t n = Utf8Char(sys, i, cp);
    if (n == 0) {
      std::snprintf(buf, sizeof buf, "[x%02X]", static_cast<unsigned char>(sys[i]));
      shown += buf;
      ++i;
      continue;
    }
    if (Utf8ToCp932(sys.substr(i, n), one)) {
      shown += one;
    } else {
      std::snprintf(buf, sizeof buf, "[U+%04X]", static_cast<unsigned>(cp));
      shown += buf;
    }
    i += n;
  }
  return shown;
}

// The CP932 names under which the entries of one folder are found again. An entry has one when its name converts,
// holds no "\" (which would separate a path of the system's text), and its CP932 name leads back to it: the same
// bytes, or, where those are no entry, the entry that a look-up by key picks (the smallest of that key).
class FolderNaming {
 public:
  explicit FolderNaming(const std::vector<std::string>& names) : names_(names) {}

  bool Name(const std::string& sys, std::string& cp932) {
    if (!FromSystemPath(sys, cp932) || FindChar(cp932, '\\') != std::string::npos) return false;
    std::string back;
    if (!ToSystemPath(cp932, back)) return false;
    if (back == sys) return true;
    if (!indexed_) Index();
    if (exact_.count(back)) return false;  // another entry has that very name
    auto smallest = smallestByKey_.find(detail::NameKey(back));
    return smallest != smallestByKey_.end() && smallest->second == sys;
  }

 private:
  void Index() {
    indexed_ = true;
    for (const std::string& n : names_) {
      exact_.insert(n);
      auto [it, added] = smallestByKey_.try_emplace(detail::NameKey(n), n);
      if (!added && n < it->second) it->second = n;
    }
  }
  const std::vector<std::string>& names_;
  bool indexed_ = false;
  std::unordered_set<std::string> exact_;
  std::unordered_map<std::string, std::string> smallestByKey_;
};

// `*` and `?` (one character) on the keys of UTF-8 names (see NameKey).
bool Match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += Utf8Length(name, n);
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = starN + Utf8Length(name, starN);
      starN = n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // "name.*" also matches "name" as the system's search does.
  if (p + 2 == pattern.size() && pattern[p] == '.' && pattern[p + 1] == '*') return true;
  return p == pattern.size();
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Only regular files are opened: a FIFO would block its reader for good and a device such as /dev/zero
// never ends.
int NotRegularError(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile; }

// Closes fd unless it is a regular file; clears the non-blocking flag it was opened with.
bool KeepRegular(int fd) {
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

bool DeleteTreeSystem(const std::string& sys) {
  struct stat st;
  if (lstat(sys.c_str(), &st) != 0) return Fail(errno);
  if (!S_ISDIR(st.st_mode)) {
    if (Injected(FileOp::Delete)) return false;
    return RemoveNoted(sys, ::unlink);
  }
  // A read-only folder must not keep its entries from being deleted.
  if ((st.st_mode & S_IRWXU) != S_IRWXU) chmod(sys.c_str(), st.st_mode | S_IRWXU);
  DIR* d = opendir(sys.c_str());
  if (!d) return Fail(errno);
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  closedir(d);
  for (const std::string& n : names) {
    if (!DeleteTreeSystem(sys + "/" + n)) return false;
  }
  if (Injected(FileOp::Delete)) return false;
  return RemoveNoted(sys, ::rmdir);
}

}  // namespace

PathKind GetPathKind(const std::string& path) {
  std::string sys;
  Seen seen;
  if (!Resolve(path, sys, &seen)) return PathKind::None;
  struct stat st;
  if (StatResolved(sys, seen, st) != 0) return PathKind::None;
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  return PathKind::File;
}

bool IsSymbolicLink(const std::string& path) {
  std::string sys;
  if (!Resolve(path, sys)) return false;
  struct stat st;
  return lstat(sys.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  std::string sys;
  Seen seen;
  if (!Resolve(path, sys, &seen)) return false;
  if (seen.kind == Seen::Kind::Entry) return S_ISREG(seen.st.st_mode);
  struct stat st;
  return seen.kind == Seen::Kind::Unknown && lstat(sys.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FindFiles(const std::string& pattern, std::vector<FindEntry>& out, std::vector<UnlistedEntry>& unlisted) {
  out.clear();
  unlisted.clear();
  std::string sys;
  if (!ToSystemPath(pattern, sys)) return Fail(EILSEQ);
  std::string folder, name;
  SplitSystem(sys, folder, name);
  if (name.empty()) return Fail(ENOENT);  // a trailing delimiter finds nothing
  folder = ResolveSystem(folder);
  // The look at an entry: 0, or the error that kept it from being seen.
  auto look = [](const std::string& full, FindEntry& e) {
    struct stat lst, st;
    if (lstat(full.c_str(), &lst) != 0) return errno;
    e.isSymlink = S_ISLNK(lst.st_mode);
    e.isSpecial = !e.isSymlink && !S_ISREG(lst.st_mode) && !S_ISDIR(lst.st_mode);
    if (stat(full.c_str(), &st) != 0) st = lst;
    e.isFolder = S_ISDIR(st.st_mode);
    e.size = e.isFolder ? 0 : static_cast<std::int64_t>(st.st_size);
    e.lastWrite.seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    e.lastWrite.nanoseconds = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
    return 0;
  };
  if (!HasWildcard(name)) {
    std::string resolved;
    if (!Resolve(pattern, resolved)) return false;
    std::string f, n;
    SplitSystem(resolved, f, n);
    FindEntry e;
    if (int error = look(resolved, e)) return Fail(error);
    // Found through its CP932 name, so it has one.
    if (!FromSystemPath(n, e.name)) return Fail(EILSEQ);
    out.push_back(std::move(e));
    return true;
  }
  DIR* d = opendir(folder.c_str());
  if (!d) return Fail(errno);
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  std::vector<std::string> keys;
  keys.reserve(names.size());
  {
    // Sorted by key, each key made once.
    auto rank = [](const std::string& s) { return s == "." ? 0 : s == ".." ? 1 : 2; };
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      order[i] = i;
      keys.push_back(detail::NameKey(names[i]));
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (rank(names[a]) != rank(names[b])) return rank(names[a]) < rank(names[b]);
      return keys[a] != keys[b] ? keys[a] < keys[b] : names[a] < names[b];
    });
    std::vector<std::string> sortedNames, sortedKeys;
    sortedNames.reserve(names.size());
    sortedKeys.reserve(names.size());
    for (std::size_t i : order) {
      sortedNames.push_back(std::move(names[i]));
      sortedKeys.push_back(std::move(keys[i]));
    }
    names = std::move(sortedNames);
    keys = std::move(sortedKeys);
  }
  const std::string patternKey = detail::NameKey(name);
  FolderNaming naming(names);
  bool matched = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    if (!Match(patternKey, keys[i])) continue;
    FindEntry e;
    if (!naming.Name(n, e.name)) {
      unlisted.push_back({ShownName(n), EILSEQ});
      matched = true;
      continue;
    }
    if (int error = look(JoinSystem(folder, n), e)) {
      if (error == ENOENT) continue;  // gone since the folder was read
      unlisted.push_back({e.name, error});
      matched = true;
      continue;
    }
    out.push_back(std::move(e));
    matched = true;
  }
  if (!matched) return Fail(ENOENT);
  return true;
}

bool ListFolder(const std::string& folder, std::vector<FolderName>& out, std::vector<UnlistedEntry>& unlisted) {
  out.clear();
  unlisted.clear();
  std::string sys;
  if (!Resolve(folder, sys)) return false;
  DIR* d = opendir(sys.c_str());
  if (!d) return Fail(errno);
  std::vector<std::string> names;
  std::vector<unsigned char> types;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
    types.push_back(e->d_type);
  }
  FolderNaming naming(names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    FolderName n;
    if (!naming.Name(names[i], n.name)) {
      unlisted.push_back({ShownName(names[i]), EILSEQ});
      continue;
    }
    if (types[i] != DT_UNKNOWN) {
      n.regularFile = types[i] == DT_REG;
    } else {
      struct stat st;
      n.regularFile = fstatat(dirfd(d), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }
    out.push_back(std::move(n));
  }
  closedir(d);
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::string sysA, sysB;
  if (!Resolve(a, sysA) || !Resolve(b, sysB)) return false;
  struct stat stA, stB;
  if (stat(sysA.c_str(), &stA) != 0 || stat(sysB.c_str(), &stB) != 0) return false;
  return stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
}

bool Exists(const std::string& pathOrPattern) {
  std::string sys;
  if (!ToSystemPath(pathOrPattern, sys)) return false;
  std::string folder, name;
  SplitSystem(sys, folder, name);
  if (name.empty()) return false;  // as a search, a trailing delimiter finds nothing
  if (HasWildcard(name)) {
    std::vector<FindEntry> found;
    std::vector<UnlistedEntry> unlisted;
    return FindFiles(pathOrPattern, found, unlisted);
  }
  return GetPathKind(pathOrPattern) != PathKind::None;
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
  if (!S_ISREG(st.st_mode)) {
    Fail(NotRegularError(st));
    return -1;
  }
  return static_cast<std::int64_t>(st.st_size);
}

std::unique_ptr<File> File::Open(const std::string& path, OpenMode mode) {
  std::string sys;
  Seen seen;
  const bool makes = mode == OpenMode::Replace || mode == OpenMode::CreateNew || mode == OpenMode::CreateTemporary;
  if (!Resolve(path, sys, &seen, makes)) return nullptr;
  if (Injected(FileOp::Open)) return nullptr;
  struct stat st;
  bool exists = StatResolved(sys, seen, st) == 0;
  const bool isLink = seen.kind == Seen::Kind::Entry && S_ISLNK(seen.st.st_mode);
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
  const mode_t permissions = mode == OpenMode::CreateTemporary ? 0600 : 0644;
  const bool created = !exists && mode != OpenMode::Read && mode != OpenMode::Update;
  std::optional<EntryChange> change;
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

bool File::ReadAll(void* buffer, std::size_t size) {
  std::int64_t n = Read(buffer, size);
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) != size) return Fail(EIO);
  return true;
}

bool File::Write(const void* buffer, std::size_t size) {
  if (fd_ < 0) return Fail(EBADF);
  if (Injected(FileOp::Write)) return false;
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

bool File::CopyFrom(File& source, std::size_t size, void* buffer, std::size_t bufferSize) {
  if (fd_ < 0 || source.fd_ < 0 || !buffer || bufferSize == 0) return Fail(EBADF);
  if (Injected(FileOp::Read) || Injected(FileOp::Write)) return false;
  written_ = true;
  // The kernel copies page-aligned stretches faster than anything, but one whose two positions lie at
  // different places in their pages more slowly than a read and a write through the buffer.
  const off_t from = ::lseek(source.fd_, 0, SEEK_CUR), to = ::lseek(fd_, 0, SEEK_CUR);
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
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF) {
      return Fail(errno);
    }
    break;  // no copy in the kernel between these two files: through the buffer
  }
  while (done < size) {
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
  fd_ = -1;
  if (r == 0 && written_ && WrittenCloseFaultPoint()) return Fail(EIO);
  return r == 0 || Fail(errno);
}

bool ReadFile(const std::string& path, std::string& out) {
  out.clear();
  auto f = File::Open(path, OpenMode::Read);
  if (!f) return false;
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
  std::int64_t got = oldSize < 0 ? -1 : f->Read(old.data(), size);
  if (got < 0 || f->Seek(0, SEEK_SET) != 0) return false;
  old.resize(static_cast<std::size_t>(got));
  if (f->Write(data, size) && f->Sync()) return f->Close();
  int saved = LastError();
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
  utimensat(AT_FDCWD, toSys.c_str(), times, 0);
  if (!detail::CopyKeptBits(fromSys, toSys)) return false;
  if (IsReadOnlyMode(st) && chmod(toSys.c_str(), st.st_mode & 07777) != 0) return Fail(errno);
  return true;
}

bool DeleteFile(const std::string& path) {
  std::string sys;
  if (!Resolve(path, sys)) return false;
  if (Injected(FileOp::Delete)) return false;
  struct stat st;
  if (lstat(sys.c_str(), &st) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (!S_ISLNK(st.st_mode) && IsReadOnlyMode(st)) return Fail(EACCES);
  return RemoveNoted(sys, ::unlink);
}

bool RemoveFolder(const std::string& path) {
  std::string sys;
  if (!Resolve(path, sys)) return false;
  if (Injected(FileOp::Delete)) return false;
  return RemoveNoted(sys, ::rmdir);
}

namespace {

bool MakeOneFolder(const std::string& path, mode_t permissions) {
  std::string sys;
  if (!Resolve(path, sys)) return false;
  if (Injected(FileOp::MakeFolder)) return false;
  struct stat st;
  if (lstat(sys.c_str(), &st) == 0) return Fail(EEXIST);
  EntryChange change(sys);
  if (mkdir(sys.c_str(), permissions) != 0) return Fail(errno);
  change.Made();
  return true;
}

}  // namespace

bool MakeFolder(const std::string& path) { return MakeOneFolder(path, 0755); }

bool MakePrivateFolder(const std::string& path) { return MakeOneFolder(path, 0700); }

bool MakeFolders(const std::string& path) {
  std::string sys;
  if (!Resolve(path, sys)) return false;
  for (std::size_t i = 1; i <= sys.size(); ++i) {
    if (i != sys.size() && sys[i] != '/') continue;
    std::string part = sys.substr(0, i);
    struct stat st;
    if (stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return Fail(ENOTDIR);
      continue;
    }
    if (Injected(FileOp::MakeFolder)) return false;
    EntryChange change(part);
    if (mkdir(part.c_str(), 0755) == 0) {
      change.Made();
    } else if (errno != EEXIST) {
      return Fail(errno);
    }
  }
  return true;
}

bool DeleteTree(const std::string& path) {
  std::string sys;
  if (!Resolve(path, sys)) return false;
  return DeleteTreeSystem(sys);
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
  if (!ToSystemPath(path, sys)) return Fail(EILSEQ);
  std::string folder, name;
  SplitSystem(sys, folder, name);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  bool ok = ::fsync(fd) == 0;
  int saved = errno;
  ::close(fd);
  return ok || Fail(saved);
}

std::string ResolveName(const std::string& path) {
  std::string sys, cp932;
  if (!Resolve(path, sys) || !FromSystemPath(sys, cp932)) return path;
  return cp932;
}

}  // namespace platform
