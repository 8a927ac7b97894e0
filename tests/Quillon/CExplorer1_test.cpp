/*
 * Tests the browser control wrapper CExplorer1, with each browser made as a FakeBrowser through a
 * BrowserMakerScope. Host is a top-level window that is also the event sink: it creates the
 * browser hidden with control id 1003, records every event it receives and then runs an optional
 * callback. Most tests call Navigate2 on the wrapper, have the fake deliver progress, error,
 * completion or download events, and check what the fake recorded and what reached the sink. One
 * test skips the wrapper and calls the control's dispatch directly to see how arguments are
 * checked.
 */
#include "CExplorer1.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/com/variant.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/services.h"
#include "platform/web/browser_control.h"
#include "fake_browser.h"
#include "test_support.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
namespace web = platform::web;
using quillon::CExplorer1;

// One event as the sink got it: the control id, the dispatch id and a copy of the arguments, so
// they stay readable after the call returns.
struct SinkEvent {
  int id;
  com::DISPID dispid;
  std::vector<com::Variant> args;
};

// A window with an event sink, as the dialogs are, hosting one browser on a fake.
class Host : public ui::Window, public quillon::ControlEventSink {
 public:
  // The application must exist before the top-level window is made; the browser is then created as
  // a hidden 1x1 child with id 1003, and every sink event below is checked for that id.
  Host() {
    ui::EnsureApplication(true);
    EXPECT_TRUE(CreateTopLevel("host", ui::RectAt(0, 0, 200, 100)));
    EXPECT_TRUE(browser->Create(ui::kHidden, ui::RectAt(0, 0, 1, 1), *this, 1003));
  }
  ~Host() override { Destroy(); }

  // The event is recorded before then runs, so a callback that destroys the browser or starts
  // another navigation still leaves this event counted.
  void OnControlEvent(int id, com::DISPID dispid, const std::vector<com::Variant>& args) override {
    events.push_back({id, dispid, args});
    if (then) then();
  }

  web::FakeBrowser* fake = nullptr;
  // The scope installs the maker for the Host's lifetime, and Create in the constructor body makes
  // its browser through it; fake keeps a raw pointer to the object whose unique_ptr is handed out,
  // so tests can drive and inspect it.
  web::BrowserMakerScope maker{[this] {
    auto b = std::make_unique<web::FakeBrowser>();
    fake = b.get();
    return b;
  }};
  // Held by unique_ptr so that a test can reset it from inside an event callback.
  std::unique_ptr<CExplorer1> browser = std::make_unique<CExplorer1>();
  std::vector<SinkEvent> events;
  // Run after each recorded event when set; a callback can clear it from inside itself to run only
  // once.
  std::function<void()> then;
};

// Builds a byte-array variant by copying the characters of s.
com::Variant Bytes(std::string_view s) { return com::Variant::Bytes(std::vector<std::uint8_t>(s.begin(), s.end())); }

TEST(CExplorer1, IsTheWebBrowserControlAndStaysHidden) {
  Host host;
  EXPECT_EQ(CExplorer1::GetClsid(), com::MakeGuid("{8856F961-340A-11D0-A96B-00C04FD705A2}"));
  EXPECT_TRUE(host.browser->IsCreated());
  EXPECT_FALSE(host.browser->IsVisible());
  EXPECT_EQ(host.browser->GetDlgCtrlID(), 1003);
  ASSERT_NE(host.fake, nullptr);
  // A CExplorer1 that was never created has no document, so GetDocument gives an empty pointer.
  EXPECT_FALSE(CExplorer1().GetDocument());  // nothing before Create
}

TEST(CExplorer1, Navigate2HandsTheFiveArgumentsToTheBrowser) {
  Host host;
  // The body has a zero byte at index 1 and is shared, so the pointer comparison below can tell
  // that the same buffer reached the browser.
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'a', 0, 'b'});
  host.browser->Navigate2(com::Variant::Text("http://127.0.0.1/登録"), com::Variant(), com::Variant(),
                          com::Variant::Bytes(bytes), com::Variant::Text("Content-Type: text/html;\r\n"));
  // A second navigation with flags 2 and a target frame, with empty post data and headers, which
  // must reach the fake as no post data and empty headers.
  host.browser->Navigate2(com::Variant::Text("http://127.0.0.1/get"), com::Variant::I4(2),
                          com::Variant::Text("frame"), com::Variant(), com::Variant());
  ASSERT_EQ(host.fake->navigations().size(), 2u);
  const auto& post = host.fake->navigations()[0];
  EXPECT_EQ(post.url, "http://127.0.0.1/登録");
  EXPECT_EQ(post.flags, 0);
  EXPECT_EQ(post.targetFrame, "");
  ASSERT_TRUE(post.postData);
  EXPECT_EQ(post.postData.get(), bytes.get());  // handed on, not copied (a body can be hundreds of MB)
  EXPECT_EQ(post.headers, "Content-Type: text/html;\r\n");
  const auto& get = host.fake->navigations()[1];
  EXPECT_FALSE(get.postData);
  EXPECT_EQ(get.flags, 2);
  EXPECT_EQ(get.targetFrame, "frame");
  EXPECT_EQ(get.headers, "");
}

