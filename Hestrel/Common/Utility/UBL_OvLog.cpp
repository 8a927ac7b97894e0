/*
 * Writes the library's error and debug logs as text files in a per-OS log folder. One TOvLog,
 * installed by SetOvLog and reached through OvDebug, OvDebugFormat and OvLogAbnormalEnd, reads its
 * debug level and size limit once at construction. Each line goes through WriteTo, which makes the
 * folder, locks the file across processes, rolls a full log onto a single backup and appends one
 * line stamped with time and process id. The public write functions are noexcept and swallow
 * failures, and with no log installed they do nothing.
 */
#include "UBL_OvLog.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "UBL_BaseUtility.h"
#include "UBL_OvException.h"
#include "UDC_HestrelConst.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/locks.h"

namespace hestrel {

namespace {

// A plain pointer: nothing is destroyed behind the library's own end.
TOvLog* g_log = nullptr;

// How long a line waits for another process that holds the log: its roll-over and append take far less.
constexpr unsigned kLogLockWait = 500;

std::string Formatted(std::string_view format, std::initializer_list<TOvArg> args) {
  std::string out;
  OvFormat(format, args, out);
  return out;
}

// "yy/mm/dd hh:nn:ss.zzz"; empty when the time cannot be read.
std::string TimeStamp() {
  platform::LocalTime t;
  if (!platform::Now(t)) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d.%03d", t.year % 100, t.month, t.day, t.hour,
                t.minute, t.second, t.millisecond);
  return buf;
}

// Every CR LF becomes one blank; the part before it loses its blanks and control characters first.
std::string OneLine(std::string_view text) {
  std::string out;
  // Only CR LF pairs split: "a \r\nb" becomes "a" + " " + "b" = "a b". A lone LF stays, and the
  // text after the last pair is not trimmed.
  for (;;) {
    std::size_t crlf = text.find("\r\n");
    if (crlf == std::string_view::npos) break;
    out += OvTrim(text.substr(0, crlf)) + " ";
    text.remove_prefix(crlf + 2);
  }
  out.append(text);
  return out;
}

}  // namespace

std::string OvSourceFileName(const TOvSourceLocation& where) {
  return std::string(platform::SourceFileName(where.file_name()));
}

TOvLog::TOvLog() {
  int code = OvGetWindowsVersion();
  LogFolder = OvLogFolder(code);
  // If reading settings throws, debug logging stays off and the size limit stays at its default;
  // LogFolder, set before, is kept.
  try {
    ReadSettings(code);
  } catch (...) {
    DebugLog = -1;
    LogSize = kDefaultLogSize;
  }
}

void TOvLog::ReadSettings(int versionCode) {
  // Defaults come first so that an early return below leaves debug logging off.
  DebugLog = -1;
  LogSize = kDefaultLogSize;
  std::string file = OvOptionFile(versionCode);
  if (!platform::IsFile(file)) {
    std::string app;
    if (!OvReadApplicationPath(app) || !platform::IsFolder(app)) return;
    file = OvAddPathDelimiter(app) + OvAddPathDelimiter(kDataFolder) + kOptionFile;
  }
  // An option file without the key yields 0, which still passes level-0 lines, unlike the -1 used
  // when no file is found.
  DebugLog = platform::IniGetInt(kSystemSection, kDebugLogKey, 0, file);
  LogSize = platform::IniGetInt(kSystemSection, kLogSizeKey, kDefaultLogSize, file);
  if (LogSize <= 0) LogSize = kDefaultLogSize;
}

bool TOvLog::HostTest() {
  // Latches: once the host program is missing, later calls fail without looking at the file again.
  if (HostTestAllowed && platform::IsFile(kHostProgram)) return true;
  HostTestAllowed = false;
  return false;
}

int TOvLog::ProcessId() { return platform::CurrentEnvironment().ProcessId(); }

bool TOvLog::PrepareFolder() {
  if (platform::IsFolder(LogFolder)) return true;
  // With HostTestRequired, a missing folder is only created when the host test passes; otherwise
  // the line is dropped.
  if (HostTestRequired && !HostTest()) return false;
  platform::MakeFolders(LogFolder);
  return true;
}

bool TOvLog::Full(const std::string& file) {
  if (!platform::IsFile(file)) return false;
  // A negative size reads as not full. With LogSize 1024 the limit is 1,024,000 bytes, so a file
  // of exactly that size is not yet full.
  std::int64_t size = platform::FileSize(file);
  // In 64 bits: a large LogSize must not turn the limit negative.
  return size >= 0 && size > static_cast<std::int64_t>(LogSize) * 1000;
}

void TOvLog::RollOver(const std::string& file) {
  if (!Full(file)) return;
  std::string backup = file + kBackupSuffix;
  // Keeps a single backup generation: whatever already has the backup name is removed before the
  // rename.
  if (platform::GetPathKind(backup) != platform::PathKind::None) platform::DeleteFile(backup);
  platform::Rename(file, backup);
}

bool TOvLog::WriteLine(const std::string& file, std::string_view text, int retries) {
  for (;;) {
    // Each attempt rebuilds the line with a fresh timestamp; retries 1 means at most two append
    // attempts.
    std::string line = Formatted(kLogLineFormat, {TimeStamp(), ProcessId(), OneLine(text)}) + "\n";
    if (platform::AppendFile(file, line.data(), line.size())) return true;
    if (retries-- <= 0) return false;
  }
}

