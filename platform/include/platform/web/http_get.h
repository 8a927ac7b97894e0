// Plain HTTP GET that blocks the caller: the status code, then the body read in the caller's chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/web/browser.h"

namespace platform::web {

struct HttpTransfer;

// One reply. Its body is read as it arrives: the transfer holds back (the server waits) while the reader has not
// taken what came, so a file of any size takes little memory. It belongs to its session and must go before the
// session goes or opens the next URL.
class HttpFile {
 public:
  explicit HttpFile(std::shared_ptr<HttpTransfer> transfer);
  ~HttpFile();  // ends the transfer where it stands
  HttpFile(const HttpFile&) = delete;
  HttpFile& operator=(const HttpFile&) = delete;

  // The final reply's HTTP status (redirects followed).
  int StatusCode() const;
  // The body's length as the reply announced it; -1 when it did not.
  std::int64_t AnnouncedLength() const;
  // Reads up to size bytes of the body, waiting for them: the count read; 0 at the end of a complete body; -1
  // once the bytes that came are read, when the reply broke off (or stalled, or ran out of the session's whole
  // time) before its end. A short read is not the end.
  std::int64_t Read(void* buffer, std::size_t size);
  // Why the reply ended before its end (one of the kInet codes; 0 while it has not).
  std::int32_t Error() const;

 private:
  std::shared_ptr<HttpTransfer> transfer_;
};

// A GET blocks the page while it waits: a server that does not answer is given up on sooner.
inline constexpr Timeouts kHttpGetTimeouts{15000, 30000};

// In place of an Internet session: one connection cache for its GETs, the process's cookies, the time-outs. The
// whole time of timeouts counts from the session's making over all its GETs: once it has passed, a GET under
// way ends as timed out and a new one fails at once so.
class HttpSession {
 public:
  explicit HttpSession(const Timeouts& timeouts = kHttpGetTimeouts);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // GETs url (CP932, escaped as Browser::Navigate2 escapes it), following redirects, and returns once the reply's
  // status is known (its body comes with HttpFile::Read). Null when no reply status arrived (refused, name not
  // found, timed out, dropped); then *error, when given, holds one of the kInet codes.
  std::unique_ptr<HttpFile> OpenUrl(const std::string& url, std::int32_t* error = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::web
