// fuzz-libs: hestrel_core
// fuzz-options: -max_len=65536
// The extraction library's message and settings files as an installation may hold them, whatever their bytes:
// OvErrID.ini (error ids to message ids), OvMsgStr.ini (message definitions, formatted with arguments) and
// OvOption.ini (the log's settings). The first byte chooses the file, the rest is its content. Nothing crashes;
// a definition parses into known dialog types and buttons with no quote left in its text as a character; the
// log's size limit is always positive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "UBL_OvLog.h"
#include "UBL_OvMessageDlg.h"
#include "UDC_HestrelConst.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace {

using fuzz_support::Check;

std::string g_messages;  // the message folder, with its "/"
std::string g_option;    // where the log reads its settings

bool OneOf(const std::string& word, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (word == name) return true;
  }
  return false;
}

void ErrorIds() {
  hestrel::TOvMessageDlg dlg;
  dlg.MessageFolder = g_messages;
  Check(dlg.GetMessageID("").empty());
  for (const std::string& id : platform::IniGetKeys(hestrel::kErrorIdSection, g_messages + hestrel::kErrorIdFile)) {
    if (!id.empty()) Check(!dlg.GetMessageID(id).empty());
  }
}

void Messages() {
  hestrel::TOvMessageDlg dlg;
  dlg.MessageFolder = g_messages;
  const std::string path = g_messages + hestrel::kMessageFile;
  const int number = 42;
  const double real = 3.25;
  const std::vector<std::vector<hestrel::TOvArg>> argLists = {
      {}, {number}, {"テキスト"}, {number, "テキスト", real, static_cast<const void*>(&number)}};
  for (const std::string& id : platform::IniGetKeys(hestrel::kMessageIdSection, path)) {
    const std::string definition = platform::IniGetString(hestrel::kMessageIdSection, id, "", path);
    const hestrel::TOvMessageDefinition parsed = hestrel::OvParseMessageDefinition(definition);
    Check(OneOf(parsed.DlgType, {"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"}));
    auto button = [](const std::string& b) {
      return OneOf(b, {"mbYes", "mbNo", "mbOK", "mbCancel", "mbAbort", "mbRetry", "mbIgnore", "mbAll",
                       "mbNoToAll", "mbYesToAll", "mbHelp"});
    };
    for (const std::string& b : parsed.Buttons) Check(button(b));
    Check(parsed.DefaultButton.empty() || button(parsed.DefaultButton));
    // No quote stands as a character of its own (a lead byte without its second byte may take one).
    const std::string_view text = parsed.Text;
    for (std::size_t i = 0; i < text.size(); i = platform::NextChar(text, i)) {
      Check(platform::CharLength(text, i) == 2 || text[i] != '\'');
    }
    for (const auto& args : argLists) dlg.GetMessageText(id, hestrel::TOvArgs(args.data(), args.size()));
  }
}

void Options() {
  hestrel::TOvLog log;
  Check(log.LogSize > 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string top = fuzz_support::MakeFolder("message_files_fuzz");
  g_messages = top + "/Msg/";
  Check(platform::MakeFolder(top + "/Msg"));
  // The log finds its settings under the shared documents folder.
  setenv("VEK_COMMON_DOCUMENTS", top.c_str(), 1);
  const std::string data = top + "/" + hestrel::kVendorFolder + "/" + hestrel::kProductFolder + "/" +
                           hestrel::kDataFolder;
  Check(platform::MakeFolders(data));
  g_option = data + "/" + hestrel::kOptionFile;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const int which = data[0] % 3;
  const std::string path = which == 0 ? g_messages + hestrel::kErrorIdFile
                           : which == 1 ? g_messages + hestrel::kMessageFile
                                        : g_option;
  Check(platform::WriteFile(path, data + 1, size - 1));
  if (which == 0) {
    ErrorIds();
  } else if (which == 1) {
    Messages();
  } else {
    Options();
  }
  platform::DeleteFile(path);
  return 0;
}
