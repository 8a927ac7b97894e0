// Internal to the file layer (the sources of platform/src that implement files.h and its neighbours): how a CP932
// path becomes the system path of the entry it names, the few steps every operation of the layer shares (failing
// with an error, the fault points, telling a folder's kept names of a change), and what attributes.cpp lends to
// File and CopyFile.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "folder_names.h"
#include "platform/clock.h"
#include "platform/fault.h"

namespace platform::detail {

// Sets the error (LastError and errno) and gives false.
bool Fail(int code);

// A fault point that fails: the call fails as an I/O error.
bool Injected(FileOp op);

// A system path's folder ("." for a bare name, "/" at the root) and last component, and the two joined again.
void SplitSystem(const std::string& sys, std::string& folder, std::string& name);
std::string JoinSystem(const std::string& folder, const std::string& name);

// The kept names of the folder of the entry sys, told of a change to that entry: made just before the change,
// told just after it what it did.
class EntryChange {
 public:
  explicit EntryChange(const std::string& sys) {
    SplitSystem(sys, folder_, name_);
    if (!name_.empty()) change_.emplace(folder_);
  }
  void Made() {
    if (change_) change_->Made(name_);
  }
  void Gone() {
    if (change_) change_->Gone(name_);
  }

 private:
  std::string folder_, name_;
  std::optional<FolderChange> change_;
};

// Removes the entry sys with remove (unlink or rmdir), telling the kept names of its folder.
bool RemoveNoted(const std::string& sys, int (*remove)(const char*));

// What resolving learnt of the entry it names, so that callers need not look at it again.
struct Seen {
  enum class Kind { Unknown, Missing, Entry } kind = Kind::Unknown;
  struct stat st;  // of the entry itself (not followed), when kind is Entry
};

// A system path as it names an existing entry: each component that is missing as written is replaced by a case
// variant that exists, up to the first one with neither; the rest stays as given. For a name that is likely
// new (a file about to be made), the kept names of its folder are asked first: where they hold no variant of
// it, it is missing without a look at the name itself.
std::string ResolveSystem(const std::string& sys, Seen* seen = nullptr, bool likelyNew = false);

// The system path of a CP932 path, found without regard to ASCII case where the exact name is missing (see
// ResolveSystem). False when the path does not convert.
bool Resolve(const std::string& cp932, std::string& sys, Seen* seen = nullptr, bool likelyNew = false);

// stat() of a resolved path, from what resolving saw where that tells it.
int StatResolved(const std::string& sys, const Seen& seen, struct stat& st);

// Read-only is the owner's write bit.
inline bool IsReadOnlyMode(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// What attributes.cpp lends File and CopyFile. As SetFileTimes and SetAttributes, on an open file; created: the
// open that gave fd made the file, so it has no hidden, system or archive bits to remove.
bool SetTimesOf(int fd, const FileTime* creation, const FileTime* lastWrite);
bool SetAttributesOf(int fd, std::uint32_t attributes, bool created);
// Gives the copy toSys the hidden, system and archive bits of fromSys, as the system's copy keeps them.
bool CopyKeptBits(const std::string& fromSys, const std::string& toSys);

}  // namespace platform::detail
