/*
 * Builds a TOvException by recording the construction site, the error id and the last platform
 * error. When a message dialog object is registered, it resolves the error id to a message id and
 * formats that message's text with the args. Otherwise the message id is the error id and Message
 * stays empty, so what() returns "".
 */
#include "UBL_OvException.h"

#include "UBL_OvLog.h"
#include "UBL_OvMessageDlg.h"
#include "platform/error.h"

namespace hestrel {

TOvException::TOvException(std::string_view className, std::string_view detail, TOvArgs args,
                           std::string_view errorId, std::string_view methodName, const TOvSourceLocation& where)
    : std::exception(),
      UnitFile(OvSourceFileName(where)),
      ClassName(className),
      MethodName(methodName),
      Line(static_cast<int>(where.line())),
      ErrorID(errorId),
      // Taken first: the message lookups below read files and change it.
      LastError(platform::LastError()),
      Detail(detail) {
  if (TOvMessageDlg* messages = GetOvMessageDlg()) {
    MessageID = messages->GetMessageID(ErrorID);
    Message = messages->GetMessageText(MessageID, args);
  } else {
    MessageID = ErrorID;
  }
}

}  // namespace hestrel
