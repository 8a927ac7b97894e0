// The library's log: "Error.log" for every exception, "Debug.log" for lines up to the DebugLog setting,
// both in the log folder, each rolled over to "<name>.bak" beyond LogSize thousand bytes. Every line carries
// the source location of its call, taken there as a default argument, so that no call reads another's.
#pragma once

#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "UBL_ComUtility.h"
#include "platform/source_place.h"

namespace hestrel {

class TOvException;

// The location of a log call or raise: the unit's source file and the line.
using TOvSourceLocation = platform::SourcePlace;
// The location's file name without its folder.
std::string OvSourceFileName(const TOvSourceLocation& where);

class TOvLog {
 public:
  // Reads the settings (once, when the library starts).
  TOvLog();

  // Error lines, always written to Error.log.
  void WriteError(std::string_view className, std::string_view methodName, const TOvException& e,
                  const TOvSourceLocation& where = TOvSourceLocation::current()) noexcept;
  void WriteError(std::string_view className, std::string_view methodName, const std::exception& e,
                  const TOvSourceLocation& where = TOvSourceLocation::current()) noexcept;
  // Debug lines, written to Debug.log when DebugLog >= 0 and DebugLog >= level. The variant with arguments
  // formats the text with them; the other writes the text as it is.
  void WriteDebug(std::string_view className, std::string_view methodName, int level, std::string_view text,
                  const TOvSourceLocation& where = TOvSourceLocation::current()) noexcept;
  void WriteDebug(std::string_view className, std::string_view methodName, int level, std::string_view format,
                  TOvArgs args, const TOvSourceLocation& where = TOvSourceLocation::current()) noexcept;

  // Moves the file to "<file>.bak" when it has grown beyond LogSize thousand bytes.
  void RollOver(const std::string& file);
  // Appends one line "[time],[pid],text"; retries that many times when the write fails.
  bool WriteLine(const std::string& file, std::string_view text, int retries);
  int ProcessId();
  // The host program stands in the current folder; once false, false for good.
  bool HostTest();

  int DebugLog = -1;
  int LogSize = 2000;
  std::string LogFolder;  // ends with the delimiter
  bool HostTestAllowed = true;
  bool HostTestRequired = true;

 private:
  // The log folder exists or was made; false drops the line.
  bool PrepareFolder();
  // The file has grown beyond LogSize thousand bytes.
  bool Full(const std::string& file);
  void WriteTo(const char* fileName, const std::string& text);
  void ReadSettings(int versionCode);
};

// The process-wide instance (null before the library's start and after its end).
TOvLog* GetOvLog();
void SetOvLog(std::unique_ptr<TOvLog> instance);

// Through the instance, if there is one.
void OvDebug(std::string_view className, std::string_view methodName, int level, std::string_view text,
             const TOvSourceLocation& where = TOvSourceLocation::current()) noexcept;
void OvDebugFormat(std::string_view className, std::string_view methodName, int level, std::string_view format,
                   std::initializer_list<TOvArg> args,
                   const TOvSourceLocation& where = TOvSourceLocation::current()) noexcept;
// Logs the exception being handled (inside a catch block): its error line, then the debug line
// "<method>【異常終了】 <message>" at level, both at the caller's location.
void OvLogAbnormalEnd(std::string_view className, std::string_view methodName, int level,
                      const TOvSourceLocation& where = TOvSourceLocation::current()) noexcept;

}  // namespace hestrel
