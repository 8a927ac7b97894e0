/*
 * Drives the platform web browser against local test servers and checks what it reports through a
 * recorder: progress, completion, errors, download offers and refusals. The fixture builds a
 * browser with given timeouts and wires the recorder as both its event sink and its download
 * handler. Tests post multipart or form bodies, then spin the message loop until enough events of
 * a kind have arrived. The cases cover how requests are sent, failure codes and error pages,
 * redirects, cookies shared with HttpSession, attachment names, reply encodings, navigating or
 * destroying from inside a handler, and size limits.
 */
#include "platform/web/browser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "image_server.h"
#include "keep_alive_server.h"
#include "platform/folder_search.h"
#include "platform/web/http_get.h"
#include "test_support.h"
#include "web_test_support.h"

namespace {

using platform::web::PostData;
using testing_support::Show;
using web_test::ClosedPort;
using web_test::Event;
using web_test::RunLoopFor;
using web_test::RunLoopUntil;

// Copies the characters of s into a PostData byte container.
PostData Bytes(std::string_view s) { return PostData(s.begin(), s.end()); }

// The boundary is each delimiter line of kBody without its two leading dashes, as multipart
// framing requires.
const std::string kMultipartHeaders = "Content-Type: multipart/form-data; boundary=--------quArtzfeLdoN\r\n";

// A body as the photo control frames it: one text part and the closing line.
const std::string kBody =
    "----------quArtzfeLdoN\r\n"
    "Content-Disposition: form-data; name=\"GRP_CD\"\r\n"
    "\r\n"
    "G01\r\n"
    "----------quArtzfeLdoN--\r\n";

class BrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    // A server that failed to start stops the test here.
    ASSERT_TRUE(server.ok());
    UseTimeouts({2000, 1000});
  }
  // Replaces the browser with a new one, so earlier settings such as a download limit are dropped.
  void UseTimeouts(const platform::web::Timeouts& timeouts) {
    browser = platform::web::CreateBrowser(timeouts);
    browser->SetEvents(&rec);
    browser->SetDownloadHandler(&rec);
  }

  void Post(const std::string& path, std::string_view body = kBody, const std::string& headers = kMultipartHeaders) {
    browser->Navigate2(server.Url(path), 0, "", Bytes(body), headers);
  }
  // True once the recorder holds at least count events of that kind; false if RunLoopUntil gives
  // up first.
  bool WaitFor(Event::Kind kind, int count = 1) {
    return RunLoopUntil([&] { return rec.Count(kind) >= count; });
  }
  std::string Inner() const { return browser->GetDocument()->BodyInnerHtml(); }

  testing_support::ImageServer server;
  web_test::Recorder rec;
  std::unique_ptr<platform::web::Browser> browser;
};

TEST_F(BrowserTest, ReplyPageComesLaterAfterProgress) {
  ASSERT_TRUE(server.SendOk("/upload", "C1"));
  Post("/upload");
  // Events arrive only from the loop.
  EXPECT_TRUE(rec.events.empty());  // nothing is told from inside Navigate2
  ASSERT_TRUE(WaitFor(Event::Complete));
  // The extra 100 ms checks that nothing follows the completion.
  RunLoopFor(100);
  EXPECT_EQ(rec.Order(), "P C");
  ASSERT_GE(rec.events.size(), 2u);
  // The event before the completion is the final progress, at the maximum.
  const Event& last = rec.events[rec.events.size() - 2];
  EXPECT_EQ(last.value, platform::web::kProgressMax);
  EXPECT_EQ(last.max, platform::web::kProgressMax);
  EXPECT_EQ(rec.events.back().url, server.Url("/upload"));
  EXPECT_EQ(Inner().substr(0, 6), "SENDOK");
  ASSERT_NE(browser->GetDocument()->Item("CGI_ID"), nullptr);
  EXPECT_EQ(browser->GetDocument()->Item("CGI_ID")->value, "C1");
}

