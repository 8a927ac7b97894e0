/*
 * Helpers for unpacking an estimate outside its library: path splitting, a per-process temporary
 * folder, and unpacking through a DorvikSession into that folder, followed by locating the
 * photo-link file and the JPEG photographs there. StagedCopy writes each file under a temporary
 * name beside its target. Commit then renames it over the target, and Undo can remove a committed
 * file that was new. Callers must Stage before Commit; an uncommitted or undone copy leaves its
 * cleanup to the destructor.
 */
#include "Unpacking.h"

#include <vector>

#include "platform/attributes.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/folder_search.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/text.h"

namespace ovsvinfo {

namespace {

// Attempts at a free name before giving up; names already taken are leftovers of other calls.
constexpr int kNameAttempts = 100;

std::string Join(const std::string& folder, const std::string& name) {
  // Avoids a doubled delimiter when the folder already ends with one.
  if (!folder.empty() && folder.back() == platform::kDelimiter) return folder + name;
  return folder + platform::kDelimiter + name;
}

}  // namespace

std::string FileNameOf(const std::string& path) {
  // For example, "a/b/c.jpg" gives "c.jpg"; a path with no delimiter is returned whole.
  std::size_t slash = platform::FindLastChar(path, platform::kDelimiter);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& name) {
  // Only the last dot counts: "x.tar.gz" gives "gz", and "x" gives an empty text.
  std::size_t dot = platform::FindLastChar(name, '.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string StemOf(const std::string& name) {
  std::size_t dot = platform::FindLastChar(name, '.');
  // "x.tar.gz" gives "x.tar"; a name with no dot is returned unchanged.
  return dot == std::string::npos ? name : name.substr(0, dot);
}

TemporaryWorkFolder::~TemporaryWorkFolder() {
  // The path is set only after MakeFolder succeeds, so a failed Create deletes nothing.
  if (!path_.empty()) platform::DeleteTree(path_);
}

bool TemporaryWorkFolder::Create() {
  platform::Environment& env = platform::CurrentEnvironment();
  // For example, process 4242 tries OvSvInfo4242_0, then OvSvInfo4242_1, and so on, up to _99.
  std::string base = Join(env.TempFolder(), "OvSvInfo" + std::to_string(env.ProcessId()) + "_");
  for (int n = 0; n < kNameAttempts; ++n) {
    std::string candidate = base + std::to_string(n);
    if (platform::Exists(candidate)) continue;
    // When the first free name cannot be made, it gives up rather than trying the next name.
    if (!platform::MakeFolder(candidate)) return false;
    path_ = candidate;
    return true;
  }
  return false;
}

bool UnpackEstimate(DorvikSession& dorvik, const std::string& vekFile, TemporaryWorkFolder& work,
                    std::string& linkFile) {
  linkFile.clear();
  // The work folder is created here, so the caller passes it in fresh.
  if (!work.Create() || !dorvik.Open(vekFile, work.path())) return false;
  std::string named;
  if (!dorvik.LinkFileName(work.path(), vekFile, named)) return false;
  if (platform::IsFile(named)) {
    linkFile = platform::ResolveName(named);
    return true;
  }
  std::vector<platform::FindEntry> entries;
  std::vector<platform::UnlistedEntry> unlisted;  // the first XML file with a name stands in
  // The search pattern is checked again below, case-insensitively and skipping folders, and the
  // first match in listing order wins.
  if (platform::FindFiles(Join(work.path(), "*.xml"), entries, unlisted)) {
    for (const platform::FindEntry& e : entries) {
      if (!e.isFolder && platform::EqualsNoCaseAscii(ExtensionOf(e.name), "xml")) {
        linkFile = Join(work.path(), e.name);
        break;
      }
    }
  }
  // Finding no link file is not a failure; linkFile simply stays empty.
  return true;
}

bool EstimateImages(DorvikSession& dorvik, const std::string& workFolder, std::vector<std::string>& images) {
  images.clear();
  std::string folder;
  // A missing image folder or a failed search means the estimate has no photographs, not that an
  // error occurred.
  if (!dorvik.ImagePathName(workFolder, folder) || !platform::IsFolder(folder)) return true;
  std::vector<platform::FindEntry> entries;
  std::vector<platform::UnlistedEntry> unlisted;
  if (!platform::FindFiles(Join(folder, "*.jpg"), entries, unlisted)) return true;
  // A photograph without a name of the system's text would stay behind unseen.
  if (!unlisted.empty()) return false;
  for (const platform::FindEntry& e : entries) {
    // Folders and symbolic links are skipped, so only plain files are copied out.
    if (!e.isFolder && !e.isSymlink && platform::EqualsNoCaseAscii(ExtensionOf(e.name), "jpg")) {
      images.push_back(Join(folder, e.name));
    }
  }
  return true;
}

StagedCopy::~StagedCopy() {
  if (committed_ || temporary_.empty()) return;
  // Clears the attributes first so the delete is not refused for a read-only file.
  platform::SetAttributes(temporary_, platform::kAttrNormal);
  platform::DeleteFile(temporary_);
}

bool StagedCopy::Stage(const std::string& from, const std::string& target) {
  for (int n = 0; n < kNameAttempts; ++n) {
    // For example, target "a.vek" is first tried as "a.vek.~ovsv0".
    std::string candidate = target + ".~ovsv" + std::to_string(n);
    if (platform::Exists(candidate)) continue;
    // The name is recorded before copying, so the destructor also removes a partly written copy.
    temporary_ = candidate;
    target_ = target;
    // The copy is the caller's to delete, also when the source is read-only.
    return platform::CopyFile(from, candidate, true) && platform::SetAttributes(candidate, platform::kAttrNormal);
  }
  return false;
}

bool StagedCopy::Commit() {
  if (temporary_.empty()) return false;
  // Recorded before the rename, since afterwards the target always exists.
  replaced_ = platform::Exists(target_);
  if (!platform::RenameReplacing(temporary_, target_)) return false;
  committed_ = true;
  return true;
}

void StagedCopy::Undo() {
  // An uncommitted copy keeps its temporary name, which the destructor removes.
  if (!committed_) return;
  if (!replaced_) platform::DeleteFile(target_);
  committed_ = false;
  // With the temporary name cleared, the destructor leaves the target alone.
  temporary_.clear();
}

}  // namespace ovsvinfo
