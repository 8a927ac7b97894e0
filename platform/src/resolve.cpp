/*
 * Turns a CP932 path into the system path of the entry it names, taking an ASCII case variant
 * where the exact name is missing, and records in Seen what the lookup saw so that StatResolved
 * can skip a second stat. It also holds the shared error setter, the fault-point check and the
 * split, join and noted-remove helpers of the file layer.
 */
#include "resolve.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/error.h"
#include "platform/path.h"

namespace platform::detail {

bool Fail(int code) {
  SetLastError(code);
  errno = code;
  return false;
}

bool Injected(FileOp op) {
  if (!FaultPoint(op)) return false;
  Fail(EIO);
  return true;
}

void SplitSystem(const std::string& sys, std::string& folder, std::string& name) {
  std::size_t slash = sys.rfind('/');
  if (slash == std::string::npos) {
    folder.assign(1, '.');  // not = ".": GCC 12 warns of a false overlap there
    name = sys;
  } else {
    folder = slash == 0 ? "/" : sys.substr(0, slash);
    name = sys.substr(slash + 1);
  }
}

std::string JoinSystem(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  if (folder == "/") return "/" + name;
  return folder + "/" + name;
}

bool RemoveNoted(const std::string& sys, int (*remove)(const char*)) {
  // EntryChange is made before remove runs and told Gone only after it succeeds, so a failed
  // remove leaves the kept names as they were.
  EntryChange change(sys);
  if (remove(sys.c_str()) != 0) return Fail(errno);
  change.Gone();
  return true;
}

std::string ResolveSystem(const std::string& sys, Seen* seen, bool likelyNew) {
  if (likelyNew && seen) {
    std::size_t slash = sys.rfind('/');
    if (slash != std::string::npos && slash > 0 && slash + 1 < sys.size()) {
      const std::string component = sys.substr(slash + 1);
      bool read = false;
      if (component != "." && component != ".." &&
          MatchInFolder(sys.substr(0, slash), component, &read).empty() && read) {
        seen->kind = Seen::Kind::Missing;
        return sys;
      }
    }
  }
  struct stat st;
  if (lstat(sys.c_str(), &st) == 0) {
    if (seen) *seen = {Seen::Kind::Entry, st};
    return sys;
  }
  // Most often only the last component is missing (a file about to be made): one look at the folder.
  std::size_t slash = sys.rfind('/');
  if (slash != std::string::npos && slash > 0 && slash + 1 < sys.size()) {
    std::string folder = sys.substr(0, slash), component = sys.substr(slash + 1);
    bool read = false;
    if (component != "." && component != "..") {
      std::string match = MatchInFolder(folder, component, &read);
      if (read && match.empty() && seen) seen->kind = Seen::Kind::Missing;
      if (read) return match.empty() ? sys : folder + "/" + match;
    }
  }
  std::string out;
  std::size_t i = 0;
  bool resolving = true;
  while (i < sys.size()) {
    if (sys[i] == '/') {
      out += '/';
      ++i;
      continue;
    }
    std::size_t j = std::min(sys.find('/', i), sys.size());
    std::string component = sys.substr(i, j - i);
    // After the first component with no variant, resolving stops and the rest is copied without
    // further lstat calls.
    if (resolving && lstat((out + component).c_str(), &st) != 0) {
      std::string match =
          (component == "." || component == "..") ? std::string() : MatchInFolder(out, component);
      if (match.empty()) {
        resolving = false;
      } else {
        component = match;
      }
    }
    out += component;
    i = j;
  }
  return out;
}

bool Resolve(const std::string& cp932, std::string& sys, Seen* seen, bool likelyNew) {
  if (!ToSystemPath(cp932, sys)) {
    Fail(EILSEQ);
    return false;
  }
  sys = ResolveSystem(sys, seen, likelyNew);
  return true;
}

int StatResolved(const std::string& sys, const Seen& seen, struct stat& st) {
  if (seen.kind == Seen::Kind::Missing) {
    errno = ENOENT;
    return -1;
  }
  // A link's lstat differs from what stat gives, so only a result for a non-link is reused.
  if (seen.kind == Seen::Kind::Entry && !S_ISLNK(seen.st.st_mode)) {
    st = seen.st;
    return 0;
  }
  return stat(sys.c_str(), &st);
}

}  // namespace platform::detail
