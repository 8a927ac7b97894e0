// The library's one exception class: where it arose, the error id, the last system error and the message
// built from the installation's message files.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include "UBL_ComUtility.h"
#include "UBL_OvLog.h"

namespace hestrel {

class TOvException : public std::exception {
 public:
  // Unit file and line are those of the construction (keep a raise on one line: the line of a constructor call
  // is where its argument list ends).
  TOvException(std::string_view className, std::string_view detail, TOvArgs args, std::string_view errorId,
               std::string_view methodName, const TOvSourceLocation& where = TOvSourceLocation::current());
  TOvException(std::string_view className, std::string_view detail, std::initializer_list<TOvArg> args,
               std::string_view errorId, std::string_view methodName,
               const TOvSourceLocation& where = TOvSourceLocation::current())
      : TOvException(className, detail, TOvArgs(args.begin(), args.size()), errorId, methodName, where) {}

  const char* what() const noexcept override { return Message.c_str(); }

  std::string UnitFile;
  std::string ClassName;
  std::string MethodName;
  int Line = 0;
  std::string ErrorID;
  int LastError = 0;
  std::string MessageID;
  std::string Detail;
  std::string Message;
};

}  // namespace hestrel
