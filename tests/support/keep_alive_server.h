// A small HTTP/1.1 server on 127.0.0.1 that keeps each connection open between requests, as servers in the field
// do, and answers the requests in turn from a script: a reply page "SENDOK" with the CGI_ID "C<n>" (n counting
// the requests from 1), or a reset of the connection once the request has been read whole. What a client sends
// again on its own after a reused connection dies is seen only against such a server: the image-server stand-in
// closes every connection after its answer.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing_support {

class KeepAliveServer {
 public:
  enum class Action { SendOk, Reset };

  // After the script, every request is answered SENDOK.
  explicit KeepAliveServer(std::vector<Action> script);
  ~KeepAliveServer();
  KeepAliveServer(const KeepAliveServer&) = delete;
  KeepAliveServer& operator=(const KeepAliveServer&) = delete;

  bool ok() const { return port_ > 0; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string Url(std::string_view path = "/") const;
  // The requests read whole so far (head and body as received), in order of arrival.
  std::vector<std::string> Requests() const;
  // The connections accepted so far.
  int Connections() const { return connections_; }

 private:
  void Serve();
  // Answers the requests of one connection until the client closes it or the script resets it.
  void Talk(int fd);
  // One whole request from fd into out; false when the connection ends first or the server stops.
  bool ReadRequest(int fd, std::string& pending, std::string& out);

  std::vector<Action> script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace testing_support
