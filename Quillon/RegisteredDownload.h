// The download of one registered file by plain HTTP GET into a local file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/web/http_get.h"

namespace quillon {

enum class DownloadResult {
  Stored,  // the reply's body is the local file, byte for byte
  Failed,  // no reply, a status of 400 or higher, a body broken off or longer than the limit: the local file is
           // left empty
  TimedOut,  // as Failed, because the server kept silent for the session's time limit or its whole time ran out
};

// The largest file the control downloads: what the host lets it register (MaxByte, in kilobytes), else, with no
// limit set, the largest size the control counts (32-bit).
std::int64_t DownloadLimitOf(int maxByteKb);

// GETs url and writes its body over localPath (created, or truncated when it exists) as it arrives; the body is
// read until its end, however the bytes arrive, unless it grows past maxBytes. Any reply status below 400 counts
// as the file.
DownloadResult DownloadRegisteredFile(platform::web::HttpSession& session, const std::string& url,
                                      const std::string& localPath, std::int64_t maxBytes);

}  // namespace quillon
