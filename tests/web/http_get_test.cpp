/*
 * Exercises HttpSession::OpenUrl and HttpFile::Read against a local test server: bodies read back
 * in the caller's block size, the status of the final reply after redirects, the error codes when
 * no reply comes, stalls and trickles part way through a body, escaping of raw path bytes, reuse
 * of one session, a large body sent without a length, and a time bound shared by all of a
 * session's GETs. Each test registers files or scripted steps on the server, then opens them and
 * compares what Read hands back.
 */
#include "platform/web/http_get.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "image_server.h"
#include "platform/clock.h"
#include "test_support.h"
#include "web_test_support.h"

namespace {

using platform::web::HttpFile;
using platform::web::HttpSession;
using web_test::ClosedPort;

class HttpGetTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.ok()); }
  testing_support::ImageServer server;
  // Most tests use this session; the trickle tests build their own with other values.
  HttpSession session{{2000, 1000}};
};

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  // The bytes vary with position and start with a zero, so a body cut short, shifted or stopped at
  // '\0' fails the comparison.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

// The caller's loop: blocks of 1024 bytes until a read gives nothing; the reads' sizes in order.
std::vector<std::int64_t> ReadAll(HttpFile& file, std::string& body) {
  std::vector<std::int64_t> reads;
  char block[1024];
  while (true) {
    std::int64_t n = file.Read(block, sizeof block);
    reads.push_back(n);
    // Zero ends a complete body and a negative value a failed one; either is still recorded as the
    // last read.
    if (n <= 0) break;
    body.append(block, static_cast<std::size_t>(n));
  }
  return reads;
}

TEST_F(HttpGetTest, BodyIsReadInTheCallersBlocksToItsEnd) {
  const struct {
    const char* name;
    std::size_t size;
    std::vector<std::int64_t> reads;
  } cases[] = {
      {"Empty", 0, {0}},
      {"OneByte", 1, {1, 0}},
      {"ShortOfABlock", 1023, {1023, 0}},
      {"OneBlock", 1024, {1024, 0}},
      {"TwoBlocks", 2048, {1024, 1024, 0}},
      {"BlocksAndARest", 3000, {1024, 1024, 952, 0}},
  };
  for (const auto& c : cases) {
    const std::string path = std::string("/files/") + c.name;
    const std::string bytes = Pattern(c.size);
    ASSERT_TRUE(server.AddFile(path, bytes));
    // Starts nonzero so the check below proves OpenUrl wrote 0.
    std::int32_t error = 1;
    auto file = session.OpenUrl(server.Url(path), &error);
    ASSERT_NE(file, nullptr) << c.name;
    EXPECT_EQ(error, 0) << c.name;
    EXPECT_EQ(file->StatusCode(), 200) << c.name;
    std::string body;
    EXPECT_EQ(ReadAll(*file, body), c.reads) << c.name;
    EXPECT_EQ(body, bytes) << c.name;
  }
}

TEST_F(HttpGetTest, StatusOfTheFinalReply) {
  ASSERT_TRUE(server.AddFile("/files/missing", "<html>gone</html>", "text/html", {}, 404));
  ASSERT_TRUE(server.AddFile("/files/moved", "", "text/html", {}, 302));  // no Location: nothing to follow
  ASSERT_TRUE(server.AddFile("/files/odd", "odd", "text/plain", {}, 399));
  ASSERT_TRUE(server.AddFile("/files/target", "target"));
  // The redirect is followed, so the status and body checked for it are the target's.
  ASSERT_TRUE(server.Step("/files/redirected", R"("kind": "redirect", "status": 302, "location": "/files/target")"));
  const struct {
    const char* path;
    int status;
    std::string body;
  } cases[] = {
      {"/files/missing", 404, "<html>gone</html>"},
      {"/files/moved", 302, ""},
      {"/files/odd", 399, "odd"},
      {"/files/redirected", 200, "target"},
  };
  for (const auto& c : cases) {
    auto file = session.OpenUrl(server.Url(c.path));
    ASSERT_NE(file, nullptr) << c.path;
    EXPECT_EQ(file->StatusCode(), c.status) << c.path;
    std::string body;
    ReadAll(*file, body);
    EXPECT_EQ(body, c.body) << c.path;
  }
}

TEST_F(HttpGetTest, NoReplyGivesNoFile) {
  ASSERT_TRUE(server.Step("/files/hang", R"("kind": "hang", "seconds": 5)"));
  ASSERT_TRUE(server.Step("/files/drop", R"("kind": "drop")"));
  const struct {
    const char* name;
    std::string url;
    std::int32_t error;
  } cases[] = {
      {"Refused", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/files/a", platform::web::kInetCannotConnect},
      {"ServerStopsAnswering", server.Url("/files/hang"), platform::web::kInetConnectionTimeout},
      {"Dropped", server.Url("/files/drop"), platform::web::kInetDownloadFailure},
  };
  for (const auto& c : cases) {
    std::int32_t error = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session.OpenUrl(c.url, &error), nullptr) << c.name;
    EXPECT_EQ(error, c.error) << c.name << std::hex << " " << error;
    // The hanging step lasts 5 seconds, so finishing under 4 shows the client gave up on its own
    // rather than waiting the server out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << c.name;
  }
}

