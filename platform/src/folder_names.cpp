#include "folder_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <mutex>
#include <unordered_map>

#include "name_key.h"

namespace platform::detail {
namespace {

// A folder's names are read once and kept while its identity and its modification and change times stay
// as they were when it was read; any entry made, removed or renamed in it changes them. Where the file
// system stamps times coarsely (kernels before multigrain timestamps), a change by another process within
// the same clock tick as the last stamp goes unseen, a window of the same kind as the one between reading
// a folder and opening a file in it. What this process makes, renames and removes is noted in the kept names
// as it is done, where they were current just before, so that filling or emptying a folder of many files
// reads it once, not once for each file, and a change by another process is still seen.
struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

// The names of one spelling without regard to case: the smallest, and how many there are (not fewer than
// there are; a removal from several makes the folder be read again).
struct Spellings {
  std::string smallest;
  int count = 0;
};

struct Listing {
  Stamp stamp;
  std::unordered_map<std::string, Spellings> byKey;  // by NameKey
};

constexpr std::size_t kKeptFolders = 16;

std::mutex g_mutex;
std::unordered_map<std::string, Listing> g_listings;  // by the folder's path as asked

bool StampOf(const std::string& folder, Stamp& out) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  out = {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
  return true;
}

void Add(Listing& l, const std::string& name) {
  auto [it, added] = l.byKey.try_emplace(NameKey(name), Spellings{name, 1});
  if (added || it->second.smallest == name) return;
  ++it->second.count;
  if (name < it->second.smallest) it->second.smallest = name;
}

// False when the kept names cannot tell what is left (the name was not among them, or shares its spelling).
bool Remove(Listing& l, const std::string& name) {
  auto it = l.byKey.find(NameKey(name));
  if (it == l.byKey.end() || it->second.count != 1 || it->second.smallest != name) return false;
  l.byKey.erase(it);
  return true;
}

// Reads the folder; its stamp is taken before, so a change during the reading shows at the next lookup.
bool Read(const std::string& folder, const Stamp& stamp, Listing& out) {
  DIR* d = opendir(folder.c_str());
  if (!d) return false;
  out.stamp = stamp;
  out.byKey.clear();
  while (dirent* e = readdir(d)) Add(out, e->d_name);
  closedir(d);
  return true;
}

}  // namespace

std::string MatchInFolder(const std::string& folder, const std::string& name, bool* read) {
  if (read) *read = false;
  const std::string key = folder.empty() ? "." : folder;
  Stamp stamp;
  if (!StampOf(key, stamp)) return {};
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_listings.find(key);
  if (it == g_listings.end() || !(it->second.stamp == stamp)) {
    if (it == g_listings.end() && g_listings.size() >= kKeptFolders) g_listings.erase(g_listings.begin());
    Listing fresh;
    if (!Read(key, stamp, fresh)) {
      g_listings.erase(key);
      return {};
    }
    it = g_listings.insert_or_assign(key, std::move(fresh)).first;
  }
  if (read) *read = true;
  auto found = it->second.byKey.find(NameKey(name));
  return found == it->second.byKey.end() ? std::string() : found->second.smallest;
}

FolderChange::FolderChange(const std::string& folder) : key_(folder.empty() ? "." : folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_listings.find(key_);
  if (it == g_listings.end()) return;
  Stamp stamp;
  current_ = StampOf(key_, stamp) && stamp == it->second.stamp;
  if (!current_) g_listings.erase(it);
}

// The kept names, current just before the change, stand for the folder as it is now; where they cannot follow
// the change, they are dropped and read again when asked.
void FolderChange::Apply(const std::string& name, bool made) {
  if (!current_) return;
  current_ = false;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_listings.find(key_);
  if (it == g_listings.end()) return;
  Stamp stamp;
  bool followed = StampOf(key_, stamp) && stamp.dev == it->second.stamp.dev && stamp.ino == it->second.stamp.ino;
  if (followed && made) {
    Add(it->second, name);
  } else if (followed) {
    followed = Remove(it->second, name);
  }
  if (!followed) {
    g_listings.erase(it);
    return;
  }
  it->second.stamp = stamp;
}

}  // namespace platform::detail
