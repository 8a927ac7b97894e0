#include "platform/web/http_get.h"

#include <algorithm>
#include <cstring>

#include "curl_common.h"

namespace platform::web {

// One GET on the session's handle, driven by the session's multi handle from the reader's calls: the body waits
// in a small buffer, and the transfer is paused while that buffer is full.
struct HttpTransfer {
  // What the buffer holds before the transfer pauses (libcurl hands over at most 16 KiB at a time).
  static constexpr std::size_t kHoldBack = 256 << 10;

  HttpTransfer(CURLM* m, CURL* e, int stallMs, const Deadline& w) : multi(m), easy(e), stall(stallMs), whole(w) {}

  CURLM* multi;
  CURL* easy;
  StallGuard stall;
  const Deadline& whole;  // the session's
  std::string buffer;
  std::size_t taken = 0;  // of buffer, read already
  bool added = false, paused = false, bodyStarted = false, done = false;
  CURLcode result = CURLE_OK;
  int status = 0;

  std::size_t Buffered() const { return buffer.size() - taken; }

  // One round of the transfer: what the sockets have, then a wait of up to waitMs for more.
  void Pump(int waitMs) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) End(msg->data.result);
    }
    if (done) return;
    // libcurl calls no callback of a transfer on which nothing moves.
    if (stall.Expired() || whole.Passed()) return End(CURLE_OPERATION_TIMEDOUT);
    // Bytes to read: no waiting (a paused transfer has no socket to wait on).
    if (Buffered() > 0) return;
    curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
  }

  void Resume() {
    if (!paused) return;
    paused = false;
    curl_easy_pause(easy, CURLPAUSE_CONT);  // may hand over the held bytes at once
  }

  void End(CURLcode code) {
    if (!done) result = code;
    done = true;
    if (added) curl_multi_remove_handle(multi, easy);
    added = false;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<HttpTransfer*>(user);
    if (t->Buffered() >= kHoldBack) {
      t->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    // What was read goes once it is half the buffer, so the bytes are moved a bounded number of times.
    if (t->taken > 0 && t->taken >= t->buffer.size() / 2) {
      t->buffer.erase(0, t->taken);
      t->taken = 0;
    }
    t->buffer.append(data, size * count);
    t->bodyStarted = true;
    return size * count;
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    // A new reply (after an interim one or a redirect) starts the body afresh.
    auto* t = static_cast<HttpTransfer*>(user);
    if (size * count >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
      t->buffer.clear();
      t->taken = 0;
    }
    return size * count;
  }

  static int OnProgress(void* user, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow) {
    auto* t = static_cast<HttpTransfer*>(user);
    t->stall.Update(dlNow + ulNow);
    return t->stall.Expired() || t->whole.Passed() ? 1 : 0;
  }
};

HttpFile::HttpFile(std::shared_ptr<HttpTransfer> transfer) : transfer_(std::move(transfer)) {}

HttpFile::~HttpFile() { transfer_->End(CURLE_ABORTED_BY_CALLBACK); }

int HttpFile::StatusCode() const { return transfer_->status; }

std::int64_t HttpFile::AnnouncedLength() const {
  curl_off_t length = -1;
  if (curl_easy_getinfo(transfer_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return -1;
  return length;
}

std::int64_t HttpFile::Read(void* buffer, std::size_t size) {
  HttpTransfer& t = *transfer_;
  if (size == 0) return 0;
  for (;;) {
    if (t.Buffered() > 0) {
      const std::size_t n = std::min(size, t.Buffered());
      std::memcpy(buffer, t.buffer.data() + t.taken, n);
      t.taken += n;
      if (t.taken == t.buffer.size()) {
        t.buffer.clear();
        t.taken = 0;
      }
      if (t.Buffered() < HttpTransfer::kHoldBack) t.Resume();
      return static_cast<std::int64_t>(n);
    }
    if (t.done) return t.result == CURLE_OK ? 0 : -1;
    t.Resume();
    t.Pump(100);
  }
}

std::int32_t HttpFile::Error() const {
  return transfer_->done && transfer_->result != CURLE_OK ? StatusOfCurlError(transfer_->result) : 0;
}

struct HttpSession::Impl {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;  // holds the connection cache between GETs
  int stallMs = 0;
  Deadline whole{0};
  std::weak_ptr<HttpTransfer> current;
  ~Impl() {
    if (auto t = current.lock()) t->End(CURLE_ABORTED_BY_CALLBACK);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
};

HttpSession::HttpSession(const Timeouts& timeouts) : impl_(std::make_unique<Impl>()) {
  const Timeouts effective = EffectiveTimeouts(timeouts);
  impl_->easy = NewEasyHandle(effective);
  impl_->multi = curl_multi_init();
  impl_->stallMs = effective.stallMs;
  impl_->whole = Deadline(effective.wholeMs);
}

HttpSession::~HttpSession() = default;

std::unique_ptr<HttpFile> HttpSession::OpenUrl(const std::string& url, std::int32_t* error) {
  if (error) *error = 0;
  // A file of this session still open gives up its transfer: the handle is the next one's.
  if (auto earlier = impl_->current.lock()) earlier->End(CURLE_ABORTED_BY_CALLBACK);
  CURL* easy = impl_->easy;
  if (!easy || !impl_->multi) {
    if (error) *error = kInetDownloadFailure;
    return nullptr;
  }
  if (impl_->whole.Passed()) {
    if (error) *error = kInetConnectionTimeout;
    return nullptr;
  }
  auto t = std::make_shared<HttpTransfer>(impl_->multi, easy, impl_->stallMs, impl_->whole);
  curl_easy_setopt(easy, CURLOPT_URL, EscapeUrl(url).c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, t.get());
  if (curl_multi_add_handle(impl_->multi, easy) != CURLM_OK) {
    if (error) *error = kInetDownloadFailure;
    return nullptr;
  }
  t->added = true;
  impl_->current = t;
  // The status is known once the final reply's body begins, or the transfer has ended.
  while (!t->done && !t->bodyStarted) t->Pump(100);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (status == 0) {
    t->End(CURLE_ABORTED_BY_CALLBACK);
    if (error) *error = t->result == CURLE_OK ? kInetDownloadFailure : StatusOfCurlError(t->result);
    return nullptr;
  }
  t->status = static_cast<int>(status);
  if (t->done && t->result != CURLE_OK && error) *error = StatusOfCurlError(t->result);
  return std::make_unique<HttpFile>(std::move(t));
}

}  // namespace platform::web
