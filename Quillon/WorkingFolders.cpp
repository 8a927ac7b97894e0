/*
 * Empties, removes and creates folders through the platform layer, and keeps one system folder for
 * a single holder. Take resolves the folder name and strips trailing delimiters to form a key. It
 * refuses a key that the process-wide set already holds, and otherwise takes an exclusive folder
 * lock without waiting. The constructor records the key and the destructor erases it, so the mark
 * lasts exactly as long as the hold object.
 */
#include "WorkingFolders.h"

#include <cerrno>
#include <set>
#include <vector>

#include "platform/attributes.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/folder_search.h"
#include "platform/folders.h"
#include "platform/locks.h"
#include "platform/path.h"

namespace quillon {

bool DeleteFolderFiles(const std::string& folder) {
  std::vector<platform::FindEntry> entries;
  std::vector<platform::UnlistedEntry> unlisted;
  std::string base = folder;
  if (base.empty() || base.back() != platform::kDelimiter) base += platform::kDelimiter;
  // A folder that cannot be listed counts as emptied only when it is a folder at all; a missing
  // folder fails.
  if (!platform::FindFiles(base + "*.*", entries, unlisted)) return platform::IsFolder(folder);
  // A file that cannot be named cannot be deleted: the folder is not empty.
  if (!unlisted.empty()) return false;
  for (const platform::FindEntry& e : entries) {
    // Sub-folders are skipped, but a symbolic link to a folder is deleted like a file; attributes
    // are reset only on entries that are not links.
    if (e.name == "." || e.name == ".." || (e.isFolder && !e.isSymlink)) continue;
    const std::string path = base + e.name;
    if (!e.isSymlink) platform::SetAttributes(path, platform::kAttrNormal);
    if (!platform::DeleteFile(path)) return false;
  }
  return true;
}

bool RemoveFolderTree(const std::string& folder) {
  if (!platform::Exists(folder)) return true;
  return platform::DeleteTree(folder);
}

bool MakeFolderWithAncestors(const std::string& folder) {
  // Starting at 1 keeps a leading delimiter from giving an empty ancestor; each prefix is made
  // from the root down, and a failure is ignored because only the final IsFolder check decides.
  for (std::size_t i = 1; i < folder.size(); ++i) {
    if (folder[i] == platform::kDelimiter) {
      std::string ancestor = folder.substr(0, i);
      if (!platform::IsFolder(ancestor)) platform::MakeFolder(ancestor);
    }
  }
  if (!platform::IsFolder(folder)) platform::MakeFolder(folder);
  return platform::IsFolder(folder);
}

namespace {

std::set<std::string>& HeldFolders() {
  static std::set<std::string> held;
  return held;
}

}  // namespace

std::unique_ptr<SystemFolderHold> SystemFolderHold::Take(const std::string& systemFolder, bool* heldByAnother) {
  if (heldByAnother) *heldByAnother = false;
  std::string key = platform::ResolveName(systemFolder);
  while (key.size() > 1 && key.back() == platform::kDelimiter) key.pop_back();
  if (HeldFolders().count(key)) {
    if (heldByAnother) *heldByAnother = true;
    return nullptr;
  }
  std::unique_ptr<platform::FileLock> lock = platform::LockFolder(key, platform::LockKind::Exclusive, 0);
  if (!lock) {
    // EWOULDBLOCK from the zero-wait lock means another process has the folder; any other failure
    // leaves *heldByAnother false.
    if (heldByAnother) *heldByAnother = platform::LastError() == EWOULDBLOCK;
    return nullptr;
  }
  return std::unique_ptr<SystemFolderHold>(new SystemFolderHold(std::move(key), std::move(lock)));
}

SystemFolderHold::SystemFolderHold(std::string key, std::unique_ptr<platform::FileLock> lock)
    : key_(std::move(key)), lock_(std::move(lock)) {
  HeldFolders().insert(key_);
}

SystemFolderHold::~SystemFolderHold() { HeldFolders().erase(key_); }

}  // namespace quillon