// The request carries the body unchanged, a Content-Length that matches it and no Expect header,
// and it parses as multipart with GRP_CD holding G01.
TEST_F(BrowserTest, PostSendsTheBodyAndHeadersAsGiven) {
  Post("/upload");
  ASSERT_TRUE(WaitFor(Event::Complete));
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, kBody);
  EXPECT_EQ(r.Header("Content-Type"), "multipart/form-data; boundary=--------quArtzfeLdoN");
  EXPECT_EQ(r.Header("Content-Length"), std::to_string(kBody.size()));
  EXPECT_EQ(r.Header("Expect"), "");
  EXPECT_EQ(r.multipartError, "");
  ASSERT_NE(r.Part("GRP_CD"), nullptr);
  EXPECT_EQ(r.Part("GRP_CD")->data, "G01");
}

// nullopt makes a GET, while an empty PostData still makes a POST with a zero-length body. The
// second wait needs two completions because the recorder keeps counting.
TEST_F(BrowserTest, WithoutPostDataItIsAGetAndEmptyPostDataAPost) {
  ASSERT_TRUE(server.SendOk("/page", "G"));
  browser->Navigate2(server.Url("/page"), 0, "", std::nullopt, "");
  ASSERT_TRUE(WaitFor(Event::Complete));
  browser->Navigate2(server.Url("/upload"), 0, "", PostData{}, "Content-Type: text/html;\r\n");
  ASSERT_TRUE(WaitFor(Event::Complete, 2));
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].bodySize, 0);
  EXPECT_EQ(requests[1].Header("Content-Type"), "text/html;");
}

// The server splits the form-style body into five name=value pairs, and the multibyte file name
// arrives as sent.
TEST_F(BrowserTest, DownloadRequestBodyArrivesAsPairs) {
  const std::string body = "CGI_ID=C9&SES_ID=S1&MAP_ID=M1&BTN2=1&I01=見積.vek";
  Post("/download", body, "Content-Type: text/html;\r\n");
  ASSERT_TRUE(WaitFor(Event::Complete));
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, body);
  ASSERT_EQ(requests[0].pairs.size(), 5u);
  EXPECT_EQ(requests[0].pairs[4].second, "見積.vek");
}

// step holds the members of the server's scripted reply, and status is the value the Error event
// must carry: an HTTP status or a kInet code.
struct FailureCase {
  const char* name;
  const char* step;  // members of the server's step; null: no server at all
  std::int32_t status;
};

// Makes gtest print a case by its name rather than its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class BrowserFailure : public BrowserTest, public testing::WithParamInterface<FailureCase> {};

// Each failure gives progress, one error and a completion for the error page, all carrying the URL
// asked for. The refused case uses the port that ClosedPort gives, with no server step.
TEST_P(BrowserFailure, NavigateErrorThenTheErrorPage) {
  const FailureCase& c = GetParam();
  std::string url;
  if (c.step) {
    ASSERT_TRUE(server.Step("/upload", c.step));
    url = server.Url("/upload");
  } else {
    url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/upload";
  }
  browser->Navigate2(url, 0, "", Bytes(kBody), kMultipartHeaders);
  ASSERT_TRUE(WaitFor(Event::Complete));
  RunLoopFor(100);
  EXPECT_EQ(rec.Order(), "P E C");
  ASSERT_EQ(rec.Count(Event::Error), 1);
  for (const Event& e : rec.events) {
    if (e.kind == Event::Error) {
      EXPECT_EQ(e.value, c.status) << std::hex << e.value;
      EXPECT_EQ(e.url, url);
    }
  }
  EXPECT_EQ(rec.events.back().url, url);
  // The error page carries none of the server's page.
  EXPECT_EQ(Inner().find("not found"), std::string::npos);
  EXPECT_EQ(Inner().find("SEND"), std::string::npos);
  EXPECT_EQ(browser->GetDocument()->Item("CGI_ID"), nullptr);
}

