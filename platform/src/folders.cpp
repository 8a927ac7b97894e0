/*
 * Creates and removes folders on system paths. Each public call first turns its path into a system
 * path with Resolve and checks for an injected failure before touching the disk. Creation sets up
 * an EntryChange before mkdir and calls Made only once mkdir has succeeded. Removals go through
 * RemoveNoted.
 */
#include "platform/folders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/fault.h"
#include "resolve.h"

namespace platform {

using detail::EntryChange;
using detail::Fail;
using detail::Injected;
using detail::RemoveNoted;
using detail::Resolve;

bool RemoveFolder(const std::string& path) {
  std::string sys;
  if (!Resolve(path, sys)) return false;
  if (Injected(FileOp::Delete)) return false;
  return RemoveNoted(sys, ::rmdir);
}

namespace {

// Uses lstat, so a link to a folder is unlinked rather than entered. Entries are deleted before
// their folder, and the walk stops at the first failure, leaving anything already deleted gone.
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
  // Names are gathered and the stream closed before recursing, so deletions never run while the
  // folder is being read.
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

bool MakeOneFolder(const std::string& path, mode_t permissions) {
  std::string sys;
  if (!Resolve(path, sys)) return false;
  if (Injected(FileOp::MakeFolder)) return false;
  struct stat st;
  // Any existing entry fails with EEXIST, even a link whose target is missing.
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
  // Each prefix ending at a "/" or at the end is tried in turn, starting at 1 so a leading "/" is
  // skipped: "/a/b" tries "/a", then "/a/b".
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

}  // namespace platform
