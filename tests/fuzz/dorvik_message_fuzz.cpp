// fuzz-libs: dorvik_core
// fuzz-options: -max_len=65536
// The estimate-file library's message file (named at Initialize, edited by whoever installs it), whatever its
// bytes: a message is found for each code the file lists when the file is signed; it fits the caller's buffer
// with its NUL, never writing past it; and it is the start of the value the file holds for the code.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ZkMessage.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "platform/ini.h"

namespace {

using fuzz_support::Check;

std::string g_path;
constexpr unsigned char kGuard = 0xA5;
constexpr int kGuardBytes = 16;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = fuzz_support::MakeFolder("dorvik_message_fuzz") + "/msg.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  Check(platform::WriteFile(g_path, data, size));
  const platform::IniDocument doc = platform::IniDocument::Parse(
      std::string_view(reinterpret_cast<const char*>(data), size));
  const platform::IniEntry* signature = doc.FindEntry("General", "Signature");
  // Values are read as C texts: up to their first NUL.
  const bool signed_ = signature && std::string(signature->value.c_str()) == "ACSFLDLLMSGSTR";

  std::vector<std::string> codes = platform::IniGetKeys("MessageID", g_path);
  codes.push_back("E03000001");
  codes.push_back("");
  CZkMessage message(g_path.c_str());
  for (const std::string& code : codes) {
    if (code.find('\0') != std::string::npos) continue;
    const platform::IniEntry* entry = doc.FindEntry("MessageID", code);
    const std::string value = entry ? entry->value.c_str() : "";
    for (int bytes : {1, 2, 3, 512}) {
      std::vector<unsigned char> buffer(static_cast<std::size_t>(bytes + kGuardBytes), kGuard);
      char* text = reinterpret_cast<char*>(buffer.data());
      const int result = message.GetMessage(code.c_str(), text, bytes);
      for (int i = bytes; i < bytes + kGuardBytes; ++i) Check(buffer[static_cast<std::size_t>(i)] == kGuard);
      if (!signed_) {
        Check(result == 0);
        for (int i = 0; i < bytes; ++i) Check(buffer[static_cast<std::size_t>(i)] == kGuard);
        continue;
      }
      const void* nul = std::memchr(text, 0, static_cast<std::size_t>(bytes));
      Check(nul != nullptr);
      const std::string got(text);
      Check(result == 1 || got.empty());
      if (result == 1) Check(entry != nullptr && value.compare(0, got.size(), got) == 0);
      // A value of at least one character fits a buffer of three bytes (a NUL in it ends the text early).
      if (entry && !entry->value.empty() && bytes >= 3 && !code.empty()) Check(result == 1);
    }
  }
  return 0;
}
