// fuzz-libs: tamsel_link_fuzzing
// The photo-link reader on arbitrary bytes: it never crashes; a file beyond its limit leaves the record as it
// was; and what it reads, written back in the writer's form with "&", "<" and ">" escaped, reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "CVekHeaderData.h"
#include "VistrelLinkReader.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

using fuzz_support::Check;
using tamsel::CVekHeaderData;
using tamsel::VistrelLinkElement;
using tamsel::VistrelLinkElements;

std::string g_path;

// A value as an escaping writer writes it, character by character.
std::string Escaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); i = platform::NextChar(value, i)) {
    const std::size_t n = platform::CharLength(value, i);
    if (n == 1 && value[i] == '&') {
      out += "&amp;";
    } else if (n == 1 && value[i] == '<') {
      out += "&lt;";
    } else if (n == 1 && value[i] == '>') {
      out += "&gt;";
    } else {
      out.append(value.substr(i, n));
    }
  }
  return out;
}

// A value whose last byte is a lead byte without its second byte: the end tag's "<" would become its second
// byte, so no writer can close such a value.
bool EndsCut(std::string_view value) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < value.size(); i = platform::NextChar(value, i)) last = i;
  return !value.empty() && platform::CharLength(value, last) == 1 &&
         platform::IsLeadByte(static_cast<unsigned char>(value[last]));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = fuzz_support::MakeFolder("vistrel_link_fuzz") + "/link.xml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Check(platform::WriteFile(g_path, data, size));
  CVekHeaderData record;
  for (const VistrelLinkElement& e : VistrelLinkElements()) record.*(e.field) = "untouched";
  const bool read = tamsel::ReadVistrelLinkFile(g_path, &record);
  Check(read == (size <= tamsel::kMostVistrelLinkFileBytes));
  if (!read) {
    for (const VistrelLinkElement& e : VistrelLinkElements()) Check(record.*(e.field) == "untouched");
    return 0;
  }
  std::string again = "<?xml version = \"1.0\" encoding = \"Shift_JIS\"?><TorVane2Data>\r\n  <Svef>\r\n";
  for (const VistrelLinkElement& e : VistrelLinkElements()) {
    const std::string& value = record.*(e.field);
    Check(value.find('\n') == std::string::npos);
    if (EndsCut(value)) continue;
    again += std::string("    <") + e.name + ">" + Escaped(value) + "</" + e.name + ">\r\n";
  }
  again += "  </Svef>\r\n</TorVane2Data>\r\n";
  if (again.size() > tamsel::kMostVistrelLinkFileBytes) return 0;
  Check(platform::WriteFile(g_path, again.data(), again.size()));
  CVekHeaderData reread = record;
  for (const VistrelLinkElement& e : VistrelLinkElements()) {
    if (!EndsCut(record.*(e.field))) reread.*(e.field) = "untouched";
  }
  Check(tamsel::ReadVistrelLinkFile(g_path, &reread));
  for (const VistrelLinkElement& e : VistrelLinkElements()) Check(reread.*(e.field) == record.*(e.field));
  return 0;
}
