/*
 * Wraps a dynamically loaded estimate-file library. The constructor loads the module from the
 * given folder and binds each entry point by name; the destructor calls its Finalize and frees the
 * module. Each public method logs its start at a debug level and raises a TOvException for a bad
 * path argument. It then calls the bound function with a zeroed error-code buffer and turns the
 * library's 1-for-success into 0, or into -1 with the code text in ErrorCode. Text results come
 * through a size-then-fill query, and any raised error is logged as an abnormal end under the
 * method's name and rethrown.
 */
#include "UIF_DBAcsFlDatWrapper.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "UBL_ComFileCtrl.h"
#include "UBL_ComUtility.h"
#include "UBL_OvException.h"
#include "UBL_OvLog.h"
#include "UDC_HestrelConst.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/path.h"

namespace hestrel {

namespace {

// The class name put on every log line and exception raised from this file.
constexpr const char* kClass = "TDBAcsFlDatWrapper";

// The library's error code: the buffer's text up to its first NUL.
std::string CodeText(const char (&code)[kErrorCodeBytes]) { return std::string(code, strnlen(code, sizeof code)); }

// The library's two-step text query: the size first, then the text into a buffer of exactly that size.
template <class Call>
int TextQuery(Call call, std::string& text, std::string& ErrorCode) {
  // Zeroed so that CodeText finds a NUL even when the library writes no code.
  char code[kErrorCodeBytes] = {};
  int size = 0;
  // The first call passes no buffer and only reads the needed size back. Example: size comes back
  // 12, so a 12-byte zeroed buffer is made and passed with size 12, and all 12 bytes become the
  // text.
  if (call(nullptr, &size, code) != 1) {
    ErrorCode = CodeText(code);
    return -1;
  }
  // A zero or negative size fails with an empty ErrorCode, since the library reported success and
  // left no code.
  if (size <= 0) {
    ErrorCode.clear();
    return -1;
  }
  std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
  // Cleared again so that a failed second call does not report code text left over from the first.
  std::memset(code, 0, sizeof code);
  if (call(buffer.data(), &size, code) != 1) {
    ErrorCode = CodeText(code);
    return -1;
  }
  // The text takes every byte of the buffer as sized by the library, not just the bytes up to a
  // NUL.
  text.assign(buffer.data(), buffer.size());
  return 0;
}

// A missing work folder argument, or one that is not a folder, is raised.
void CheckWorkFolder(const char* WorkPathName, const char* method) {
  // These checks raise rather than return -1, so the calling method's catch logs them and the
  // caller of the wrapper sees an exception.
  if (!WorkPathName) throw TOvException(kClass, "WorkPathName", {"WorkPathName"}, kErrNullArgument, method);
  if (!platform::IsFolder(WorkPathName)) {
    throw TOvException(kClass, WorkPathName, {WorkPathName}, kErrNotFolder, method);
  }
}

// A missing estimate file argument, or one that names no file, is raised.
void CheckVekFile(const char* VekFileName, const char* method) {
  if (!VekFileName) throw TOvException(kClass, "VekFileName", {VekFileName}, kErrNullArgument, method);
  if (!platform::IsFile(VekFileName)) {
    throw TOvException(kClass, VekFileName, {VekFileName}, kErrFileNotFound, method);
  }
}

// The result of a library call as 0 / -1, with its code on failure.
int Mapped(int result, const char (&code)[kErrorCodeBytes], std::string& ErrorCode) {
  // Only exactly 1 counts as success; any other value, zero or negative, reads the code buffer.
  if (result == 1) return 0;
  ErrorCode = CodeText(code);
  return -1;
}

// One of the estimate file's records, cleared first and filled by the library.
template <class Record, class Read>
int ReadRecord(const char* method, const char* VekFileName, Record& record, void (*clear)(Record&), Read read,
               std::string& ErrorCode) {
  // A failure reported by the library returns -1 without the end line; only raised errors reach
  // the catch, which logs at level 0 and rethrows.
  try {
    OvDebugFormat(kClass, method, 3, std::string(method) + "開始 VekFileName=%s", {VekFileName});
    CheckVekFile(VekFileName, method);
    // Cleared before the read, so fields the library leaves untouched hold cleared values rather
    // than the caller's earlier data.
    clear(record);
    char code[kErrorCodeBytes] = {};
    if (Mapped(read(VekFileName, &record, code), code, ErrorCode) != 0) return -1;
    OvDebugFormat(kClass, method, 3, std::string(method) + "終了 Result=%d", {0});
    return 0;
  } catch (...) {
    OvLogAbnormalEnd(kClass, method, 0);
    throw;
  }
}

}  // namespace

TDBAcsFlDatWrapper::TDBAcsFlDatWrapper(const char* DllFolderPath) {
  try {
    OvDebugFormat(kClass, "Create", 1, "Create開始 DllFolderPath=%s", {DllFolderPath});
    Bind(DllFolderPath);
    OvDebug(kClass, "Create", 1, "Create終了");
  } catch (...) {
    // A throwing constructor runs no destructor, so this Destroy is the only release of a module
    // loaded before a later step failed.
    OvLogAbnormalEnd(kClass, "Create", 0);
    Destroy();
    throw;
  }
}

TDBAcsFlDatWrapper::~TDBAcsFlDatWrapper() {
  // Nothing may leave the destructor: an error in Destroy is logged and dropped.
  try {
    Destroy();
  } catch (...) {
    OvLogAbnormalEnd(kClass, "Destroy", 0);
  }
}

void TDBAcsFlDatWrapper::Destroy() {
  OvDebug(kClass, "Destroy", 1, "Destroy開始");
  // Finalize lives in the module, so it runs before the module is freed. Both pointers are nulled,
  // so a second Destroy does neither.
  if (FFinalize) FFinalize();
  FFinalize = nullptr;
  if (FHandle) platform::FreeModule(FHandle);
  FHandle = nullptr;
  OvDebug(kClass, "Destroy", 1, "Destroy終了");
}

template <class F>
void TDBAcsFlDatWrapper::BindFunction(F& entry, const char* name) {
  // A missing entry point is raised under the method name Create, because binding runs only from
  // Bind during construction.
  void* address = platform::GetFunction(FHandle, name);
  if (!address) throw TOvException(kClass, name, {name}, kErrFunctionMissing, "Create");
  entry = reinterpret_cast<F>(address);
}

void TDBAcsFlDatWrapper::Bind(const char* DllFolderPath) {
  // A null folder is treated as empty, leaving the module's bare file name, so the existence check
  // looks in the current folder.
  std::string path = OvAddPathDelimiter(DllFolderPath ? DllFolderPath : "") + platform::ModuleFileName(kDorvikModule);
  if (!platform::IsFile(path)) throw TOvException(kClass, path, {kDorvikModule}, kErrLibraryMissing, "Create");
  // Loaded by this very path: a name without a folder is the file in the current folder.
  if (path.find(platform::kDelimiter) == std::string::npos) path = "./" + path;
  FHandle = platform::LoadModuleFrom(path, nullptr);
  if (!FHandle) {
    // The loader's own message is preferred, with the system error text as the fallback. This
    // raises a plain runtime_error, not a TOvException.
    std::string text = platform::ModuleError();
    if (text.empty()) text = OvSysErrorText(platform::LastError());
    throw std::runtime_error(text);
  }
  // The first missing entry point stops construction. The constructor's catch then calls Destroy,
  // which calls Finalize whenever it was already bound.
  BindFunction(FInitialize, "Initialize");
  BindFunction(FFinalize, "Finalize");
  BindFunction(FGetErrorMessage, "GetErrorMessage");
  BindFunction(FReadFileSignature, "ReadFileSignature");
  BindFunction(FReadFileHeaderData, "ReadFileHeaderData");
  BindFunction(FReadFileHeaderInfo, "ReadFileHeaderInfo");
  BindFunction(FWriteFileHeaderInfo, "WriteFileHeaderInfo");
  BindFunction(FReadFileHistoryData, "ReadFileHistoryData");
  BindFunction(FReadFileHistoryInfo, "ReadFileHistoryInfo");
  BindFunction(FDeleteAllHistory, "DeleteAllHistory");
  BindFunction(FSettingAgreed, "SettingAgreed");
  BindFunction(FReleaseAgreed, "ReleaseAgreed");
  BindFunction(FOpenVekFile, "OpenVekFile");
  BindFunction(FReadFileHeaderINI, "ReadFileHeaderINI");
  BindFunction(FReadFileHistoryINI, "ReadFileHistoryINI");
  BindFunction(FReadDBInfoINI, "ReadDBInfoINI");
  BindFunction(FWriteDBInfoINI, "WriteDBInfoINI");
  BindFunction(FReadDB, "ReadDB");
  BindFunction(FWriteDB, "WriteDB");
  BindFunction(FVaccumDB, "VaccumDB");
  BindFunction(FCreateMailLinkHeaderFile, "CreateMailLinkHeaderFile");
  BindFunction(FCreateMailLinkImageFile, "CreateMailLinkImageFile");
  BindFunction(FCreateVistrelLinkFile, "CreateVistrelLinkFile");
  BindFunction(FGetImagePathName, "GetImagePathName");
  BindFunction(FGetMailLinkHeaderFileName, "GetMailLinkHeaderFileName");
  BindFunction(FGetMailLinkImageFileName, "GetMailLinkImageFileName");
  BindFunction(FGetVistrelLinkFileName, "GetVistrelLinkFileName");
  BindFunction(FDeleteAllImageData, "DeleteAllImageData");
  BindFunction(FSaveVekFile, "SaveVekFile");
  BindFunction(FSaveVekFileEx, "SaveVekFileEx");
  BindFunction(FFeedbackMailLinkImageFile, "FeedbackMailLinkImageFile");
}

int TDBAcsFlDatWrapper::Initialize(int Mode, const char* LogPath, const char* LogFileName, int LogLevel,
                                   const char* MsgFilePath, std::string& /*ErrorCode*/) {
  try {
    OvDebugFormat(kClass, "Initialize", 2, "Initialize開始 Mode=%d, LogPath=%s, LogLevel=%d, MsgFilePath=%s",
                  {Mode, LogPath, LogLevel, MsgFilePath});
    // ErrorCode is never set here: the bound Initialize takes no code buffer, so only its
    // 1-for-success result is mapped.
    int result = FInitialize(Mode, LogPath, LogFileName, LogLevel, MsgFilePath);
    OvDebug(kClass, "Initialize", 2, "Initialize終了");
    return result == 1 ? 0 : -1;
  } catch (...) {
    OvLogAbnormalEnd(kClass, "Initialize", 0);
    throw;
  }
}

int TDBAcsFlDatWrapper::ReadFileHeaderData(const char* VekFileName, HeaderData& Record, std::string& ErrorCode) {
  // ReadRecord supplies the logging, the file check, the clearing and the result mapping.
  return ReadRecord("ReadFileHeaderData", VekFileName, Record, TVekFileRecCtrl::ClearHeaderData, FReadFileHeaderData,
                    ErrorCode);
}

int TDBAcsFlDatWrapper::ReadFileHeaderInfo(const char* VekFileName, HeaderInfo& Record, std::string& ErrorCode) {
  return ReadRecord("ReadFileHeaderInfo", VekFileName, Record, TVekFileRecCtrl::ClearHeaderInfo, FReadFileHeaderInfo,
                    ErrorCode);
}

int TDBAcsFlDatWrapper::OpenVekFile(const char* VekFileName, const char* WorkPathName, std::string& ErrorCode) {
  try {
    OvDebugFormat(kClass, "OpenVekFile", 3, "OpenVekFile開始 VekFileName=%s, WorkPathName=%s",
                  {VekFileName, WorkPathName});
    // A null or missing estimate file returns -1 without raising and without setting ErrorCode,
    // whereas a bad work folder raises.
    if (!VekFileName || !platform::IsFile(VekFileName)) return -1;
    if (!WorkPathName || !platform::IsFolder(WorkPathName)) {
      throw TOvException(kClass, WorkPathName ? WorkPathName : "", {WorkPathName}, kErrNotFolder, "OpenVekFile");
    }
    char code[kErrorCodeBytes] = {};
    if (Mapped(FOpenVekFile(VekFileName, WorkPathName, code), code, ErrorCode) != 0) return -1;
    OvDebugFormat(kClass, "OpenVekFile", 3, "OpenVekFile終了 Result=%d", {0});
    return 0;
  } catch (...) {
    OvLogAbnormalEnd(kClass, "OpenVekFile", 0);
    throw;
  }
}

int TDBAcsFlDatWrapper::GetImagePathName(const char* WorkPathName, std::string& PathName, std::string& ErrorCode) {
  try {
    OvDebugFormat(kClass, "GetImagePathName", 3, "GetImagePathName開始 WorkPathName=%s, PathName=%s",
                  {WorkPathName, PathName});
    CheckWorkFolder(WorkPathName, "GetImagePathName");
    // The lambda fixes WorkPathName, so TextQuery can make both calls varying only the buffer,
    // size and code.
    auto call = [&](char* buffer, int* size, char* code) { return FGetImagePathName(WorkPathName, buffer, size, code); };
    if (TextQuery(call, PathName, ErrorCode) != 0) return -1;
    OvDebugFormat(kClass, "GetImagePathName", 3, "GetImagePathName終了 Result=%d", {0});
    return 0;
  } catch (...) {
    // Logged at level 3, so the debug line appears only when DebugLog is at least 3; the error
    // line is written regardless.
    OvLogAbnormalEnd(kClass, "GetImagePathName", 3);
    throw;
  }
}

int TDBAcsFlDatWrapper::GetVistrelLinkFileName(const char* WorkPathName, const char* VekFileName,
                                               std::string& FileName, std::string& ErrorCode) {
  try {
    OvDebugFormat(kClass, "GetVistrelLinkFileName", 3, "GetVistrelLinkFileName開始 WorkPathName=%s, FileName=%s",
                  {WorkPathName, FileName});
    // Null arguments are raised by name before the folder check; VekFileName is checked only for
    // null, not for existence.
    if (!WorkPathName) {
      throw TOvException(kClass, "WorkPathName", {"WorkPathName"}, kErrNullArgument, "GetVistrelLinkFileName");
    }
    if (!VekFileName) {
      throw TOvException(kClass, "VekFileName", {"VekFileName"}, kErrNullArgument, "GetVistrelLinkFileName");
    }
    CheckWorkFolder(WorkPathName, "GetVistrelLinkFileName");
    auto call = [&](char* buffer, int* size, char* code) {
      return FGetVistrelLinkFileName(WorkPathName, VekFileName, buffer, size, code);
    };
    if (TextQuery(call, FileName, ErrorCode) != 0) return -1;
    OvDebugFormat(kClass, "GetVistrelLinkFileName", 3, "GetVistrelLinkFileName終了 Result=%d", {0});
    return 0;
  } catch (...) {
    OvLogAbnormalEnd(kClass, "GetVistrelLinkFileName", 3);
    throw;
  }
}

int TDBAcsFlDatWrapper::DeleteAllImageData(const char* WorkPathName, std::string& ErrorCode) {
  try {
    OvDebugFormat(kClass, "DeleteAllImageData", 3, "DeleteAllImageData開始 WorkPathName=%s", {WorkPathName});
    CheckWorkFolder(WorkPathName, "DeleteAllImageData");
    char code[kErrorCodeBytes] = {};
    if (Mapped(FDeleteAllImageData(WorkPathName, code), code, ErrorCode) != 0) return -1;
    OvDebugFormat(kClass, "DeleteAllImageData", 3, "DeleteAllImageData終了 Result=%d", {0});
    return 0;
  } catch (...) {
    OvLogAbnormalEnd(kClass, "DeleteAllImageData", 3);
    throw;
  }
}

int TDBAcsFlDatWrapper::SaveVekFileEx(const char* WorkPathName, const char* VekFileName, std::string& ErrorCode) {
  try {
    OvDebugFormat(kClass, "SaveVekFileEx", 3, "SaveVekFileEx開始 WorkPathName=%s, VekFileName=%s",
                  {WorkPathName, VekFileName});
    if (!WorkPathName) throw TOvException(kClass, "WorkPathName", {"WorkPathName"}, kErrNullArgument, "SaveVekFileEx");
    if (!VekFileName) throw TOvException(kClass, "VekFileName", {"VekFileName"}, kErrNullArgument, "SaveVekFileEx");
    CheckWorkFolder(WorkPathName, "SaveVekFileEx");
    // Any file at this name in the work folder is force-deleted before the library saves, so the
    // save starts without it.
    std::string leftover = OvAddPathDelimiter(WorkPathName) + kLeftoverCabinet;
    if (OvFileExists(leftover)) OvForceFileDelete(leftover);
    char code[kErrorCodeBytes] = {};
    if (Mapped(FSaveVekFileEx(WorkPathName, VekFileName, code), code, ErrorCode) != 0) return -1;
    OvDebugFormat(kClass, "SaveVekFileEx", 3, "SaveVekFileEx終了 Result=%d", {0});
    return 0;
  } catch (...) {
    // Unlike the name queries and the image delete, a raised error here logs its debug line at
    // level 0.
    OvLogAbnormalEnd(kClass, "SaveVekFileEx", 0);
    throw;
  }
}

}  // namespace hestrel