// Goes straight to the dispatch of a browser control, with no window or wrapper, to see how Invoke
// of Navigate2 checks its arguments.
TEST(CExplorer1, ArgumentsOfTheWrongTypeAreRefusedByDispatch) {
  com::ComPtr<com::IDispatch> control;
  ASSERT_EQ(web::CreateBrowserControl(std::make_unique<web::FakeBrowser>(), com::IDispatch::kIid, control.PutVoid()),
            com::S_OK);
  const com::Variant url = com::Variant::Text("http://x/");
  // Navigate2 takes exactly five arguments, and four gives a bad-count error. The URL must be
  // text, the post data bytes and the headers text. Flags given as the text "4" are still
  // accepted.
  struct Case {
    const char* name;
    std::vector<com::Variant> args;
    com::HRESULT hr;
  } cases[] = {
      {"four arguments", {url, {}, {}, {}}, com::DISP_E_BADPARAMCOUNT},
      {"URL not text", {com::Variant::I4(1), {}, {}, {}, {}}, com::DISP_E_TYPEMISMATCH},
      {"post data as text", {url, {}, {}, com::Variant::Text("a=b"), {}}, com::DISP_E_TYPEMISMATCH},
      {"headers as a number", {url, {}, {}, {}, com::Variant::I4(3)}, com::DISP_E_TYPEMISMATCH},
      {"flags as text of a number", {url, com::Variant::Text("4"), {}, {}, {}}, com::S_OK},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(control->Invoke(web::dispid::kNavigate2, com::DISPATCH_METHOD, c.args, nullptr), c.hr) << c.name;
  }
  // The lower-case name resolves to 500. Document resolves to 203, but invoking it as a method
  // gives member-not-found.
  com::DISPID id = 0;
  EXPECT_EQ(control->GetIDsOfNames("navigate2", &id), com::S_OK);
  EXPECT_EQ(id, 500);
  EXPECT_EQ(control->GetIDsOfNames("Document", &id), com::S_OK);
  EXPECT_EQ(id, 203);
  EXPECT_EQ(control->Invoke(203, com::DISPATCH_METHOD, {}, nullptr), com::DISP_E_MEMBERNOTFOUND);
}

TEST(CExplorer1, EventsReachTheSinkWithTheControlIdAndDispid) {
  Host host;
  host.browser->Navigate2(com::Variant::Text("http://s/u"), {}, {}, Bytes("x"), {});
  // Progress arrives as dispid 108 with the current value and the browser's maximum.
  host.fake->DeliverProgressChange(2500);
  // A navigation error arrives as dispid 271 with five arguments: a dispatch, the URL, the frame,
  // the status code and a boolean that is false.
  host.fake->DeliverNavigateError("http://s/u", static_cast<std::int32_t>(0x800C0004u), "top");
  host.fake->DeliverDocumentComplete("<body>error</body>", "http://s/u");
  ASSERT_EQ(host.events.size(), 3u);
  for (const SinkEvent& e : host.events) EXPECT_EQ(e.id, 1003);

  EXPECT_EQ(host.events[0].dispid, 108);
  ASSERT_EQ(host.events[0].args.size(), 2u);
  EXPECT_EQ(host.events[0].args[0].AsI4(), 2500);
  EXPECT_EQ(host.events[0].args[1].AsI4(), web::kProgressMax);

  EXPECT_EQ(host.events[1].dispid, 271);
  ASSERT_EQ(host.events[1].args.size(), 5u);
  EXPECT_NE(host.events[1].args[0].AsDispatch(), nullptr);
  EXPECT_EQ(host.events[1].args[1].AsText(), "http://s/u");
  EXPECT_EQ(host.events[1].args[2].AsText(), "top");
  EXPECT_EQ(host.events[1].args[3].AsI4(), static_cast<std::int32_t>(0x800C0004u));
  EXPECT_EQ(host.events[1].args[4].Type(), com::VT_BOOL);
  EXPECT_FALSE(host.events[1].args[4].AsBool());

  // The completion arrives as dispid 259, and its dispatch is the same object as the one given
  // with the error.
  EXPECT_EQ(host.events[2].dispid, 259);
  ASSERT_EQ(host.events[2].args.size(), 2u);
  EXPECT_EQ(host.events[2].args[0].AsDispatch(), host.events[1].args[0].AsDispatch());
  EXPECT_EQ(host.events[2].args[1].AsText(), "http://s/u");
}

