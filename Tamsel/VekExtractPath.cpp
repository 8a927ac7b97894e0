/*
 * Builds the extract folder's paths under a system folder, splits paths into folder and name, and
 * cuts text to kMaxPathBytes. InExtractFolder and HeldAtTopOf compare files through
 * platform::SameFile rather than by text, so different spellings of one place count as the same.
 */
#include "VekExtractPath.h"

#include <vector>

#include "platform/files.h"
#include "platform/folder_search.h"
#include "platform/path.h"
#include "platform/text.h"

namespace tamsel {

namespace {
constexpr const char* kExtractFolderName = "VekExtractTemp";
// More levels than a path of kMaxPathBytes can have.
constexpr int kMaxFolderDepth = 200;
}  // namespace

// A lone delimiter (size 1) is kept so the root stays the root; "a/" gives "a".
std::string WithoutTrailingDelimiter(const std::string& folder) {
  if (folder.size() > 1 && folder.back() == platform::kDelimiter) return folder.substr(0, folder.size() - 1);
  return folder;
}

// The delimiter is never doubled: "a/" and "a" with "b" both give "a/b". An empty folder gives the
// delimiter followed by name.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == platform::kDelimiter) return folder + name;
  return folder + platform::kDelimiter + name;
}

std::string ExtractFolder(const std::string& systemFolder) {
  return JoinPath(WithoutTrailingDelimiter(systemFolder), kExtractFolderName);
}

std::string ExtractPathOf(const std::string& systemFolder, const std::string& fileName) {
  return JoinPath(ExtractFolder(systemFolder), fileName);
}

// With no delimiter the whole path is the name.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = platform::FindLastChar(path, platform::kDelimiter);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CutToMaxPath(const std::string& text) { return text.substr(0, platform::CutLength(text, kMaxPathBytes)); }

// "a/b" gives "a", "/b" gives the delimiter alone, and "b" gives ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = platform::FindLastChar(path, platform::kDelimiter);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string(1, platform::kDelimiter) : path.substr(0, slash);
}

// Returns false once at is no longer a folder, once ".." leads back to at itself, or after
// kMaxFolderDepth steps.
bool InExtractFolder(const std::string& folder, const std::string& systemFolder) {
  const std::string extract = ExtractFolder(systemFolder);
  // Upwards through the folders themselves, not through the text: "sub/.." and links name where they lead.
  std::string at = WithoutTrailingDelimiter(folder);
  for (int depth = 0; depth < kMaxFolderDepth && platform::IsFolder(at); ++depth) {
    if (platform::SameFile(at, extract)) return true;
    std::string up = JoinPath(at, "..");
    if (platform::SameFile(up, at)) return false;  // the root
    at = std::move(up);
  }
  return false;
}

// Only the entries directly in folder are looked at, and folders among them are skipped.
bool HeldAtTopOf(const std::string& folder, const std::string& path) {
  std::vector<platform::FindEntry> entries;
  std::vector<platform::UnlistedEntry> unlisted;  // a file the chosen path names always has a name
  platform::FindFiles(JoinPath(folder, "*.*"), entries, unlisted);
  for (const platform::FindEntry& e : entries) {
    if (!e.isFolder && platform::SameFile(JoinPath(folder, e.name), path)) return true;
  }
  return false;
}

}  // namespace tamsel
