// Temporary files, and the sweeping of those whose owner is gone.
//
// A temporary file is made new (never over an existing entry, never through a link), readable and writable by its
// owner only, and locked (flock, exclusive) for as long as it is open, so that another process can tell one whose
// owner still works on it from one left behind. Committed, it replaces its target by a rename, so that either the
// old or the new complete file stands under the target's name at every moment; not committed, it is removed when
// its object goes.
// Their names carry the owner's process id: prefix + pid + ".tmp", or prefix + pid + "-" + n + ".tmp" when an
// entry (a link planted there included) already takes the name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

// The name of the attempt-th temporary file of this process in folder (CP932).
std::string TemporaryName(const std::string& folder, std::string_view prefix, int attempt,
                          std::string_view suffix = ".tmp");

// A temporary file opened for writing (OpenMode::CreateTemporary), removed when destroyed unless committed.
class TemporaryFile {
 public:
  // A new one in folder whose name begins with prefix; nullptr when none can be made.
  static std::unique_ptr<TemporaryFile> Create(const std::string& folder, std::string_view prefix,
                                               std::string_view suffix = ".tmp");
  // A new one beside path, named "." + name + "." + pid + ".tmp".
  static std::unique_ptr<TemporaryFile> CreateBeside(const std::string& path);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  File& file() { return *file_; }
  const std::string& path() const { return path_; }
  // Gives the file the permissions of the entry it replaces (those of a new file where there is none), flushes
  // it and renames it over target (replacing a file or link there), then flushes the folder. The file stays
  // open and locked until the object goes.
  bool Commit(const std::string& target);

 private:
  TemporaryFile(std::unique_ptr<File> file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}
  std::unique_ptr<File> file_;
  std::string path_;
  bool committed_ = false;
};

// Temporary files of folder named from prefix (where a "*" stands for any text) and suffix whose owner is gone:
// the process their name carries no longer runs and nobody holds their lock. Regular files only (links and
// folders of such names are left).
std::vector<std::string> StaleTemporaries(const std::string& folder, std::string_view prefix,
                                          std::string_view suffix = ".tmp");
// Deletes them; the number deleted.
int RemoveStaleTemporaries(const std::string& folder, std::string_view prefix, std::string_view suffix = ".tmp");

}  // namespace platform
