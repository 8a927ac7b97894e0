// Searching and listing folders, as the system's programs expect: patterns with `*` and `?` matched as names are
// looked up (without regard to ASCII case, either Unicode form of 〜 − ‖ ¢ £ ¬ —), "." and ".." as the first
// entries of a search of every name, and a fixed order (the byte order of the upper-cased names), so that what
// is made from a listing comes out the same each time. An entry whose name cannot be handed over (no CP932 form,
// or one that would find another entry) is never dropped in silence: it is told apart, as an UnlistedEntry.
// Paths and names are CP932.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace platform {

// One entry of a folder search.
struct FindEntry {
  std::string name;  // CP932, no folder
  bool isFolder = false;
  bool isSymlink = false;
  bool isSpecial = false;  // a FIFO, device or socket itself (not a link to one): never a file to open
  std::int64_t size = 0;
  FileTime lastWrite;  // read with the entry, so a caller that sorts by it needs no second look
};

// An entry that a search or listing met but cannot hand over: its name has no CP932 form (a character CP932
// lacks, bytes that are not UTF-8), holds a "\" (the separator of the system's own paths) or has a CP932 form
// that finds another entry of its folder; or the entry could not be looked at (a path longer than the system
// takes). It is never dropped in silence: a caller that must take every file fails, one that shows a list
// says that it left something out.
struct UnlistedEntry {
  // For messages and logs (CP932): the name, each character without a CP932 form written "[U+XXXX]" and each
  // byte that is not UTF-8 "[xNN]".
  std::string name;
  int error = 0;  // EILSEQ for a name, else the error of the look
};

// Searches "folder/pattern" like FindFirstFile: `*` and `?` in the last component, matched as names are looked up
// (without regard to ASCII case, either Unicode form of 〜 − ‖ ¢ £ ¬ —); "*.*" matches every name; a name without
// wildcards finds that file or folder. A search of "folder/*" (or "*.*") yields "." and ".." first. The other
// entries come in the byte order of their keys (ASCII upper-cased). Matching entries that cannot be handed over go
// to unlisted instead of out. Gives false when nothing matches or the folder cannot be read.
bool FindFiles(const std::string& pattern, std::vector<FindEntry>& out, std::vector<UnlistedEntry>& unlisted);

// The names in a folder (not "." and ".."), each with whether it is a regular file itself (not a link, not a
// folder), in one read of the folder where the file system tells the kinds; names that cannot be handed over go to
// unlisted (see FindFiles). False when the folder cannot be read.
struct FolderName {
  std::string name;  // CP932
  bool regularFile = false;
};
bool ListFolder(const std::string& folder, std::vector<FolderName>& out, std::vector<UnlistedEntry>& unlisted);

// A file, a folder or a pattern that matches something, as FindFiles finds it (so not a path that ends in the
// delimiter).
bool Exists(const std::string& pathOrPattern);

}  // namespace platform
