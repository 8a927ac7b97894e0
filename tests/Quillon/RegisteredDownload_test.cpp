/*
 * Runs DownloadRegisteredFile against a local test image server. It checks the DownloadResult and
 * what the local file holds across body sizes, status codes, stalls, dropped connections and size
 * limits. Every case fills the local file first, so leftover bytes would show. Whenever the result
 * is not Stored, the file must exist and be empty. DownloadLimitOf is checked on its own for
 * turning a kilobyte setting into the byte limit.
 */
#include "RegisteredDownload.h"

#include <gtest/gtest.h>

#include <string>

#include "image_server.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

using quillon::DownloadResult;
using testing_support::ReadRaw;
using testing_support::WriteRaw;

// The i / 509 term shifts the i * 13 sequence, which would otherwise repeat every 256 bytes. A
// block written at the wrong offset therefore does not match.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 13 + i / 509);
  return s;
}

class RegisteredDownloadTest : public testing::Test {
 protected:
  // Every test needs the image server running; if it is not, the test stops here.
  void SetUp() override { ASSERT_TRUE(server.ok()); }
  testing_support::ImageServer server;
  testing_support::TempFolder folder;
  platform::web::HttpSession session{{2000, 1000}};
};

// Sizes sit around 1024-byte block edges. Status 200 through 399 stores the body, and 400 and up
// fails.
TEST_F(RegisteredDownloadTest, TheLocalFileHoldsTheBodyOrNothing) {
  struct Case {
    const char* name;
    int status;
    std::size_t size;
    DownloadResult result;
  } cases[] = {
      {"empty body", 200, 0, DownloadResult::Stored},
      {"one byte", 200, 1, DownloadResult::Stored},
      {"short of a block", 200, 1023, DownloadResult::Stored},
      {"one block", 200, 1024, DownloadResult::Stored},
      {"a block and one", 200, 1025, DownloadResult::Stored},
      {"three blocks", 200, 3 * 1024, DownloadResult::Stored},
      {"a megabyte", 200, 1 << 20, DownloadResult::Stored},
      {"a final 302 is the file", 302, 50, DownloadResult::Stored},
      {"399 is the file", 399, 50, DownloadResult::Stored},
      {"400 fails", 400, 50, DownloadResult::Failed},
      {"404 fails", 404, 50, DownloadResult::Failed},
      {"500 fails", 500, 50, DownloadResult::Failed},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case has its own server path and local file, so no case sees another's result.
    const std::string path = "/img/f" + std::to_string(++n);
    const std::string bytes = Pattern(c.size);
    ASSERT_TRUE(server.AddFile(path, bytes, "image/jpeg", {}, c.status));
    const std::string local = folder / ("f" + std::to_string(n) + ".jpg");
    // A longer file left from before must not keep its tail.
    WriteRaw(local, std::string(c.size + 100, 'x'));
    EXPECT_EQ(quillon::DownloadRegisteredFile(session, server.Url(path), local, 1 << 30), c.result) << c.name;
    // Stored means the file is exactly the body. Failed means it is empty, even though it held
    // size + 100 bytes before.
    EXPECT_EQ(ReadRaw(local), c.result == DownloadResult::Stored ? bytes : std::string()) << c.name;
  }
}

// The stall step sends 1500 of the 3000 bytes and then goes silent for 5 seconds, while hang never
// answers. The other two rows close the connection or use a port with no listener.
TEST_F(RegisteredDownloadTest, NoAnswerLeavesAnEmptyFile) {
  const std::string bytes = Pattern(3000);
  ASSERT_TRUE(server.Step("/img/stall", R"("kind": "stall", "stall_after": 1500, "seconds": 5, "data_b64": ")" +
                                            testing_support::Base64(bytes) + "\""));
  ASSERT_TRUE(server.Step("/img/drop", R"("kind": "drop")"));
  ASSERT_TRUE(server.Step("/img/hang", R"("kind": "hang", "seconds": 5)"));
  ASSERT_TRUE(server.AddFile("/img/chunk", bytes));
  struct Case {
    const char* name;
    std::string url;
    DownloadResult result;
  } cases[] = {
      // Silence for the session's stall limit is told apart: the start-up waits no more after it.
      {"a body that stops half way", server.Url("/img/stall"), DownloadResult::TimedOut},
      {"a server that never answers", server.Url("/img/hang"), DownloadResult::TimedOut},
      {"a dropped connection", server.Url("/img/drop"), DownloadResult::Failed},
      {"a server that is down", "http://127.0.0.1:1/img/a", DownloadResult::Failed},
  };
  for (const Case& c : cases) {
    const std::string local = folder / "photo.jpg";
    WriteRaw(local, "left over");
    EXPECT_EQ(quillon::DownloadRegisteredFile(session, c.url, local, 1 << 30), c.result) << c.name;
    // The file is still there after every failure, truncated to nothing rather than deleted.
    EXPECT_TRUE(platform::IsFile(local)) << c.name;
    EXPECT_EQ(ReadRaw(local), "") << c.name;
  }
}

// The limit holds whether the reply announces its length (refused before a byte is read) or not (cut where it
// passes the limit); a file of exactly the limit is stored.
TEST_F(RegisteredDownloadTest, AFileLongerThanTheLimitIsRefusedAndLeftEmpty) {
  // The limit is 64 KiB, so the rows check exactly 65536 bytes and one byte more.
  constexpr std::int64_t kLimit = 64 << 10;
  struct Case {
    const char* name;
    std::int64_t size;
    bool announced;
    DownloadResult result;
  } cases[] = {
      {"at the limit, announced", kLimit, true, DownloadResult::Stored},
      {"at the limit, not announced", kLimit, false, DownloadResult::Stored},
      {"one byte past, announced", kLimit + 1, true, DownloadResult::Failed},
      {"one byte past, not announced", kLimit + 1, false, DownloadResult::Failed},
      {"far past, not announced", 64 << 20, false, DownloadResult::Failed},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = "/img/big" + std::to_string(++n);
    // The generate step serves size bytes and either sends the length up front or leaves it out.
    ASSERT_TRUE(server.Step(path, R"("kind": "generate", "content_type": "image/jpeg", "size": )" +
                                      std::to_string(c.size) + R"(, "length": )" + (c.announced ? "true" : "false")));
    const std::string local = folder / ("big" + std::to_string(n) + ".jpg");
    EXPECT_EQ(quillon::DownloadRegisteredFile(session, server.Url(path), local, kLimit), c.result) << c.name;
    // A refused file is left at size 0, not cut off at the limit.
    EXPECT_EQ(platform::FileSize(local), c.result == DownloadResult::Stored ? c.size : 0) << c.name;
  }
}

// A positive setting is kilobytes times 1024, worked in 64 bits, so 0x7FFFFFFF does not overflow.
// Zero or a negative setting gives 0x7FFFFFFF bytes.
TEST(DownloadLimit, FollowsMaxByteElseTheControlsLargestSize) {
  EXPECT_EQ(quillon::DownloadLimitOf(20480), 20480 * 1024);
  EXPECT_EQ(quillon::DownloadLimitOf(0x7FFFFFFF), std::int64_t{0x7FFFFFFF} * 1024);
  EXPECT_EQ(quillon::DownloadLimitOf(0), 0x7FFFFFFF);
  EXPECT_EQ(quillon::DownloadLimitOf(-5), 0x7FFFFFFF);
}

}  // namespace
