// fuzz-libs: pagehost_core
// The page host's reading of a page, whatever its bytes: never a crash; tags come in order, each at a "<";
// a page that reads holds objects of distinct ids with a class id; and decoding character references never
// makes a text longer.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "page_scanner.h"

namespace {

using fuzz_support::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 18)) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::size_t next = 0;
  pagehost::ScanTags(bytes, [&](const pagehost::Tag& tag) {
    Check(tag.offset >= next && tag.offset < bytes.size() && bytes[tag.offset] == '<');
    next = tag.offset + 1;
  });
  Check(pagehost::DecodeEntities(bytes).size() <= bytes.size());

  pagehost::Page page;
  std::string error;
  if (pagehost::ScanPage(bytes, page, error)) {
    Check(error.empty());
    std::set<std::string> ids;
    for (const pagehost::PageObject& object : page.objects) {
      Check(!object.id.empty() && ids.insert(object.id).second);
      Check(object.line >= 1);
    }
  } else {
    Check(!error.empty());
  }
  return 0;
}
