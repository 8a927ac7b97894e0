/*
 * Checks stored names before they are used as paths or as the next cabinet's file name, and
 * converts them to CP932. Names flagged as UTF-8 are converted, and others are taken as CP932
 * already. Both checks walk the name one CP932 character at a time through platform::NextChar.
 * That way the trail byte of a double-byte character is never taken for a separator. Each
 * component must convert to UTF-8 within the file system's limit for one name.
 */
#include "names.h"

#include "cabinet/cabinet_types.h"
#include "platform/path.h"
#include "platform/text.h"

namespace cabinet {

namespace {

constexpr std::size_t kLongestComponent = 255;  // bytes of one name on the file system (UTF-8)

// A byte counts as a separator only when it starts a one-byte character, so a "\\" or "/" trail
// byte separates nothing.
bool IsSeparator(std::string_view s, std::size_t i) {
  return (s[i] == '\\' || s[i] == '/') && platform::CharLength(s, i) == 1;
}

// Measured in UTF-8 because the file system limits bytes of its own form, and one CP932 byte can
// become several UTF-8 bytes. A component that does not convert is refused.
bool IsSafeComponent(std::string_view c) {
  if (c == "..") return false;
  std::string utf8;
  return platform::Cp932ToUtf8(c, utf8) && utf8.size() <= kLongestComponent;
}

}  // namespace

bool StoredNameToCp932(std::string_view raw, std::uint16_t attribs, std::string& cp932) {
  if (!(attribs & CAB_A_NAME_IS_UTF)) {
    cp932.assign(raw);
    return true;
  }
  return platform::Utf8ToCp932(raw, cp932);
}

bool IsSafeStoredName(std::string_view name) {
  if (name.empty() || name.size() >= CB_MAX_FILENAME) return false;
  if (name[0] == '/') return false;
  // Two leading separators would root the name at a share.
  if (name.size() >= 2 && IsSeparator(name, 0) && IsSeparator(name, 1)) return false;
  if (platform::HoldsCharacterNamesCannot(name)) return false;
  // One leading separator is stepped over, so its empty component is not checked.
  std::size_t start = IsSeparator(name, 0) ? 1 : 0;
  for (std::size_t i = start;; i = platform::NextChar(name, i)) {
    if (i == name.size() || IsSeparator(name, i)) {
      std::string_view component = name.substr(start, i - start);
      if (i == name.size() && component.empty()) return false;  // ends in a separator
      // Empty components from doubled separators are skipped rather than refused.
      if (!component.empty() && !IsSafeComponent(component)) return false;
      if (i == name.size()) return true;
      start = i + 1;
    }
  }
}

bool IsPlainCabinetName(std::string_view name) {
  if (name.empty() || name.size() >= CB_MAX_CABINET_NAME || name == "." || name == "..") return false;
  for (std::size_t i = 0; i < name.size(); i = platform::NextChar(name, i)) {
    if (IsSeparator(name, i)) return false;
  }
  return !platform::HoldsCharacterNamesCannot(name) && IsSafeComponent(name);
}

}  // namespace cabinet
