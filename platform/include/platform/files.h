// Files: what a path names, opening, reading and writing, whole-file helpers, copies, deletes, renames and links,
// with the semantics the system was written for.
//
// Paths are CP932, converted to the system's form (UTF-8) at the system call. A name is looked up without regard
// to ASCII case, and under either Unicode form of 〜 − ‖ ¢ £ ¬ —, where the exact name is missing. Only regular
// files are opened, read or written (a FIFO, device or socket is refused with kNotRegularFile, a folder with
// EISDIR), and a read-only file is written by nobody, root included. A rename or link never replaces what stands
// at its target unless its name says it does; a whole file is replaced atomically where that is asked. Every
// operation passes the fault point of its kind (fault.h) and tells its failure through LastError (error.h).
// Beside this header: attributes.h, folders.h, folder_search.h, temporary_files.h and locks.h.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"

namespace platform {

enum class PathKind { None, File, Folder };

// What a path names (a symbolic link counts as what it points to, except in DeleteTree).
PathKind GetPathKind(const std::string& path);
inline bool IsFile(const std::string& p) { return GetPathKind(p) == PathKind::File; }
inline bool IsFolder(const std::string& p) { return GetPathKind(p) == PathKind::Folder; }
// The path itself is a symbolic link (a dangling one included).
bool IsSymbolicLink(const std::string& path);
// The path itself is a regular file (not a link to one), in one look.
bool IsRegularFile(const std::string& path);

// Both paths name one existing file or folder (the same device and inode), through links and other names.
bool SameFile(const std::string& a, const std::string& b);

// Size of a regular file; -1 when it cannot be read.
std::int64_t FileSize(const std::string& path);

// A copy through a buffer moves this much at a time: larger pieces leave the processor's caches between the read
// and the write and copy several times more slowly.
inline constexpr std::size_t kCopyPiece = 1 << 20;

enum class OpenMode {
  Read,         // "rb"
  Write,        // "wb": create or truncate
  Update,       // "r+b": existing file, read and write, not shortened
  Append,       // "ab"
  CreateNew,    // create, failing when the file exists
  // "wb", but what stands at the name, a file or a symbolic link, is removed and a new file made in its place:
  // nothing is ever written through a link of either kind (another name of the old file keeps its bytes).
  Replace,
  // A temporary file: made new (never over an existing entry, never through a link), readable and writable by
  // the owner only, and locked (flock, exclusive) for as long as it is open, so that other processes can tell
  // that its owner still works on it.
  CreateTemporary,
};

// The error of an open or size look-up whose name is a FIFO, a device or a socket (a folder gives EISDIR):
// only regular files are read or written.
inline constexpr int kNotRegularFile = EINVAL;

// An open file; closed when destroyed.
class File {
 public:
  static std::unique_ptr<File> Open(const std::string& path, OpenMode mode);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads up to size bytes; the count read, -1 on failure.
  std::int64_t Read(void* buffer, std::size_t size);
  // Reads exactly size bytes.
  bool ReadAll(void* buffer, std::size_t size);
  // Writes all of size bytes.
  bool Write(const void* buffer, std::size_t size);
  // whence: SEEK_SET, SEEK_CUR, SEEK_END; the new position or -1.
  std::int64_t Seek(std::int64_t offset, int whence);
  std::int64_t Size();
  bool Sync();
  // Starts writing what the file holds to its device without waiting, so that a Sync later has less to wait for.
  void StartWriteback();
  // Copies size bytes from source's position to this file's position, in the kernel where the system can
  // and the two positions lie alike in their pages (never for a file opened to append), else through
  // buffer, at most kCopyPiece bytes at a time (a larger buffer is not used). Passes one read and one write
  // fault point.
  bool CopyFrom(File& source, std::size_t size, void* buffer, std::size_t bufferSize);
  bool Close();  // reports the failure of the last flush
  // As SetFileTimes and SetAttributes of its path, without looking the path up again; a file that this
  // object created has no hidden, system or archive bits to remove.
  bool SetTimes(const FileTime* creation, const FileTime* lastWrite);
  bool SetAttributes(std::uint32_t attributes);

 private:
  friend class TemporaryFile;
  friend bool OverwriteFile(const std::string& path, const void* data, std::size_t size);
  File(int fd, bool created);
  int fd_;
  bool created_;  // made by the open that gave this object
  bool written_ = false;  // a write reached it: its close may report lost data
};

// Whole and partial files.
bool ReadFile(const std::string& path, std::string& out);
bool ReadFilePart(const std::string& path, std::int64_t offset, std::size_t length, std::string& out);
bool WriteFile(const std::string& path, const void* data, std::size_t size);      // create or truncate
// Over the start, not shortened, and on disk before it reports success; when the write or the flush fails the
// old bytes are written back.
bool OverwriteFile(const std::string& path, const void* data, std::size_t size);
bool AppendFile(const std::string& path, const void* data, std::size_t size);
// Writes a temporary file beside path (TemporaryFile), flushes it and renames it over path: either the old or
// the new complete file stands under the name at every moment, and a link at path is replaced, not followed.
bool ReplaceFileAtomically(const std::string& path, const void* data, std::size_t size);

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
bool DeleteFile(const std::string& path);    // a file, not a folder

enum class RenameResult { Done, Missing, Exists, Failed };
// Never replaces an existing target.
RenameResult Rename(const std::string& from, const std::string& to);
// Replaces the target if it exists (for the atomic replacement of a file the system owns).
bool RenameReplacing(const std::string& from, const std::string& to);
// Flushes the folder that holds path, so a rename in it is durable.
bool SyncFolderOf(const std::string& path);

enum class LinkResult { Done, Missing, Exists, Unsupported, Failed };
// Gives the file `from` a second name `to` (a hard link) and never replaces a target (any case variant of its
// name counts as taken). Unsupported: the file system keeps no second names, so the caller may copy instead.
// Passes the fault point of a rename.
LinkResult LinkFile(const std::string& from, const std::string& to);

// The real (system) name of path: the exact name if it exists, else the first entry of its folder whose name
// matches the last component as names are looked up (see FindFiles, folder_search.h), else path itself. A file
// the layer makes takes the Windows form of 〜 − ‖ ¢ £ ¬ — (U+FF5E U+FF0D U+2225 U+FFE0 U+FFE1 U+FFE2 U+2015),
// the form its CP932 name converts to.
std::string ResolveName(const std::string& path);

}  // namespace platform
