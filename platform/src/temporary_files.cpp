#include "platform/temporary_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/error.h"
#include "platform/folder_search.h"
#include "platform/path.h"
#include "platform/text.h"
#include "resolve.h"

namespace platform {

using detail::Fail;
using detail::RemoveNoted;
using detail::Resolve;

std::string TemporaryName(const std::string& folder, std::string_view prefix, int attempt, std::string_view suffix) {
  std::string name(prefix);
  name += std::to_string(getpid());
  if (attempt > 0) name += "-" + std::to_string(attempt);
  name += suffix;
  if (folder.empty()) return name;
  return folder.back() == kDelimiter ? folder + name : folder + kDelimiter + name;
}

namespace {

constexpr int kTemporaryAttempts = 100;

// Permission bits of a new file: read and write for all, less the process's mask (read from the kernel, as
// setting the mask to learn it would change it for other threads).
mode_t NewFileMode() {
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[128];
    while (std::fgets(line, sizeof line, f)) {
      if (std::strncmp(line, "Umask:", 6) == 0) {
        mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
        break;
      }
    }
    std::fclose(f);
  }
  return 0666 & ~mask;
}

bool AllDigits(std::string_view d) {
  return !d.empty() && d.size() <= 9 && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The pid of a temporary name made from prefix (a "*" in it stands for any text) and suffix; 0 when the name is
// not one.
long TemporaryOwner(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) return 0;
  std::string_view rest = name.substr(0, name.size() - suffix.size());
  // pid, or pid "-" attempt, at the end.
  std::size_t dash = rest.find_last_not_of("0123456789");
  if (dash != std::string_view::npos && rest[dash] == '-' && AllDigits(rest.substr(dash + 1))) {
    rest = rest.substr(0, dash);
  }
  std::size_t start = rest.find_last_not_of("0123456789");
  start = start == std::string_view::npos ? 0 : start + 1;
  std::string_view pid = rest.substr(start), head = rest.substr(0, start);
  if (!AllDigits(pid)) return 0;
  std::size_t star = prefix.find('*');
  if (star == std::string_view::npos) {
    if (head != prefix) return 0;
  } else {
    std::string_view before = prefix.substr(0, star), after = prefix.substr(star + 1);
    if (head.size() < before.size() + after.size() || head.substr(0, before.size()) != before ||
        head.substr(head.size() - after.size()) != after) {
      return 0;
    }
  }
  return std::strtol(std::string(pid).c_str(), nullptr, 10);
}

// No process runs under pid any more, and nobody holds the lock of the regular file sys.
bool OwnerGone(long pid, const std::string& sys) {
  if (pid <= 0 || pid == static_cast<long>(getpid())) return false;
  if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return false;
  int fd = ::open(sys.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool gone = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return gone;
}

}  // namespace

std::unique_ptr<TemporaryFile> TemporaryFile::Create(const std::string& folder, std::string_view prefix,
                                                     std::string_view suffix) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    std::string path = TemporaryName(folder, prefix, attempt, suffix);
    if (auto f = File::Open(path, OpenMode::CreateTemporary)) {
      return std::unique_ptr<TemporaryFile>(new TemporaryFile(std::move(f), path));
    }
    if (LastError() != EEXIST) return nullptr;
  }
  return nullptr;
}

std::unique_ptr<TemporaryFile> TemporaryFile::CreateBeside(const std::string& path) {
  std::string real = ResolveName(path);
  std::size_t slash = FindLastChar(real, kDelimiter);
  std::string folder = slash == std::string::npos ? std::string() : real.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? real : real.substr(slash + 1);
  if (name.empty()) {
    Fail(EINVAL);
    return nullptr;
  }
  return Create(folder, "." + name + ".");
}

TemporaryFile::~TemporaryFile() {
  if (committed_) return;
  int saved = LastError();
  file_->Close();
  std::string sys;
  if (ToSystemPath(path_, sys)) RemoveNoted(sys, ::unlink);
  SetLastError(saved);
}

bool TemporaryFile::Commit(const std::string& target) {
  std::string targetSys;
  if (!Resolve(target, targetSys)) return false;
  struct stat st;
  // A file replaced keeps its permissions, writable by its owner as a new file is; a link is replaced by a file.
  mode_t mode = lstat(targetSys.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? ((st.st_mode & 07777) | S_IRUSR | S_IWUSR)
                                                                          : NewFileMode();
  if (::fchmod(file_->fd_, mode) != 0) return Fail(errno);
  if (!file_->Sync() || !RenameReplacing(path_, target)) return false;
  committed_ = true;
  SyncFolderOf(target);
  return true;
}

std::vector<std::string> StaleTemporaries(const std::string& folder, std::string_view prefix,
                                          std::string_view suffix) {
  std::vector<std::string> stale;
  std::vector<FindEntry> entries;
  std::vector<UnlistedEntry> unlisted;  // no name of ours: a temporary name always has a CP932 form
  const std::string within = folder.empty() ? "" : (folder.back() == kDelimiter ? folder : folder + kDelimiter);
  // The search passes over names that cannot be one (a wildcard in the name itself only widens it).
  if (!FindFiles(within + std::string(prefix) + "*" + std::string(suffix), entries, unlisted)) return stale;
  for (const FindEntry& e : entries) {
    if (e.isSymlink || e.isFolder) continue;
    long pid = TemporaryOwner(e.name, prefix, suffix);
    if (pid == 0) continue;
    std::string path = within + e.name, sys;
    if (Resolve(path, sys) && OwnerGone(pid, sys)) stale.push_back(path);
  }
  return stale;
}

int RemoveStaleTemporaries(const std::string& folder, std::string_view prefix, std::string_view suffix) {
  int removed = 0;
  for (const std::string& path : StaleTemporaries(folder, prefix, suffix)) {
    if (DeleteFile(path)) ++removed;
  }
  return removed;
}

}  // namespace platform