// The lambda names each instance by its case name. The hang and stall steps last 5 seconds and are
// expected to end as a connection timeout.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserFailure,
    testing::Values(
        FailureCase{"RefusedConnection", nullptr, platform::web::kInetCannotConnect},
        FailureCase{"NotFound", R"("kind": "status", "status": 404, "html": "not found CER02003")", 404},
        FailureCase{"ServerError", R"("kind": "status", "status": 500)", 500},
        FailureCase{"DroppedConnection", R"("kind": "drop")", platform::web::kInetDownloadFailure},
        FailureCase{"ServerStopsAnswering", R"("kind": "hang", "seconds": 5)", platform::web::kInetConnectionTimeout},
        FailureCase{"ReplyStopsHalfWay",
                    R"("kind": "stall", "data_b64": "U0VORE9LIGhhbGY=", "stall_after": 4, "seconds": 5,
                       "content_type": "text/html")",
                    platform::web::kInetConnectionTimeout}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A post is never sent again by the browser on its own: when the server reads a post and then resets the
// connection (here the second post, on a connection the first left open), the page gets the failure and the
// server has the post once. A get, which a server may have twice, goes again on a fresh connection: so the
// reset is one that a transfer would retry.
TEST_F(BrowserTest, PostWhoseConnectionIsResetIsNotSentAgain) {
  using Action = testing_support::KeepAliveServer::Action;
  // requests counts what the server read over both navigations; order is the expected letters of
  // the events.
  struct Case {
    const char* name;
    bool post;
    int requests;  // the server reads, the first navigation's included
    const char* order;
  } cases[] = {{"post", true, 2, "P C P E C"}, {"get", false, 3, "P C P C"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server answers the first request with a page and resets the second. A new server for
    // each case keeps the counts apart.
    testing_support::KeepAliveServer keeper({Action::SendOk, Action::Reset});
    ASSERT_TRUE(keeper.ok());
    // Clearing events makes Order and the WaitFor counts start from zero in each case.
    rec.events.clear();
    for (int i = 1; i <= 2; ++i) {
      if (c.post) {
        browser->Navigate2(keeper.Url("/upload"), 0, "", Bytes(kBody), kMultipartHeaders);
      } else {
        browser->Navigate2(keeper.Url("/upload"), 0, "", nullptr, "");
      }
      ASSERT_TRUE(WaitFor(Event::Complete, i));
    }
    // Leaves time for any retry or late event before counting.
    RunLoopFor(300);
    EXPECT_EQ(static_cast<int>(keeper.Requests().size()), c.requests);
    EXPECT_EQ(rec.Order(), c.order);
    if (c.post) {
      EXPECT_EQ(Inner().find("SEND"), std::string::npos) << "the error page";
      for (const Event& e : rec.events) {
        if (e.kind == Event::Error) {
          EXPECT_EQ(e.value, platform::web::kInetDownloadFailure) << std::hex << e.value;
        }
      }
    }
  }
}

TEST_F(BrowserTest, ErrorCodesAreNegativeAndReadInHex) {
  char text[16];
  // Prints the constant as unsigned hex, the form such codes are read in, while the next line
  // checks that it is negative as a signed value.
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(platform::web::kInetCannotConnect));
  EXPECT_LT(platform::web::kInetCannotConnect, 0);
  EXPECT_STREQ(text, "800c0004");
}

TEST_F(BrowserTest, UnknownHostIsANameLookupFailure) {
  // The .invalid top-level name never resolves.
  browser->Navigate2("http://no-such-host.invalid/upload", 0, "", Bytes(kBody), kMultipartHeaders);
  ASSERT_TRUE(WaitFor(Event::Complete));
  ASSERT_EQ(rec.Count(Event::Error), 1);
  for (const Event& e : rec.events) {
    if (e.kind == Event::Error) {
      EXPECT_EQ(e.value, platform::web::kInetResourceNotFound) << std::hex << e.value;
    }
  }
}

// With the recorder cancelling errors, no completion for an error page follows, so the order stops
// at P E.
TEST_F(BrowserTest, CancelledErrorShowsNoErrorPage) {
  rec.cancelErrors = true;
  ASSERT_TRUE(server.Step("/upload", R"("kind": "status", "status": 404)"));
  Post("/upload");
  ASSERT_TRUE(WaitFor(Event::Error));
  RunLoopFor(200);
  EXPECT_EQ(rec.Order(), "P E");
}