void TOvLog::WriteTo(const char* fileName, const std::string& text) {
  if (!PrepareFolder()) return;
  std::string file = LogFolder + fileName;
  // Every process that writes the log measures, rolls and appends under its lock: two that both found it full
  // would each move what has the name, the second a fresh log of a few lines, onto the backup. Without the
  // lock nothing is rolled, and a full log takes no more lines.
  std::unique_ptr<platform::FileLock> lock = platform::LockFile(file, platform::LockKind::Exclusive, kLogLockWait);
  if (lock) {
    RollOver(file);
  } else if (Full(file)) {
    return;
  }
  // The append's result is not read; the lock is released when it goes out of scope, after the
  // append.
  WriteLine(file, text, 1);
}

void TOvLog::WriteError(std::string_view className, std::string_view methodName, const TOvException& e,
                        const TOvSourceLocation& where) noexcept {
  try {
    // The line number is that of the WriteError call site, not e.Line.
    WriteTo(kErrorLog, Formatted(kErrorLineFormat, {OvTrim(className), OvTrim(methodName), where.line(),
                                                    OvTrim(e.ErrorID), e.LastError, OvTrim(e.Message),
                                                    OvTrim(e.Detail)}));
  } catch (...) {
  }
}

void TOvLog::WriteError(std::string_view className, std::string_view methodName, const std::exception& e,
                        const TOvSourceLocation& where) noexcept {
  // Routes a TOvException caught as std::exception to the fuller error line with its id, last
  // error and detail.
  if (const auto* ov = dynamic_cast<const TOvException*>(&e)) return WriteError(className, methodName, *ov, where);
  try {
    WriteTo(kErrorLog, Formatted(kPlainErrorLineFormat,
                                 {OvTrim(className), OvTrim(methodName), where.line(), OvTrim(e.what())}));
  } catch (...) {
  }
}

void TOvLog::WriteDebug(std::string_view className, std::string_view methodName, int level, std::string_view text,
                        const TOvSourceLocation& where) noexcept {
  // -1 turns debug output off; otherwise a line passes when its level is at most DebugLog, e.g.
  // with DebugLog 3 level 3 is written and level 5 is not.
  if (DebugLog < 0 || DebugLog < level) return;
  try {
    WriteTo(kDebugLog, Formatted(kDebugLineFormat, {OvTrim(OvSourceFileName(where)), className, methodName,
                                                    where.line(), level, OvTrim(text)}));
  } catch (...) {
  }
}

void TOvLog::WriteDebug(std::string_view className, std::string_view methodName, int level, std::string_view format,
                        TOvArgs args, const TOvSourceLocation& where) noexcept {
  if (DebugLog < 0 || DebugLog < level) return;
  try {
    // The caller's format is placed verbatim into the prefix, and the whole prefix is then
    // formatted with args; if that fails, the line is written with its raw placeholders.
    std::string prefix = Formatted(kDebugLineFormat, {OvTrim(OvSourceFileName(where)), className, methodName,
                                                      where.line(), level, OvTrim(format)});
    std::string line;
    if (!OvFormat(prefix, args, line)) line = prefix;
    WriteTo(kDebugLog, line);
  } catch (...) {
  }
}

// Null until SetOvLog installs an instance.
TOvLog* GetOvLog() { return g_log; }

void SetOvLog(std::unique_ptr<TOvLog> instance) {
  // Deletes the previous instance, so pointers obtained from GetOvLog become invalid; passing null
  // uninstalls logging.
  delete g_log;
  g_log = instance.release();
}

void OvDebug(std::string_view className, std::string_view methodName, int level, std::string_view text,
             const TOvSourceLocation& where) noexcept {
  if (g_log) g_log->WriteDebug(className, methodName, level, text, where);
}

void OvDebugFormat(std::string_view className, std::string_view methodName, int level, std::string_view format,
                   std::initializer_list<TOvArg> args, const TOvSourceLocation& where) noexcept {
  if (g_log) g_log->WriteDebug(className, methodName, level, format, TOvArgs(args.begin(), args.size()), where);
}

void OvLogAbnormalEnd(std::string_view className, std::string_view methodName, int level,
                      const TOvSourceLocation& where) noexcept {
  if (!g_log) return;
  std::string message;
  try {
    // Must be called inside a catch handler: a bare rethrow with no active exception calls
    // std::terminate.
    throw;
  } catch (const std::exception& e) {
    g_log->WriteError(className, methodName, e, where);
    message = e.what();
  } catch (...) {
    // Exceptions not derived from std::exception are logged under the text "unknown exception".
    std::runtime_error unknown("unknown exception");
    g_log->WriteError(className, methodName, unknown, where);
    message = unknown.what();
  }
  try {
    // Written at the caller's level, so the level 0 passed by the file functions appears whenever
    // DebugLog is 0 or more.
    g_log->WriteDebug(className, methodName, level, std::string(methodName) + kAbnormalEnd + message, where);
  } catch (...) {
  }
}

}  // namespace hestrel
