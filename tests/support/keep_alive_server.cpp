#include "keep_alive_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/text.h"

namespace testing_support {

namespace {

constexpr int kPollMs = 50;  // how soon the server sees that it is to stop

// Waits until fd can be read; false when the server stops first.
bool WaitReadable(int fd, const std::atomic<bool>& stopping) {
  while (!stopping) {
    pollfd p{fd, POLLIN, 0};
    int n = poll(&p, 1, kPollMs);
    if (n > 0) return true;
    if (n < 0) return false;
  }
  return false;
}

// MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE in the test process.
// The loop resends whatever a partial send left.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The value of the Content-Length header in a request head; 0 when it has none.
std::size_t ContentLength(std::string_view head) {
  constexpr std::string_view kName = "\r\ncontent-length:";
  for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
    if (platform::EqualsNoCaseAscii(head.substr(at, kName.size()), kName)) {
      return static_cast<std::size_t>(std::strtoull(std::string(head.substr(at + kName.size(), 24)).c_str(), nullptr, 10));
    }
  }
  return 0;
}

}  // namespace

KeepAliveServer::KeepAliveServer(std::vector<Action> script) : script_(std::move(script)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // On any failure port_ stays 0, so ok() is false and no thread starts.
  if (listener_ < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // The port left at 0 by the zero-initialisation lets the system choose a free one, which
  // getsockname reads back.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 8) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    return;
  }
  port_ = ntohs(a.sin_port);
  // The thread starts only after port_ is set.
  thread_ = std::thread([this] { Serve(); });
}

KeepAliveServer::~KeepAliveServer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
}

std::string KeepAliveServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> KeepAliveServer::Requests() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return requests_;
}

void KeepAliveServer::Serve() {
  // A thread for each connection: a client keeps an idle one open while it opens the next.
  std::vector<std::thread> talks;
  while (WaitReadable(listener_, stopping_)) {
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Counted before the connection's thread starts, so Connections() already includes it.
    ++connections_;
    talks.emplace_back([this, fd] { Talk(fd); });
  }
  for (std::thread& t : talks) t.join();
}

void KeepAliveServer::Talk(int fd) {
  std::string pending, request;
  while (ReadRequest(fd, pending, request)) {
    std::size_t n;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      requests_.push_back(request);
      // n is the request's 1-based number across all connections, so script entry n-1 applies
      // whichever connection the request came on. Requests beyond the script are answered SENDOK.
      n = requests_.size();
    }
    if (n <= script_.size() && script_[n - 1] == Action::Reset) {
      // Lingering for no time makes the close a reset.
      linger l{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      break;
    }
    const std::string page =
        "<html><body>SENDOK<input type=\"hidden\" name=\"CGI_ID\" value=\"C" + std::to_string(n) + "\"></body></html>";
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=us-ascii\r\nContent-Length: " +
                              std::to_string(page.size()) + "\r\nConnection: keep-alive\r\n\r\n" + page;
    if (!WriteAll(fd, reply)) break;
  }
  close(fd);
}

// pending carries the bytes read past one request into the next call. whole is the length of the
// head, including its blank line, plus the body; for example, "\r\n\r\n" at 100 with
// Content-Length 5 gives 100 + 4 + 5 = 109.
bool KeepAliveServer::ReadRequest(int fd, std::string& pending, std::string& out) {
  std::size_t headEnd = std::string::npos, whole = std::string::npos;
  for (;;) {
    if (headEnd == std::string::npos && (headEnd = pending.find("\r\n\r\n")) != std::string::npos) {
      whole = headEnd + 4 + ContentLength(std::string_view(pending).substr(0, headEnd + 2));
    }
    if (whole != std::string::npos && pending.size() >= whole) {
      out = pending.substr(0, whole);
      pending.erase(0, whole);
      return true;
    }
    if (!WaitReadable(fd, stopping_)) return false;
    char buf[65536];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    pending.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace testing_support