TEST_F(BrowserTest, RedirectsAreFollowedAsABrowserFollowsThem) {
  // 301, 302 and 303 turn the POST into a GET; 307 and 308 send the POST again.
  const struct {
    int status;
    const char* method;
  } cases[] = {{301, "GET"}, {302, "GET"}, {303, "GET"}, {307, "POST"}, {308, "POST"}};
  // n counts the navigations so far, so the wait needs n completions and the server holds 2n
  // requests; the last of them is the followed one. Its body is kBody only when the method stays
  // POST.
  int n = 0;
  for (const auto& c : cases) {
    const std::string target = "/done" + std::to_string(c.status);
    ASSERT_TRUE(server.Step("/upload", R"("kind": "redirect", "status": )" + std::to_string(c.status) +
                                           R"(, "location": ")" + target + '"'));
    ASSERT_TRUE(server.SendOk(target, "D" + std::to_string(c.status)));
    Post("/upload");
    ASSERT_TRUE(WaitFor(Event::Complete, ++n)) << c.status;
    EXPECT_EQ(rec.Count(Event::Error), 0) << c.status;
    EXPECT_EQ(rec.events.back().url, server.Url(target)) << c.status;
    ASSERT_NE(browser->GetDocument()->Item("CGI_ID"), nullptr) << c.status;
    EXPECT_EQ(browser->GetDocument()->Item("CGI_ID")->value, "D" + std::to_string(c.status));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u * n) << c.status;
    const auto& followed = requests.back();
    EXPECT_EQ(followed.path, target);
    EXPECT_EQ(followed.method, c.method) << c.status;
    EXPECT_EQ(followed.body, followed.method == "POST" ? kBody : "") << c.status;
  }
}

TEST_F(BrowserTest, EndlessRedirectsFail) {
  // Twenty answers of the stand-in in a row: room for a loaded machine, since no stall is meant here.
  UseTimeouts({10000, 10000});
  // 25 redirect steps are queued so the loop outlasts the browser. The error is read from the
  // event before the final completion.
  for (int i = 0; i < 25; ++i) {
    ASSERT_TRUE(server.Step("/loop", R"("kind": "redirect", "location": "/loop")"));
  }
  Post("/loop");
  ASSERT_TRUE(WaitFor(Event::Complete));
  ASSERT_EQ(rec.Count(Event::Error), 1);
  EXPECT_EQ(rec.events[rec.events.size() - 2].value, platform::web::kInetRedirectFailed);
}

// The login post sets BSID, and the session's two GETs carry it. The second GET sets GSID, which
// the browser's next POST sends. Requests 0 to 3 are: the login, the two GETs, and the upload.
TEST_F(BrowserTest, CookiesAreSharedWithHttpGet) {
  ASSERT_TRUE(server.Step("/login", R"("kind": "sendok", "cgi_id": "L", "set_cookie": "BSID=b1; Path=/")"));
  ASSERT_TRUE(server.AddFile("/files/a.jpg", "jpeg"));
  ASSERT_TRUE(server.Step("/files/g.jpg", R"("kind": "page", "html": "g", "set_cookie": "GSID=g1; Path=/")"));
  Post("/login");
  ASSERT_TRUE(WaitFor(Event::Complete));
  platform::web::HttpSession session({2000, 1000});
  ASSERT_NE(session.OpenUrl(server.Url("/files/a.jpg")), nullptr);
  ASSERT_NE(session.OpenUrl(server.Url("/files/g.jpg")), nullptr);
  Post("/upload");
  ASSERT_TRUE(WaitFor(Event::Complete, 2));
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].Cookie("BSID"), "b1");  // the browser's cookie on the GET
  EXPECT_EQ(requests[3].Cookie("BSID"), "b1");
  EXPECT_EQ(requests[3].Cookie("GSID"), "g1");  // the GET's cookie on the browser's POST
}

