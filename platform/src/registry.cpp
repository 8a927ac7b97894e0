/*
 * Keeps registry-style keys and values in one INI file: a key is a section name whose levels are
 * joined by the stored separator, a value is an entry of that section, and an empty value name
 * means the default "@". RegistryEdit queues changes, and Commit checks them all, then under an
 * exclusive lock loads the file, applies them in order and writes it back only when something
 * changed. The one-call Registry* writers wrap a single-change edit. Readers load the file without
 * the lock and compare keys and names ignoring ASCII case.
 */
#include "platform/registry.h"

#include <cerrno>

#include "platform/env.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/locks.h"
#include "platform/path.h"
#include "platform/text.h"

namespace platform {

namespace {

constexpr std::string_view kDefaultName = "@";
// How long a writer waits for another's rewrite; a rewrite takes milliseconds.
constexpr unsigned kLockWaitMilliseconds = 30000;

// Sets both LastError and errno, and gives false so that a caller can return it directly.
bool Refuse(int code) {
  SetLastError(code);
  errno = code;
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The three-byte view holds the NUL; a plain literal would end before it.
bool HasControl(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

// Blanks are single bytes below 0x40, never the trail byte of a double-byte character.
bool HasOuterBlank(std::string_view s) {
  if (s.empty()) return false;
  std::size_t last = 0;
  // The last character's start is found from the front, as a CP932 byte seen alone may be a lead,
  // a trail or a single byte.
  for (std::size_t i = 0; i < s.size(); i = NextChar(s, i)) last = i;
  return IsBlank(s.front()) || (CharLength(s, last) == 1 && IsBlank(s[last]));
}

// The key without its trailing separators ("表" ends in the byte 0x5C, which is no separator).
std::string_view KeyName(std::string_view key) {
  for (;;) {
    std::size_t last = FindLastChar(key, kStoredSeparator);
    // Stops at the first form that does not end in a separator: "A\B\\" gives "A\B", and a key of
    // separators only gives an empty one.
    if (last == std::string_view::npos || last + 1 != key.size()) return key;
    key.remove_suffix(1);
  }
}

std::string_view ValueName(std::string_view name) { return name.empty() ? kDefaultName : name; }

// A key must be non-empty, on one line, free of ']', which closes a section header, and without
// blanks at either end.
bool IsWritableKey(std::string_view key) {
  return !key.empty() && !HasControl(key) && FindChar(key, ']') == std::string_view::npos && !HasOuterBlank(key);
}

// Commit only sees names that went through ValueName, so name is never empty here; a leading ';'
// or '[' would make the line read as a comment or a section header.
bool IsWritableValueName(std::string_view name) {
  return !HasControl(name) && FindChar(name, '=') == std::string_view::npos && !HasOuterBlank(name) &&
         name.front() != ';' && name.front() != '[';
}

// Sections compare by their names without trailing separators, ignoring ASCII case, so a section
// "a\b\" matches the key "A\B".
bool SameKey(std::string_view section, std::string_view key) { return EqualsNoCaseAscii(KeyName(section), key); }

// The part of section below key ("B\C" for section "A\B\C" under key "A"), or npos when section is no sub-key.
std::size_t BelowKey(std::string_view section, std::string_view key) {
  section = KeyName(section);
  // A sub-key needs at least one character past key and its separator.
  if (section.size() <= key.size() + 1) return std::string_view::npos;
  // key.size() must fall between two characters of section.
  std::size_t i = 0;
  while (i < key.size()) i = NextChar(section, i);
  // i lands on key.size() only when that is a character boundary. For "A\B\C" under "A", i stops
  // at 1, section[1] is the separator, and 2 is given.
  if (i != key.size() || section[i] != kStoredSeparator || !EqualsNoCaseAscii(section.substr(0, i), key)) {
    return std::string_view::npos;
  }
  return i + 1;
}

bool IsSubKey(std::string_view section, std::string_view key) { return BelowKey(section, key) != std::string_view::npos; }

IniEntry* FindValue(IniSection& s, std::string_view name) {
  for (IniEntry& e : s.entries) {
    if (EqualsNoCaseAscii(e.key, name)) return &e;
  }
  return nullptr;
}

// Removes every entry of name; the lines before an entry stay where they were. True when one was removed.
bool RemoveValue(IniSection& s, std::string_view name) {
  bool removed = false;
  for (auto it = s.entries.begin(); it != s.entries.end();) {
    if (!EqualsNoCaseAscii(it->key, name)) {
      ++it;
      continue;
    }
    // The removed entry's preceding lines move to the front of the next entry's, or to the
    // section's trailing lines after the last entry, so they keep their place in the file.
    std::vector<std::string>& next = (it + 1 != s.entries.end()) ? (it + 1)->before : s.after;
    next.insert(next.begin(), it->before.begin(), it->before.end());
    it = s.entries.erase(it);
    removed = true;
  }
  return removed;
}

// What a reader of the file sees of a value: the first section of the key that holds it.
const IniEntry* ReadableValue(const IniDocument& doc, std::string_view key, std::string_view name) {
  for (const IniSection& s : doc.sections) {
    if (!SameKey(s.name, key)) continue;
    for (const IniEntry& e : s.entries) {
      if (EqualsNoCaseAscii(e.key, name)) return &e;
    }
  }
  return nullptr;
}

// True when the document changed.
bool SetValueIn(IniDocument& doc, std::string_view key, std::string_view name, std::string_view data) {
  // first keeps the key's earliest section, where a name that no section holds is appended.
  IniSection* first = nullptr;
  for (IniSection& s : doc.sections) {
    if (!SameKey(s.name, key)) continue;
    if (!first) first = &s;
    if (IniEntry* e = FindValue(s, name)) {
      // The stored value is compared with data as given; only a difference rewrites it, quoted by
      // IniQuoteValue.
      if (e->value == data) return false;
      e->value = IniQuoteValue(data);
      return true;
    }
  }
  if (!first) first = &doc.AddSection(key);
  first->entries.push_back({std::string(name), IniQuoteValue(data)});
  return true;
}

// Only a key with no section of its own adds one; a section of a sub-key alone does not count
// here.
bool CreateKeyIn(IniDocument& doc, std::string_view key) {
  for (const IniSection& s : doc.sections) {
    if (SameKey(s.name, key)) return false;
  }
  doc.AddSection(key);
  return true;
}

bool DeleteValueIn(IniDocument& doc, std::string_view key, std::string_view name) {
  bool changed = false;
  for (IniSection& s : doc.sections) {
    // RemoveValue stands first in the ||, so it runs in every matching section even once changed
    // is true.
    if (SameKey(s.name, key)) changed = RemoveValue(s, name) || changed;
  }
  return changed;
}

bool DeleteKeyIn(IniDocument& doc, std::string_view key) {
  std::size_t before = doc.sections.size();
  // BelowKey requires a separator after the key, so "AB" is not removed with "A".
  std::erase_if(doc.sections, [key](const IniSection& s) { return SameKey(s.name, key) || IsSubKey(s.name, key); });
  return doc.sections.size() != before;
}

// The file as a document: a missing file is an empty one; false when it is there and cannot be read.
bool LoadForWriting(const std::string& path, IniDocument& doc) {
  if (IniReadFile(path, doc)) return true;
  int saved = LastError();
  doc = IniDocument{};
  // A failed read is taken as an empty document only when nothing is at the path and no dangling
  // link is there, so an unreadable file is not overwritten.
  if (GetPathKind(path) == PathKind::None && !IsSymbolicLink(path)) return true;
  return Refuse(saved ? saved : EIO);
}

bool LoadForReading(IniDocument& doc) {
  std::string path = RegistryFilePath();
  return !path.empty() && IniReadFile(path, doc);
}

bool MakeFolderOf(const std::string& path) {
  std::size_t slash = FindLastChar(path, kDelimiter);
  // A path with no delimiter, or one directly under the root, needs no folder made.
  if (slash == std::string::npos || slash == 0) return true;
  std::string folder = path.substr(0, slash);
  return IsFolder(folder) || MakeFolders(folder);
}

}  // namespace

void RegistryEdit::SetValue(std::string_view key, std::string_view name, std::string_view data) {
  // Changes are only queued, with trailing separators trimmed and an empty name turned into "@";
  // nothing is checked or written before Commit.
  changes_.push_back({Kind::SetValue, std::string(KeyName(key)), std::string(ValueName(name)), std::string(data)});
}

void RegistryEdit::CreateKey(std::string_view key) { changes_.push_back({Kind::CreateKey, std::string(KeyName(key))}); }

void RegistryEdit::DeleteValue(std::string_view key, std::string_view name) {
  changes_.push_back({Kind::DeleteValue, std::string(KeyName(key)), std::string(ValueName(name))});
}

void RegistryEdit::DeleteKey(std::string_view key) { changes_.push_back({Kind::DeleteKey, std::string(KeyName(key))}); }

bool RegistryEdit::Commit() {
  for (const Change& c : changes_) {
    bool named = c.kind == Kind::SetValue || c.kind == Kind::DeleteValue;
    // Every change is checked before the file is touched, so one bad change refuses the whole edit
    // with EINVAL.
    if (!IsWritableKey(c.key) || (named && !IsWritableValueName(c.name)) || HasControl(c.data)) return Refuse(EINVAL);
  }
  if (changes_.empty()) return true;
  std::string path = RegistryFilePath();
  if (path.empty()) return Refuse(ENOENT);
  if (!MakeFolderOf(path)) return false;
  // The exclusive lock spans load, apply and write, so two writers' read-modify-write cycles
  // cannot interleave.
  auto lock = LockFile(path, LockKind::Exclusive, kLockWaitMilliseconds);
  if (!lock) return false;
  IniDocument doc;
  if (!LoadForWriting(path, doc)) return false;
  bool changed = false;
  // Changes apply in the order queued: a DeleteKey followed by a SetValue on the same key leaves
  // that key holding only the new value.
  for (const Change& c : changes_) {
    switch (c.kind) {
      case Kind::SetValue:
        changed = SetValueIn(doc, c.key, c.name, c.data) || changed;
        break;
      case Kind::CreateKey:
        changed = CreateKeyIn(doc, c.key) || changed;
        break;
      case Kind::DeleteValue:
        changed = DeleteValueIn(doc, c.key, c.name) || changed;
        break;
      case Kind::DeleteKey:
        changed = DeleteKeyIn(doc, c.key) || changed;
        break;
    }
  }
  return !changed || IniWriteFile(path, doc);
}

bool RegistrySetValue(std::string_view key, std::string_view name, std::string_view data) {
  RegistryEdit edit;
  edit.SetValue(key, name, data);
  return edit.Commit();
}

bool RegistryCreateKey(std::string_view key) {
  RegistryEdit edit;
  edit.CreateKey(key);
  return edit.Commit();
}

bool RegistryDeleteValue(std::string_view key, std::string_view name) {
  RegistryEdit edit;
  edit.DeleteValue(key, name);
  return edit.Commit();
}

bool RegistryDeleteKey(std::string_view key) {
  RegistryEdit edit;
  edit.DeleteKey(key);
  return edit.Commit();
}

bool RegistryReadValue(std::string_view key, std::string_view name, std::string& data) {
  IniDocument doc;
  if (!LoadForReading(doc)) return false;
  const IniEntry* e = ReadableValue(doc, KeyName(key), ValueName(name));
  if (!e) return false;
  // A caller takes the value as a C string: one that holds a NUL would reach it cut short.
  if (e->value.find('\0') != std::string::npos) return Refuse(EINVAL);
  data = e->value;
  return true;
}

bool RegistryKeyExists(std::string_view key) {
  IniDocument doc;
  if (!LoadForReading(doc)) return false;
  key = KeyName(key);
  for (const IniSection& s : doc.sections) {
    // A key exists when it has a section of its own or any section below it, so a section "A\B"
    // alone makes "A" exist.
    if (SameKey(s.name, key) || IsSubKey(s.name, key)) return true;
  }
  return false;
}

std::vector<std::string> RegistrySubKeys(std::string_view key) {
  std::vector<std::string> names;
  IniDocument doc;
  if (!LoadForReading(doc)) return names;
  key = KeyName(key);
  for (const IniSection& s : doc.sections) {
    std::size_t start = BelowKey(s.name, key);
    if (start == std::string_view::npos) continue;
    // BelowKey's offset counts within the trimmed name, so KeyName is applied again; for "A\B\C"
    // under "A" the name is "B".
    std::string_view rest = KeyName(s.name).substr(start);
    std::string_view name = rest.substr(0, FindChar(rest, kStoredSeparator));
    bool known = false;
    for (const std::string& n : names) known = known || EqualsNoCaseAscii(n, name);
    // The first spelling met is kept, and an empty name, as from "A\\B" under "A", is skipped.
    if (!known && !name.empty()) names.emplace_back(name);
  }
  return names;
}

}  // namespace platform