TEST_F(HttpGetTest, ReplyThatStallsHalfWayFailsAfterWhatCame) {
  const std::string bytes = Pattern(3000);
  ASSERT_TRUE(server.Step("/files/stall", R"("kind": "stall", "stall_after": 1500, "seconds": 5, "data_b64": ")" +
                                              testing_support::Base64(bytes) + "\""));
  std::int32_t error = 0;
  auto file = session.OpenUrl(server.Url("/files/stall"), &error);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(error, 0) << "the reply came; its body is what stalls";
  EXPECT_EQ(file->StatusCode(), 200);
  std::string body;
  // 1500 bytes came before the stall: 1024, then 1500 - 1024 = 476, then -1 when the wait runs
  // out.
  EXPECT_EQ(ReadAll(*file, body), (std::vector<std::int64_t>{1024, 476, -1}));
  EXPECT_EQ(body, bytes.substr(0, 1500));
  // The negative read alone doesn't say why it failed; Error gives the cause.
  EXPECT_EQ(file->Error(), platform::web::kInetConnectionTimeout);
}

// Slower than a byte a second, but never silent for the stall limit: the transfer goes on to its end.
TEST_F(HttpGetTest, AReplyThatKeepsMovingIsNeverCut) {
  ASSERT_TRUE(server.Step("/files/trickle", R"("kind": "trickle", "every": 1.5, "data_b64": ")" +
                                                testing_support::Base64("slow") + "\""));
  // Built with 3000 instead of the fixture's 1000 as its second value, so the 1.5 s gaps between
  // pieces must not end the transfer.
  HttpSession patient{{2000, 3000}};
  std::int32_t error = 1;
  auto file = patient.OpenUrl(server.Url("/files/trickle"), &error);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(error, 0) << std::hex << error;
  std::string body;
  ReadAll(*file, body);
  EXPECT_EQ(body, "slow");
}

TEST_F(HttpGetTest, UrlBytesOutsideUrlsAreEscaped) {
  // The server's file names are appended to its address as they are: a space and CP932 bytes.
  const std::string name = "/files/画 像.jpg";
  ASSERT_TRUE(server.AddFile(name, "photo"));
  auto file = session.OpenUrl(server.Url(name));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->StatusCode(), 200);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The path the server logged must equal the raw name, so the space and high bytes reach it
  // intact after escaping.
  EXPECT_EQ(requests[0].path, name) << testing_support::Show(requests[0].path);
}

TEST_F(HttpGetTest, OneSessionServesSeveralFiles) {
  // Nine files of 1000 to 9000 bytes, all fetched in turn through the same session.
  for (int i = 1; i <= 9; ++i) ASSERT_TRUE(server.AddFile("/files/" + std::to_string(i), Pattern(i * 1000)));
  for (int i = 1; i <= 9; ++i) {
    auto file = session.OpenUrl(server.Url("/files/" + std::to_string(i)));
    ASSERT_NE(file, nullptr);
    std::string body;
    ReadAll(*file, body);
    EXPECT_EQ(body, Pattern(i * 1000));
  }
}

// A body far larger than what the reader holds at a time comes whole, through the reader's small reads.
TEST_F(HttpGetTest, ALargeBodyIsReadAsItArrives) {
  // 48 << 20 is 50331648, the size the step below generates.
  constexpr std::int64_t kSize = 48 << 20;
  ASSERT_TRUE(server.Step("/files/large", R"("kind": "generate", "size": 50331648, "head": "HEAD", "fill": "0123456789",
                                           "content_type": "application/octet-stream", "length": false)"));
  auto file = session.OpenUrl(server.Url("/files/large"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->StatusCode(), 200);
  // The step sends no length, so the body can only end when the connection does.
  EXPECT_EQ(file->AnnouncedLength(), -1);
  std::int64_t total = 0;
  std::string head;
  char block[4096];
  for (std::int64_t n; (n = file->Read(block, sizeof block)) > 0;) {
    // Copies at most 14 bytes from a read while fewer than 14 are held, enough for the 4-byte head
    // and ten fill digits; everything else is only counted.
    if (head.size() < 14) head.append(block, static_cast<std::size_t>(std::min<std::int64_t>(n, 14)));
    total += n;
  }
  EXPECT_EQ(total, kSize);
  EXPECT_EQ(head.substr(0, 14), "HEAD0123456789");
  EXPECT_EQ(file->Error(), 0);
}

// The session's whole time counts over all its GETs: a reply that trickles without ever stalling is cut when it
// runs out, and a GET after that fails at once, as timed out.
TEST_F(HttpGetTest, TheSessionsWholeTimeEndsAReplyThatTrickles) {
  ASSERT_TRUE(server.Step("/files/slow", R"("kind": "trickle", "every": 0.1, "data_b64": ")" +
                                             testing_support::Base64(std::string(200, 'x')) + "\""));
  ASSERT_TRUE(server.AddFile("/files/after", "after"));
  // The third value bounds the session's whole time; the 1400 to 4000 ms window checked below
  // brackets the 1500 given here with slack for timer grain.
  HttpSession bounded{{2000, 1000, 1500}};
  const std::uint64_t start = platform::TickMilliseconds();
  auto file = bounded.OpenUrl(server.Url("/files/slow"));
  ASSERT_NE(file, nullptr);
  std::string body;
  const std::vector<std::int64_t> reads = ReadAll(*file, body);
  const std::uint64_t took = platform::TickMilliseconds() - start;
  EXPECT_EQ(reads.back(), -1);
  EXPECT_EQ(file->Error(), platform::web::kInetConnectionTimeout);
  EXPECT_GE(took, 1400u);
  EXPECT_LT(took, 4000u);
  // Fewer than 200 bytes shows the reply was cut off, not finished.
  EXPECT_LT(body.size(), 200u);
  file.reset();
  std::int32_t error = 0;
  EXPECT_EQ(bounded.OpenUrl(server.Url("/files/after"), &error), nullptr);
  // The session's time is already spent, so this GET fails at once with the same timeout code.
  EXPECT_EQ(error, platform::web::kInetConnectionTimeout);
}

}  // namespace
