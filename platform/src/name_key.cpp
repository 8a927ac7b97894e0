#include "name_key.h"

#include <cstring>

namespace platform::detail {

namespace {

// The JIS form and the Windows form (UTF-8) of each CP932 character whose two conversions differ.
struct TwoForms {
  const char* jis;
  const char* windows;
};
constexpr TwoForms kTwoForms[] = {
    {"\xE3\x80\x9C", "\xEF\xBD\x9E"},  // U+301C WAVE DASH, U+FF5E FULLWIDTH TILDE (0x8160)
    {"\xE2\x88\x92", "\xEF\xBC\x8D"},  // U+2212 MINUS SIGN, U+FF0D FULLWIDTH HYPHEN-MINUS (0x817C)
    {"\xE2\x80\x96", "\xE2\x88\xA5"},  // U+2016 DOUBLE VERTICAL LINE, U+2225 PARALLEL TO (0x8161)
    {"\xC2\xA2", "\xEF\xBF\xA0"},      // U+00A2 CENT SIGN, U+FFE0 (0x8191)
    {"\xC2\xA3", "\xEF\xBF\xA1"},      // U+00A3 POUND SIGN, U+FFE1 (0x8192)
    {"\xC2\xAC", "\xEF\xBF\xA2"},      // U+00AC NOT SIGN, U+FFE2 (0x81CA)
    {"\xE2\x80\x94", "\xE2\x80\x95"},  // U+2014 EM DASH, U+2015 HORIZONTAL BAR (0x815C)
};

}  // namespace

std::string NameKey(const std::string& name) {
  std::string key;
  key.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 'a' && c <= 'z') {
      key += static_cast<char>(c - 'a' + 'A');
      ++i;
      continue;
    }
    // Each JIS form begins with a lead byte that no continuation byte equals, so a match starts a character.
    bool replaced = false;
    if (c == 0xC2 || c == 0xE2 || c == 0xE3) {
      for (const TwoForms& f : kTwoForms) {
        const std::size_t n = std::strlen(f.jis);
        if (name.compare(i, n, f.jis) == 0) {
          key += f.windows;
          i += n;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) key += name[i++];
  }
  return key;
}

}  // namespace platform::detail
