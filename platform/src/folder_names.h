// Case-insensitive lookup of a name in a folder (system paths, UTF-8), with the folder's names kept between
// lookups while the folder stays unchanged.
#pragma once

#include <string>

namespace platform::detail {

// The entry of folder whose name has the key (NameKey) of name; the smallest such name when
// case variants stand side by side, so the choice does not depend on the order of the folder. Empty when
// none (or when the folder cannot be read). *read tells whether the folder could be read.
std::string MatchInFolder(const std::string& folder, const std::string& name, bool* read = nullptr);

// A change this process makes in a folder, for its kept names: made just before the change, told what the
// change made or removed just after it (once). The kept names follow the change where they were current just
// before it; a change by another process before ours is not hidden by ours.
class FolderChange {
 public:
  explicit FolderChange(const std::string& folder);
  void Made(const std::string& name) { Apply(name, true); }  // a file, folder or link, or a rename's target
  void Gone(const std::string& name) { Apply(name, false); }  // deleted, or renamed away

 private:
  void Apply(const std::string& name, bool made);
  std::string key_;
  bool current_ = false;
};

}  // namespace platform::detail
