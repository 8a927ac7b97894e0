/*
 * A singly linked list of file entries, each entry owning its successor through a unique_ptr while
 * the list keeps first_, last_ and count_ in step, plus helpers that turn a file's times into
 * digit keys and a path into its bare name. Entries come in only through Append, which AddFound,
 * AddPath and AddCopy share. AddFound fills an entry from a FoundFile that FindFile filled.
 * Indexed calls walk from the head, so each costs time in proportion to its index, and each checks
 * the index against count_ first.
 */
#include "FileEntryList.h"

#include <cstdio>
#include <new>

#include "ImageMessages.h"
#include "platform/attributes.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/text.h"

namespace quillon {

// Gives 14 digits, year to second, each zero-padded to a fixed width, so string order follows time
// order for four-digit years; empty when the local conversion fails, which KeyYear then reads as
// -1.
std::string TimeKeyOf(const platform::FileTime& time) {
  platform::LocalTime local;
  if (!platform::FileTimeToLocal(time, local)) return {};
  char key[32];
  std::snprintf(key, sizeof key, "%04u%02u%02u%02u%02u%02u", static_cast<unsigned>(local.year),
                static_cast<unsigned>(local.month), static_cast<unsigned>(local.day),
                static_cast<unsigned>(local.hour), static_cast<unsigned>(local.minute),
                static_cast<unsigned>(local.second));
  return key;
}

// The bare name after the last delimiter: the whole path when there is none, empty when the path
// ends in one.
std::string FileNameOfPath(const std::string& path) {
  std::size_t slash = platform::FindLastChar(path, platform::kDelimiter);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies every field but next, so the copy stands unlinked; null when memory runs out, which
// Append then reports.
std::unique_ptr<FileEntry> FileEntry::Clone() const {
  std::unique_ptr<FileEntry> copy(new (std::nothrow) FileEntry);
  if (!copy) return nullptr;
  copy->fileName = fileName;
  copy->fullPath = fullPath;
  copy->group = group;
  copy->creationKey = creationKey;
  copy->lastWriteKey = lastWriteKey;
  copy->entryKey = entryKey;
  copy->size = size;
  copy->editable = editable;
  copy->mark = mark;
  copy->kind = kind;
  copy->present = present;
  copy->added = added;
  copy->imageLoaded = imageLoaded;
  return copy;
}

// out is reset and keeps the path even on failure; false when the path is no file, its times can't
// be read, or its size comes back negative.
bool FindFile(const std::string& path, FoundFile& out) {
  out = FoundFile{};
  out.fullPath = path;
  if (!platform::IsFile(path) || !platform::GetFileTimes(path, &out.creation, &out.lastWrite)) return false;
  out.size = platform::FileSize(path);
  return out.size >= 0;
}

FileEntryList::~FileEntryList() { RemoveAll(); }

// Walks from the head, so i steps; null outside 0 to count_ - 1.
FileEntry* FileEntryList::At(int i) const {
  if (i < 0 || i >= count_) return nullptr;
  FileEntry* e = first_.get();
  while (e && i-- > 0) e = e->next.get();
  return e;
}

// The first entry whose path matches byte for byte; *index is written only on a match.
FileEntry* FileEntryList::FindPath(const std::string& path, int* index) const {
  int i = 0;
  for (FileEntry* e = first_.get(); e; e = e->next.get(), ++i) {
    if (e->fullPath == path) {
      if (index) *index = i;
      return e;
    }
  }
  return nullptr;
}

void FileEntryList::Mark(int i) {
  if (FileEntry* e = At(i)) e->mark = 1;
}

// For A B C and i = 0: a = A, b = B, A's next becomes C, B's next becomes A, and the head becomes
// B, giving B A C; count_ is unchanged.
void FileEntryList::SwapWithNext(int i) {
  if (i < 0 || i + 1 >= count_) return;
  // The link that holds entry i: the list's head or the next link of entry i - 1.
  std::unique_ptr<FileEntry>& link = i == 0 ? first_ : At(i - 1)->next;
  std::unique_ptr<FileEntry> a = std::move(link);
  std::unique_ptr<FileEntry> b = std::move(a->next);
  a->next = std::move(b->next);
  // b was the tail, so a now is.
  if (!a->next) last_ = a.get();
  b->next = std::move(a);
  link = std::move(b);
}

void FileEntryList::RemoveAt(int i) {
  if (i < 0 || i >= count_) return;
  std::unique_ptr<FileEntry>& link = i == 0 ? first_ : At(i - 1)->next;
  // The removed entry is freed only when gone leaves scope, after its successor has been moved
  // into the link.
  std::unique_ptr<FileEntry> gone = std::move(link);
  link = std::move(gone->next);
  // Removing the tail makes the predecessor last_, found by a second walk; with one entry and i =
  // 0 the list empties and last_ is null.
  if (!link) last_ = i == 0 ? nullptr : At(i - 1);
  --count_;
}

void FileEntryList::RemoveAll() {
  // Unlinked one by one, so a long list never frees itself recursively.
  while (first_) first_ = std::move(first_->next);
  last_ = nullptr;
  count_ = 0;
}

// A null entry means an allocation failed: the message is shown, the list is unchanged and null
// comes back.
FileEntry* FileEntryList::Append(std::unique_ptr<FileEntry> entry) {
  if (!entry) {
    ShowImageMessage(kMsgOutOfMemory);
    return nullptr;
  }
  // Taken before the move, which leaves entry empty.
  FileEntry* added = entry.get();
  if (last_) {
    last_->next = std::move(entry);
  } else {
    first_ = std::move(entry);
  }
  last_ = added;
  ++count_;
  return added;
}

FileEntry* FileEntryList::AddCopy(const FileEntry& entry) { return Append(entry.Clone()); }

FileEntry* FileEntryList::AddFound(const FoundFile& found, int kind, std::int32_t size) {
  std::unique_ptr<FileEntry> e(new (std::nothrow) FileEntry);
  if (e) {
    e->fullPath = found.fullPath;
    e->fileName = FileNameOfPath(found.fullPath);
    e->creationKey = TimeKeyOf(found.creation);
    e->lastWriteKey = TimeKeyOf(found.lastWrite);
    // Kind 1 takes the size read from disk; any other kind takes the caller's size.
    e->size = kind == 1 ? found.size : static_cast<std::int64_t>(size);
    e->kind = kind;
    e->present = 1;
  }
  return Append(std::move(e));
}

// Only the path and name are set; every other field keeps its default.
FileEntry* FileEntryList::AddPath(const std::string& path) {
  std::unique_ptr<FileEntry> e(new (std::nothrow) FileEntry);
  if (e) {
    e->fullPath = path;
    e->fileName = FileNameOfPath(path);
  }
  return Append(std::move(e));
}

}  // namespace quillon
