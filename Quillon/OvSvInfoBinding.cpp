/*
 * Unpacks an estimate file by loading OvSvInfo.dll only for one call: UnpackEstimate binds the
 * library, passes the estimate file and the target folder to OvFMalt, and releases the library on
 * every way out. When m_nSearch is positive, the target folder is then searched for a .vek file,
 * whose full path is left in m_strEstimateFile. That member is cleared first, so it stays empty
 * when the unpack fails or nothing is found. Each failure shows a stop message from the string
 * table and returns -1.
 */
#include "OvSvInfoBinding.h"

#include <vector>

#include "ControlMessage.h"
#include "QuillonStrings.h"
#include "platform/folder_search.h"
#include "platform/path.h"
#include "platform/text.h"

namespace quillon {

namespace {

constexpr int kMsgLibraryMissing = 1016;
constexpr int kMsgUnpackFailed = 1017;

void ShowStop(int id) { controls::ShowTableMessage(StringTable(), id, platform::ui::BoxIcon::Stop); }

std::string WithDelimiter(std::string folder) {
  if (folder.empty() || folder.back() != platform::kDelimiter) folder += platform::kDelimiter;
  return folder;
}

}  // namespace

COvSvInfoBinding::~COvSvInfoBinding() { Release(); }

// Can be called any number of times: the module is freed only when one is held, and both handles
// are cleared so Bind starts from nothing.
void COvSvInfoBinding::Release() {
  if (m_hLibrary) platform::FreeModule(m_hLibrary);
  m_hLibrary = nullptr;
  m_pOvFMalt = nullptr;
}

int COvSvInfoBinding::Bind() {
  Release();
  m_hLibrary = platform::LoadModule("OvSvInfo.dll");
  if (m_hLibrary) {
    m_pOvFMalt = platform::GetFunctionAs<std::int16_t (*)(const char*, const char*)>(m_hLibrary, "OvFMalt");
  }
  // Covers both a library that is not found and one without OvFMalt; the module is freed before
  // the message, so nothing stays loaded.
  if (!m_pOvFMalt) {
    Release();
    ShowStop(kMsgLibraryMissing);
    return -1;
  }
  return 0;
}

int COvSvInfoBinding::UnpackEstimate(const std::string& targetFolder, const std::string& estimateFile) {
  m_strEstimateFile.clear();
  if (Bind() != 0) return -1;
  int result = -1;
  try {
    result = m_pOvFMalt(estimateFile.c_str(), targetFolder.c_str());
  } catch (...) {
    Release();
    ShowStop(kMsgLibraryMissing);
    return -1;
  }
  if (result != 0) {
    ShowStop(kMsgUnpackFailed);
    Release();
    return -1;
  }
  m_strTargetFolder = WithDelimiter(targetFolder);
  if (m_nSearch > 0) FindUnpackedEstimate();
  Release();
  return 0;
}

void COvSvInfoBinding::FindUnpackedEstimate() {
  std::vector<platform::FindEntry> found;
  std::vector<platform::UnlistedEntry> unlisted;  // the unpacked estimate is named by the header library
  if (!platform::FindFiles(m_strTargetFolder + "*.vek", found, unlisted)) return;
  for (const platform::FindEntry& e : found) {
    if (e.isFolder) continue;
    std::size_t dot = platform::FindLastChar(e.name, '.');
    // Only an entry whose text after its last dot is vek, in any ASCII case, is taken, and the
    // first such entry is the answer.
    if (dot != std::string::npos && platform::EqualsNoCaseAscii(e.name.substr(dot + 1), "vek")) {
      m_strEstimateFile = m_strTargetFolder + e.name;
      return;
    }
  }
}

}  // namespace quillon