// A completion before any navigation is dropped. After a navigation, only its first completion
// reaches the sink, and later ones are dropped even when they carry another URL.
TEST(CExplorer1, OneDocumentCompletePerNavigationReachesTheSink) {
  Host host;
  host.fake->DeliverDocumentComplete("<body>before any navigation</body>");
  EXPECT_TRUE(host.events.empty());
  host.browser->Navigate2(com::Variant::Text("http://s/1"), {}, {}, {}, {});
  host.fake->DeliverDocumentComplete("<body>page</body>", "http://s/1");
  host.fake->DeliverDocumentComplete("<body>again</body>", "http://s/again");
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0].args[1].AsText(), "http://s/1");
  // A navigation started by the handler of a completion gets its own.
  host.then = [&] {
    host.then = nullptr;
    host.browser->Navigate2(com::Variant::Text("http://s/2"), {}, {}, {}, {});
  };
  host.browser->Navigate2(com::Variant::Text("http://s/1"), {}, {}, {}, {});
  host.fake->DeliverDocumentComplete("<body>one</body>");
  host.fake->DeliverDocumentComplete("<body>two</body>");
  host.fake->DeliverDocumentComplete("<body>three</body>");
  EXPECT_EQ(host.events.size(), 3u);
}

// After a completion the document converts to IHtmlDocument. Its page gives the body's inner HTML
// and a hidden input's value with the entity decoded, so "C&amp;1" reads "C&1".
TEST(CExplorer1, DocumentGivesThePageShown) {
  Host host;
  host.browser->Navigate2(com::Variant::Text("http://s/"), {}, {}, {}, {});
  host.fake->DeliverDocumentComplete("<body>SENDOK<input type=hidden name=CGI_ID value=\"C&amp;1\"></body>");
  com::ComPtr<com::IDispatch> document = host.browser->GetDocument();
  ASSERT_TRUE(document);
  com::ComPtr<web::IHtmlDocument> html;
  ASSERT_EQ(document.As(html), com::S_OK);
  std::shared_ptr<const web::Document> page = html->Page();
  EXPECT_EQ(page->BodyInnerHtml().substr(0, 6), "SENDOK");
  ASSERT_NE(page->Item("CGI_ID"), nullptr);
  EXPECT_EQ(page->Item("CGI_ID")->value, "C&1");
}

// The browser is reset inside the callback for the error event; afterwards the pointer is empty
// and exactly one event was recorded.
TEST(CExplorer1, TheSinkMayDestroyTheBrowserInAnEvent) {
  Host host;
  host.browser->Navigate2(com::Variant::Text("http://s/"), {}, {}, {}, {});
  host.then = [&] { host.browser.reset(); };
  host.fake->DeliverNavigateError("http://s/", 404);
  EXPECT_FALSE(host.browser);
  EXPECT_EQ(host.events.size(), 1u);
}

// Two offers: the first is answered with a path and saved there as its 8 bytes, the length of
// "%PDF-1.4"; the second is cancelled. Downloads send no events to the sink.
TEST(CExplorer1, AFileIsOfferedAndSavedWhereThePersonChose) {
  testing_support::TempFolder folder;
  Host host;
  ui::ScriptedServices services;
  ui::ServicesScope scope(services);
  services.QueuePath(folder / "saved.pdf");
  services.QueueCancel();
  web::DownloadOffer offer;
  offer.fileName = "見積.pdf";
  host.fake->DeliverDownloadOffer(offer, "%PDF-1.4");
  host.fake->DeliverDownloadOffer(offer, "%PDF-1.4");
  ASSERT_EQ(services.Requests().size(), 2u);
  EXPECT_EQ(services.Requests()[0].download.fileName, "見積.pdf");
  EXPECT_EQ(services.Requests()[0].download.size, 8);
  EXPECT_EQ(testing_support::ReadRaw(folder / "saved.pdf"), "%PDF-1.4");
  EXPECT_TRUE(host.events.empty());
}

// The chosen path is in a folder that does not exist, so saving fails and a second request
// follows: a message box with the stop icon.
TEST(CExplorer1, AFileThatCannotBeSavedIsTold) {
  testing_support::TempFolder folder;
  Host host;
  ui::ScriptedServices services;
  ui::ServicesScope scope(services);
  services.QueuePath(folder / "missing/saved.pdf");
  web::DownloadOffer offer;
  offer.fileName = "a.pdf";
  host.fake->DeliverDownloadOffer(offer, "x");
  ASSERT_EQ(services.Requests().size(), 2u);
  EXPECT_EQ(services.Requests()[1].kind, ui::ScriptedServices::Kind::MessageBox);
  EXPECT_EQ(services.Requests()[1].box.icon, ui::BoxIcon::Stop);
}

// SetDownloadLimit passes 4096 on to the browser. An offer refused for its 5000 bytes calls the
// callback with the file name and opens no save dialog.
TEST(CExplorer1, TheDownloadLimitReachesTheBrowserAndARefusedFileIsToldByName) {
  Host host;
  ui::ScriptedServices services;
  ui::ServicesScope scope(services);
  std::vector<std::string> refused;
  host.browser->SetDownloadLimit(4096, [&refused](const std::string& name) { refused.push_back(name); });
  EXPECT_EQ(host.fake->downloadLimit(), 4096);
  web::DownloadOffer offer;
  offer.fileName = "見積.vek";
  offer.size = 5000;
  host.fake->DeliverDownloadRefused(offer);
  EXPECT_EQ(refused, std::vector<std::string>{"見積.vek"});
  EXPECT_TRUE(services.Requests().empty());  // nothing offered
}

}  // namespace
