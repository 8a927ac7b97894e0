/*
 * Deletes folders and files and tests whether a file exists, answering with integer codes rather
 * than exceptions: 0 for done, negative for a bad argument, and the platform's last error (or -2
 * when it has none) for a failed delete. Each delete logs its start and end at debug level 3. On
 * an unexpected exception it logs an abnormal end and rethrows.
 */
#include "UBL_ComFileCtrl.h"

#include "UBL_OvLog.h"
#include "UDC_HestrelConst.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/path.h"

namespace hestrel {

namespace {
// A failed delete that left no error code still reads as a failure.
int FailureCode() {
  int code = platform::LastError();
  return code ? code : -2;
}
}  // namespace

int OvDirectoryDelete(const char* folder) {
  try {
    OvDebugFormat(kCommonFunctions, "OvDirectoryDelete", 3, "OvDirectoryDelete開始 pDeleteDirectory=%s", {folder});
    // A null folder yields -1.
    if (!folder) return -1;
    std::string path = folder;
    // One trailing delimiter is dropped before the folder test, so "logs" followed by a delimiter
    // is tested as "logs".
    if (!path.empty() && path.back() == platform::kDelimiter) path.pop_back();
    // A folder that is not there counts as already deleted.
    if (!platform::IsFolder(path)) return 0;
    // Cleared so that FailureCode reads only the error left by this delete.
    platform::SetLastError(0);
    if (!platform::DeleteTree(path)) return FailureCode();
    // A tree reported as deleted that still exists also yields -2.
    if (platform::IsFolder(path)) return -2;
    OvDebugFormat(kCommonFunctions, "OvDirectoryDelete", 3, "OvDirectoryDelete終了 Result=%d", {0});
    return 0;
  } catch (...) {
    OvLogAbnormalEnd(kCommonFunctions, "OvDirectoryDelete", 0);
    throw;
  }
}

bool OvFileExists(const std::string& file) {
  OvDebugFormat(kCommonFunctions, "OvFileExists", 5, "OvFileExists開始 Filename=%s", {file});
  bool exists = platform::IsFile(file);
  OvDebugFormat(kCommonFunctions, "OvFileExists", 5, "OvFileExists終了 Result=%s", {exists ? "True" : "False"});
  return exists;
}

int OvForceFileDelete(const std::string& file) {
  try {
    OvDebugFormat(kCommonFunctions, "OvForceFileDelete", 3, "OvForceFileDelete開始 sDelFileName=%s", {file});
    if (file.empty()) return -2;
    // -3 covers both a missing path and a path that is a folder.
    if (!platform::IsFile(file)) return -3;
    platform::SetLastError(0);
    if (!platform::DeleteTree(file)) return FailureCode();
    OvDebugFormat(kCommonFunctions, "OvForceFileDelete", 3, "OvForceFileDelete終了 Result=%d", {0});
    return 0;
  } catch (...) {
    OvLogAbnormalEnd(kCommonFunctions, "OvForceFileDelete", 0);
    throw;
  }
}

}  // namespace hestrel