// An attachment reply goes to the download handler and does not become a page, so the events end
// at D with no completion. The offer carries the disposition's file name, the whole body and its
// size, octet-stream when the step gives no type, and the posted URL.
TEST_F(BrowserTest, AttachmentIsOfferedAndCompletesNoDocument) {
  ASSERT_TRUE(server.Step("/download", R"("kind": "attachment", "filename": "estimate.vek",
                                          "data_b64": "VkVLMwABAgM=")"));
  Post("/download", "CGI_ID=C&I01=estimate.vek", "Content-Type: text/html;\r\n");
  ASSERT_TRUE(WaitFor(Event::Download));
  RunLoopFor(200);
  EXPECT_EQ(rec.Order(), "P D");
  ASSERT_EQ(rec.offers.size(), 1u);
  EXPECT_EQ(rec.offers[0].fileName, "estimate.vek");
  EXPECT_EQ(rec.offeredBytes[0], std::string("VEK3\x00\x01\x02\x03", 8));
  EXPECT_EQ(rec.offers[0].size, 8);
  EXPECT_EQ(rec.offers[0].contentType, "application/octet-stream");
  EXPECT_EQ(rec.offers[0].url, server.Url("/download"));
  EXPECT_EQ(Inner(), "");  // the page shown before stays
}

TEST_F(BrowserTest, OfferedNamesReachTheCallerAsCp932) {
  // An RFC 5987 name in UTF-8, a name with folders, and a reply that names no file.
  ASSERT_TRUE(server.Step("/d1", R"("kind": "attachment", "data_b64": "eA==",
                                    "disposition": "attachment; filename*=UTF-8''%E8%A6%8B%E7%A9%8D.vek")"));
  // This is a filename with both kinds of folder separator, of which only the last component
  // survives.
  ASSERT_TRUE(server.Step("/d2", R"("kind": "attachment", "data_b64": "eA==",
                                    "disposition": "attachment; filename=\"..\\\\dir/x.vek\"")"));
  ASSERT_TRUE(server.AddFile("/files/photo.jpg", "jpeg", "image/jpeg"));
  Post("/d1");
  ASSERT_TRUE(WaitFor(Event::Download, 1));
  Post("/d2");
  ASSERT_TRUE(WaitFor(Event::Download, 2));
  // With no disposition, the name comes from the URL path and the type from the served content
  // type.
  browser->Navigate2(server.Url("/files/photo.jpg"), 0, "", std::nullopt, "");
  ASSERT_TRUE(WaitFor(Event::Download, 3));
  EXPECT_EQ(rec.offers[0].fileName, "見積.vek") << Show(rec.offers[0].fileName);
  EXPECT_EQ(rec.offers[1].fileName, "x.vek");
  EXPECT_EQ(rec.offers[2].fileName, "photo.jpg");
  EXPECT_EQ(rec.offers[2].contentType, "image/jpeg");
  // Downloads never raise a completion.
  EXPECT_EQ(rec.Count(Event::Complete), 0);
}

TEST_F(BrowserTest, PlainTextReplyIsAPage) {
  // A text/plain reply is shown inside a pre element so that it reads as a page.
  ASSERT_TRUE(server.Step("/upload", R"("kind": "page", "body_b64": "U0VORE5H", "content_type": "text/plain")"));
  Post("/upload");
  ASSERT_TRUE(WaitFor(Event::Complete));
  EXPECT_EQ(Inner(), "<pre>SENDNG</pre>");
}

TEST_F(BrowserTest, ReplyInEucJpReachesTheCallerAsCp932) {
  ASSERT_TRUE(server.SendNg("/upload", "C5", "登録できません<BR>もう一度", "RET", "戻る"));
  Post("/upload");
  ASSERT_TRUE(WaitFor(Event::Complete));
  auto doc = browser->GetDocument();
  EXPECT_EQ(doc->BodyInnerHtml().substr(0, 6), "SENDNG");
  ASSERT_NE(doc->Item("ERR_MSG"), nullptr);
  // Markup inside a field's value comes back as plain text, converted to CP932.
  EXPECT_EQ(doc->Item("ERR_MSG")->value, "登録できません<BR>もう一度") << Show(doc->Item("ERR_MSG")->value);
  EXPECT_EQ(doc->Item("BTN_NM")->value, "戻る");
  EXPECT_EQ(doc->Item("BTN_ID")->value, "RET");
  EXPECT_EQ(doc->Item("CGI_ID")->value, "C5");
}

TEST_F(BrowserTest, NextStepNavigatesFromInsideDocumentComplete) {
  ASSERT_TRUE(server.SendOk("/upload", "C1"));
  ASSERT_TRUE(server.SendOk("/upload", "C2"));
  int completes = 0;
  // then runs inside the recorder's handling of each event, so the second post starts from within
  // the first completion. The two SendOk steps answer in order, C1 and then C2.
  rec.then = [&](const Event& e) {
    if (e.kind == Event::Complete && ++completes == 1) Post("/upload");
  };
  Post("/upload");
  ASSERT_TRUE(WaitFor(Event::Complete, 2));
  RunLoopFor(200);
  EXPECT_EQ(rec.Order(), "P C P C");
  EXPECT_EQ(browser->GetDocument()->Item("CGI_ID")->value, "C2");
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(BrowserTest, NewNavigationReplacesTheRunningOne) {
  // The second post starts only once the server has read the hanging first one. The 1500 ms wait
  // afterwards shows that the abandoned navigation reports neither completion nor error.
  ASSERT_TRUE(server.Step("/slow", R"("kind": "hang", "seconds": 4)"));
  ASSERT_TRUE(server.SendOk("/upload", "C3"));
  Post("/slow");
  ASSERT_TRUE(RunLoopUntil([&] { return server.Requests().size() == 1; }));
  Post("/upload");
  ASSERT_TRUE(WaitFor(Event::Complete));
  RunLoopFor(1500);  // past the stall time of the first
  EXPECT_EQ(rec.Count(Event::Complete), 1);
  EXPECT_EQ(rec.Count(Event::Error), 0);
  EXPECT_EQ(browser->GetDocument()->Item("CGI_ID")->value, "C3");
}

TEST_F(BrowserTest, HandlerMayDestroyTheBrowser) {
  // The browser is destroyed inside its first progress event; the loop must then go on with no
  // completion arriving.
  rec.then = [&](const Event& e) {
    if (e.kind == Event::Progress) browser.reset();
  };
  Post("/upload");
  ASSERT_TRUE(RunLoopUntil([&] { return browser == nullptr; }));
  RunLoopFor(300);
  EXPECT_EQ(rec.Count(Event::Complete), 0);
}

TEST_F(BrowserTest, LargeUploadReportsProgress) {
  std::string body = kBody;
  // 28 is the value's CR LF (2) plus the closing delimiter line (26), so the 8 MiB fill lands
  // right after G01.
  body.insert(body.size() - 28, std::string(8 << 20, 'x'));  // into the value, before its CR LF
  // The server does not keep the large body but still reports its size.
  ASSERT_TRUE(server.KeepBodies(false));
  Post("/upload", body);
  ASSERT_TRUE(WaitFor(Event::Complete, 1));
  int progress = rec.Count(Event::Progress);
  EXPECT_GT(progress, 3);
  std::int32_t previous = -1;
  for (const Event& e : rec.events) {
    if (e.kind != Event::Progress) continue;
    // Progress never goes down, is always scaled to kProgressMax, and ends at it.
    EXPECT_GE(e.value, previous);
    EXPECT_EQ(e.max, platform::web::kProgressMax);
    previous = e.value;
  }
  EXPECT_EQ(previous, platform::web::kProgressMax);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].bodySize, static_cast<std::int64_t>(body.size()));
  EXPECT_EQ(requests[0].multipartError, "");
}

// A reply page longer than may be read shows the browser's own page, which holds no marker of the server's (so
// the beginning "SENDOK" of the long page is not taken for an answer); with its length told or not. A page of
// exactly the limit is read.
TEST_F(BrowserTest, AReplyPageTooLongIsNotReadNorParsed) {
  // A generated reply starts with SENDOK and a CGI_ID field, followed by filler up to size bytes,
  // with or without Content-Length. Only the reply of exactly kReplyPageLimit is read. One byte
  // more, or 64 MiB, still gives P C, but shows the browser's page with no CGI_ID.
  const std::string limit = std::to_string(platform::web::kReplyPageLimit);
  const std::string past = std::to_string(platform::web::kReplyPageLimit + 1);
  struct Case {
    const char* name;
    std::string size;
    bool announced;
    bool read;
  } cases[] = {
      {"at the limit", limit, true, true},
      {"one byte past, told", past, true, false},
      {"one byte past, not told", past, false, false},
      {"64 MiB, not told", std::to_string(64 << 20), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec.events.clear();
    ASSERT_TRUE(server.Step("/upload", R"("kind": "generate", "head": "SENDOK<input type=hidden name=CGI_ID value=C9>",
                                          "fill": "0123456789", "size": )" + c.size +
                                           R"(, "length": )" + (c.announced ? "true" : "false")));
    Post("/upload");
    ASSERT_TRUE(WaitFor(Event::Complete));
    EXPECT_EQ(rec.Order(), "P C");
    const std::string inner = Inner();
    // rfind with position 0 tests whether inner starts with SENDOK.
    EXPECT_EQ(inner.rfind("SENDOK", 0) == 0, c.read) << inner.substr(0, 80);
    EXPECT_EQ(browser->GetDocument()->Item("CGI_ID") != nullptr, c.read);
  }
}

// An error page too long to be read is still told by its status.
TEST_F(BrowserTest, AnErrorPageTooLongIsToldByItsStatus) {
  // The reply is three times the limit with no length, so its body is not read, yet the 500 status
  // still gives an error before the completion.
  ASSERT_TRUE(server.Step("/upload", R"("kind": "generate", "status": 500, "length": false, "size": )" +
                                         std::to_string(3 * platform::web::kReplyPageLimit)));
  Post("/upload");
  ASSERT_TRUE(WaitFor(Event::Complete));
  EXPECT_EQ(rec.Order(), "P E C");
  EXPECT_EQ(rec.events[rec.events.size() - 2].value, 500);
}

// A file past the download limit is refused, told or not told its length; one of the limit is offered.
TEST_F(BrowserTest, AFileLongerThanTheDownloadLimitIsRefused) {
  // With a limit of 100000 bytes, exactly that is offered with its data (P D). One byte more, or
  // 32 MiB, told or not, gives a refusal (P R).
  browser->SetDownloadLimit(100000);
  struct Case {
    const char* name;
    int size;
    bool announced;
    const char* order;
  } cases[] = {
      {"at the limit", 100000, true, "P D"},
      {"past, told", 100001, true, "P R"},
      {"past, not told", 100001, false, "P R"},
      {"far past, not told", 32 << 20, false, "P R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec.events.clear();
    rec.offers.clear();
    rec.offeredBytes.clear();
    ASSERT_TRUE(server.Step("/download", std::string(R"("kind": "generate", "content_type": "application/octet-stream",
                                          "disposition": "attachment; filename=\"big.vek\"", "size": )") +
                                             std::to_string(c.size) + R"(, "length": )" +
                                             (c.announced ? "true" : "false")));
    Post("/download", "CGI_ID=C&I01=big.vek", "Content-Type: text/html;\r\n");
    // Waits for either a download or a refusal, whichever the case brings, with a longer limit
    // than the default.
    ASSERT_TRUE(RunLoopUntil([&] { return rec.Count(Event::Download) + rec.Count(Event::Refused) > 0; }, 10000));
    RunLoopFor(100);
    EXPECT_EQ(rec.Order(), c.order);
    ASSERT_EQ(rec.offers.size(), 1u);
    EXPECT_EQ(rec.offers[0].fileName, "big.vek");
    if (std::string(c.order) == "P D") {
      EXPECT_EQ(rec.offeredBytes[0], std::string(100000, 'x'));
      // The offered file is checked to be gone once the offer has returned.
      EXPECT_FALSE(platform::Exists(rec.offers[0].file)) << "the temporary file goes after the offer";
    } else {
      // A refused offer still reaches the handler with the name, but with no file path.
      EXPECT_EQ(rec.offers[0].file, "");
    }
  }
}

}  // namespace
