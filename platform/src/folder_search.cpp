#include "platform/folder_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "name_key.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/text.h"
#include "resolve.h"

namespace platform {

using detail::Fail;
using detail::JoinSystem;
using detail::Resolve;
using detail::ResolveSystem;
using detail::SplitSystem;

namespace {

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

}  // namespace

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

}  // namespace platform
