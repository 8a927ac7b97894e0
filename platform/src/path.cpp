/*
 * Converts paths between CP932 and the system's UTF-8, flags characters a name cannot hold, and
 * swaps the delimiter with the stored separator. Each walk steps by whole characters, so a
 * matching byte that is the trail byte of a double-byte character stays as it is.
 */
#include "platform/path.h"

#include "platform/text.h"

namespace platform {

bool ToSystemPath(std::string_view cp932, std::string& system) {
  system.clear();
  // An empty path, or one with an embedded NUL, fails with system left empty.
  if (cp932.empty() || cp932.find('\0') != std::string_view::npos) return false;
  return Cp932ToUtf8(cp932, system);
}

bool FromSystemPath(std::string_view system, std::string& cp932) { return Utf8ToCp932(system, cp932); }

namespace {

std::string Swap(std::string_view in, char from, char to) {
  std::string out(in);
  for (std::size_t i = 0; i < out.size(); i = NextChar(out, i)) {
    if (out[i] == from && CharLength(out, i) == 1) out[i] = to;
  }
  return out;
}

}  // namespace

bool HoldsCharacterNamesCannot(std::string_view cp932) {
  for (std::size_t i = 0; i < cp932.size(); i = NextChar(cp932, i)) {
    if (CharLength(cp932, i) != 1) continue;
    const char c = cp932[i];
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '*' || c == ':' || c == '<' || c == '>' ||
        c == '?' || c == '|') {
      return true;
    }
  }
  return false;
}

std::string StoredToPath(std::string_view stored) { return Swap(stored, kStoredSeparator, kDelimiter); }

std::string PathToStored(std::string_view path) { return Swap(path, kDelimiter, kStoredSeparator); }

}  // namespace platform
