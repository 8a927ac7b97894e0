// fuzz-libs: ovsvinfo_records_fuzzing
// The header library's reads of an estimate file it does not unpack, on arbitrary bytes: the head (signature,
// header information, where the archive begins) and the names of the archive's files from its cabinet records.
// They never crash; the head is refused exactly when the file is too short, not "VEK3" or has a negative history
// count; every name handed out is one that unpacking can join to a folder; and unscrambling undoes scrambling.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveRecords.h"
#include "EstimateHead.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

using fuzz_support::Check;

constexpr std::size_t kHeadSize = 331;
constexpr std::size_t kMostNameBytes = 256;

std::string g_path;

// A name of the archive as unpacking takes it: relative, no drive, no ".." step between separators ("\" or "/"
// outside double-byte characters), not ending in a separator.
void CheckName(const std::string& name) {
  Check(!name.empty() && name.size() < kMostNameBytes);
  Check(name.find(':') == std::string::npos && name[0] != '/');
  std::string_view rest = name;
  if (rest[0] == '\\') rest.remove_prefix(1);
  Check(rest.empty() || rest[0] != '\\');
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); i = i < rest.size() ? platform::NextChar(rest, i) : i + 1) {
    if (i == rest.size() || rest[i] == '\\' || rest[i] == '/') {
      const std::string_view step = rest.substr(start, i - start);
      Check(step != ".." && (i < rest.size() || !step.empty()));
      start = i + 1;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = fuzz_support::MakeFolder("estimate_head_fuzz") + "/e.vek";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  Check(platform::WriteFile(g_path, data, size));

  ovsvinfo::EstimateHead head;
  const bool read = ovsvinfo::ReadEstimateHead(g_path, head);
  std::int16_t count = -1;
  if (size >= kHeadSize) std::memcpy(&count, data + 329, sizeof count);
  Check(read == (size >= kHeadSize && std::memcmp(data, "VEK3", 4) == 0 && count >= 0));
  if (read) {
    Check(head.headerInfo.size() == 305);
    Check(head.archiveOffset == static_cast<std::int64_t>(kHeadSize) + 93 * count);
    // Scrambled again (complemented and rotated the other way), the header information is the file's bytes.
    std::string again = head.headerInfo;
    ovsvinfo::Unscramble(reinterpret_cast<unsigned char*>(again.data()), again.size(), 3, true);
    Check(std::memcmp(again.data(), data + 16, again.size()) == 0);
  }

  std::vector<std::string> names;
  if (ovsvinfo::ReadArchiveFileNames(g_path, read ? head.archiveOffset : 0, names)) {
    for (const std::string& name : names) {
      CheckName(name);
      if (ovsvinfo::IsLinkFileName(name)) {
        Check(name.size() >= 4);
        Check(platform::EqualsNoCaseAscii(std::string_view(name).substr(name.size() - 4), ".xml"));
      }
    }
  }
  return 0;
}
