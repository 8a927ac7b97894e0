// fuzz-libs: web_document_fuzzing quillon_reply_fuzzing
// A reply page of the image server, whatever its bytes and charset, through the browser's document and the
// photo control's readers of it: never a crash; the document finds an element only by its name or id; and the
// reply's answer agrees with the body's own markers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FormReply.h"
#include "ServerReply.h"
#include "fuzz_support.h"
#include "platform/web/document.h"

namespace {

using fuzz_support::Check;

// The first byte picks the reply's Content-Type.
const char* const kContentTypes[] = {"",
                                     "text/html",
                                     "text/html; charset=Shift_JIS",
                                     "text/html; charset=EUC-JP",
                                     "text/html; charset=UTF-8",
                                     "text/html; charset=\"utf-16\"",
                                     "text/html; charset=no-such-charset",
                                     "text/plain"};

bool Starts(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 18)) return 0;
  const char* contentType = kContentTypes[data[0] % (sizeof kContentTypes / sizeof kContentTypes[0])];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  auto page = std::string_view(contentType) == "text/plain" ? platform::web::ParseTextDocument(bytes, contentType)
                                                              : platform::web::ParseDocument(bytes, contentType);
  Check(page != nullptr);
  for (const char* name : {"CGI_ID", "ERR_MSG", "BTN_ID", "BTN_NM"}) {
    const platform::web::Element* e = page->Item(name, 0);
    Check(e == nullptr || e->name == name || e->id == name);
  }

  const quillon::ServerReply reply = quillon::ReadServerReply(page->BodyInnerHtml(), [&page](const std::string& name) {
    std::optional<quillon::ReplyElement> found;
    if (const platform::web::Element* e = page->Item(name, 0)) {
      found = quillon::ReplyElement{e->tagName, e->type, e->value, e->complete};
    }
    return found;
  });
  const quillon::ReplyClass answer = quillon::ClassifyReply(reply);
  using quillon::ReplyKind;
  const std::string_view body = reply.body;
  const bool ok = Starts(body, "SENDOK"), ng = Starts(body, "SENDNG");
  Check((answer.kind == ReplyKind::Accepted) == (ok && reply.whole));
  Check((answer.kind == ReplyKind::Refused || answer.kind == ReplyKind::RefusedWithReturn) == (ng && reply.whole));
  if (answer.kind == ReplyKind::SystemError) {
    const std::size_t at = quillon::FindText(body, "GESE");
    Check(at != std::string_view::npos && answer.serverCode == body.substr(at, 8));
  } else {
    Check(answer.serverCode.empty());
  }
  if (answer.kind == ReplyKind::Unknown && !((ok || ng) && !reply.whole)) {
    for (const char* marker : {"UE0003", "UE0016", "UE0040", "GESE", "CER02002", "CER02003"}) {
      Check(quillon::FindText(body, marker) == std::string_view::npos);
    }
  }
  // Every "<BR>" of the message becomes a line break.
  const std::string message = quillon::ReplyMessageText(reply);
  Check(message.find("<BR>") == std::string::npos);

  const std::optional<std::string> fatal = quillon::FormReplyMessage(body);
  if (!fatal) {
    for (const char* marker : {"CER010", "GESE", "CER02002", "LOUE", "CER02003", "UE0003", "UE0016", "UE0040",
                               "UE0002", "UE0009"}) {
      Check(body.find(marker) == std::string_view::npos);
    }
  } else {
    Check(!fatal->empty());
  }
  return 0;
}
