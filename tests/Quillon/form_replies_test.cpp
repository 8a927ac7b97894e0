// The attachments' "ダウンロード" buttons and the reply pages and failed navigations of the form's browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CUploadDialog.h"
#include "FormIds.h"
#include "form_test_support.h"
#include "platform/ui/timers.h"

namespace {

using namespace form_test;
using namespace quillon::form_ids;
using quillon::CFormDialogTestAccess;
using testing_support::ReadRaw;
using testing_support::Show;
using testing_support::TempFolder;

// A form whose first slot holds a registered attachment, and whose second slot stays empty.
Params RegisteredAttachment() {
  // Slot 1 is filled from the DBEstimate keys ending in 1. CGI_ID, SES_ID and MAP_ID go into the
  // download's post body as they stand, and BTN_ID2 gives the key the pressed button posts, so
  // this form posts DLBTN=1. The entry time 20240102030405 is shown as (2024/01/02 03:04:05), and
  // the 4096 bytes count as 4 KB.
  return Params{{"ServerURL", "http://server.example/cgi/dl"}, {"CGI_ID", "C7"}, {"SES_ID", "S1"},
                {"MAP_ID", "M2"}, {"BTN_ID2", "DLBTN"}, {"DBEstimateFileName1", "reg.vek"},
                {"DBEstimateFilePrtName1", "見積.vek"}, {"DBEstimateEntryTime1", "20240102030405"},
                {"DBEstimateFileSize1", "4096"}};
}

// A registered slot's button posts to ServerURL through the form's browser instead of copying a
// file. The button then stays disabled until a 3000 ms timer turns back on the buttons of the
// slots that hold a file; the test clock drives that timer here.
TEST(FormDownloadButtons, ARegisteredAttachmentIsAskedOfTheServer) {
  // With TestTimerClock, the form's timers fire only when Advance is called, so the 3000 ms wait
  // below takes no real time.
  ui::TestTimerClock clock;
  FormPage page(RegisteredAttachment());
  CFormDialog& form = page.form();
  // The label shows DBEstimateFilePrtName1, not the name reg.vek that the server knows.
  EXPECT_EQ(form.ItemText(kSlotNames[0]), "見積.vek");
  EXPECT_EQ(form.ItemText(kSlotInfos[0]), "(2024/01/02 03:04:05)");
  EXPECT_TRUE(form.IsItemVisible(kSlotDownloads[0]));
  EXPECT_FALSE(form.IsItemVisible(kSlotDownloads[1])) << "an empty slot has no button";
  EXPECT_EQ(form.TotalKB(), 4);
  page.Click(kSlotDownloads[0]);
  ASSERT_NE(page.browser, nullptr);
  // Exactly one navigation is made, so the click does not repeat the request.
  ASSERT_EQ(page.browser->navigations().size(), 1u);
  const auto& n = page.browser->navigations()[0];
  EXPECT_EQ(n.url, "http://server.example/cgi/dl");
  EXPECT_EQ(n.headers, "Content-Type: text/html;\r\n");
  EXPECT_EQ(n.flags, 0);
  EXPECT_EQ(n.targetFrame, "");
  ASSERT_TRUE(n.postData);
  // The fields come in this order: CGI_ID, SES_ID, MAP_ID, the button key, then I01=1 for the
  // first slot.
  EXPECT_EQ(std::string(n.postData->begin(), n.postData->end()), "CGI_ID=C7&SES_ID=S1&MAP_ID=M2&DLBTN=1&I01=1");
  EXPECT_FALSE(form.IsItemEnabled(kSlotDownloads[0])) << "disabled while the request runs";
  // The empty second slot's button is disabled by hand, so the check after the timer shows that
  // the timer did not turn it on.
  form.EnableItem(kSlotDownloads[1], false);
  // 2999 ms is one short of the timer, so the button must still be off; the next 1 ms reaches 3000
  // and fires it.
  clock.Advance(2999);
  EXPECT_FALSE(form.IsItemEnabled(kSlotDownloads[0]));
  clock.Advance(1);
  EXPECT_TRUE(form.IsItemEnabled(kSlotDownloads[0]));
  EXPECT_FALSE(form.IsItemEnabled(kSlotDownloads[1])) << "timer 1 enables only the buttons of held slots";
  // The slot that is free tells so.
  CFormDialogTestAccess::DownloadButton(form, 1);
  // Pressing the empty second slot (index 1) through the test access shows message 2011 with the
  // one-based slot number "2", and no second navigation is made.
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{Message(2011, {"2"})});
  EXPECT_EQ(page.browser->navigations().size(), 1u);
}

// The attachment's file may be no larger than what the host lets the control register; a larger one is told as a
// failed download, and the form stays.
TEST(FormDownloadButtons, AnAttachmentLargerThanMaxByteIsToldAsAFailedDownload) {
  Params params = RegisteredAttachment();
  // MaxByte is given in kilobytes: 8 becomes a browser download limit of 8 * 1024 = 8192 bytes.
  params["MaxByte"] = "8";
  FormPage page(params);
  page.Click(kSlotDownloads[0]);
  ASSERT_NE(page.browser, nullptr);
  EXPECT_EQ(page.browser->downloadLimit(), 8 * 1024);
  platform::web::DownloadOffer offer;
  offer.fileName = "見積.vek";
  // 8193 bytes is one byte over the 8192 limit, so the browser refuses the offer.
  offer.size = 8193;
  page.browser->DeliverDownloadRefused(offer);
  // The refusal is reported with message 1008 naming the offered file, and mode 0 shows the form
  // was not closed.
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{Message(1008, {"見積.vek"})});
  EXPECT_EQ(page.ctrl().GetMode(), 0);
}

// A slot filled from disk, not registered, is saved by copying the file through a save dialog,
// with no request to the server. The dialog starts at the added file's name and folder.
TEST(FormDownloadButtons, AnAddedAttachmentIsSavedWhereThePersonSays) {
  TempFolder docs, target;
  WriteBytes(docs / "doc.pdf", "the document");
  FormPage page(Params{});
  page.Type(kAttachEdit, docs / "doc.pdf");
  page.Click(kAttachAdd);
  // Reading the boxes here takes the ones shown by adding, so the later checks see only what the
  // download click shows.
  page.Boxes();
  // QueuePath sets the path the next file dialog returns, as if the person had chosen it.
  page.services().QueuePath(target / "copy.pdf");
  page.Click(kSlotDownloads[0]);
  auto requests = page.services().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].file.save);
  EXPECT_EQ(requests[0].file.filter, "すべてのファイル (*.*)|*.*|");
  EXPECT_EQ(requests[0].file.defaultExtension, "*.*");
  EXPECT_EQ(requests[0].file.fileName, "doc.pdf");
  EXPECT_EQ(requests[0].file.initialFolder, docs.path() + "/");
  EXPECT_EQ(requests[0].file.flags, ui::kOverwritePrompt | ui::kNoChangeDir | ui::kFileMustExist);
  // The copy matches the source byte for byte, and no navigation is made.
  EXPECT_EQ(ReadRaw(target / "copy.pdf"), "the document");
  EXPECT_EQ(page.browser->navigations().size(), 0u);
  page.Boxes();
  // Saved over itself, the document would be lost: refused.
  page.services().QueuePath(docs / "doc.pdf");
  page.Click(kSlotDownloads[0]);
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{"コピー元とコピー先が同じファイルです。"});
  EXPECT_EQ(ReadRaw(docs / "doc.pdf"), "the document");
  // A cancelled dialog copies nothing and shows no box.
  page.services().QueueCancel();
  page.Click(kSlotDownloads[0]);
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{});
}

// After a download click, the reply page's text is searched for markers. GESE with UE0002 ends the
// work with the fixed fatal text, LOUE with CER02003 ends it with message 3000, and UE0040 with
// message 2025. Each of these puts the control in mode 5 with the message in the upload dialog. A
// page with none of them leaves mode 0, and in every case the buttons are enabled again.
TEST(FormReplies, ReplyPagesEndTheWorkOrChangeNothing) {
  const std::string fatal = "続行不能なエラーが発生しました。最初から処理をやり直して下さい。";
  struct Case {
    const char* name;
    std::string html;
    std::string message;  // empty: the form stays
  } cases[] = {
      {"GESE and UE0002", "<html><body>GESE0001 UE0002</body></html>", fatal},
      {"LOUE and CER02003", "<html><body>LOUE CER02003</body></html>", Message(3000, {""})},
      {"UE0040", "<html><body><p>UE0040</p></body></html>", Message(2025, {""})},
      {"no marker", "<html><body><p>ok</p></body></html>", ""},
      {"an empty body", "<html><body></body></html>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormPage page(RegisteredAttachment());
    page.Click(kSlotDownloads[0]);
    // The button must be off before the reply, so its coming back is the reply's doing and not the
    // timer's.
    ASSERT_FALSE(page.form().IsItemEnabled(kSlotDownloads[0]));
    page.browser->DeliverDocumentComplete(c.html);
    EXPECT_TRUE(page.form().IsItemEnabled(kSlotDownloads[0])) << "the buttons come back";
    if (c.message.empty()) {
      EXPECT_EQ(page.ctrl().GetMode(), 0);
    } else {
      EXPECT_EQ(page.ctrl().GetMode(), 5);
      EXPECT_EQ(Show(page.ctrl().UploadDialog()->ItemText(quillon::CUploadDialog::kIdMessage)), Show(c.message));
    }
  }
}

// A failed navigation of the download is reported and stored, while the form keeps everything
// typed and attached. Status 200 is no failure and stores 0. The negative code gets message 1015
// and 404 gets message 1014, each with the URL and the code, and the code is stored as
// LastNavigationStatus.
TEST(FormReplies, NavigationErrors) {
  struct Case {
    const char* name;
    std::int32_t status;
    std::string message;
    // The value LastNavigationStatus must hold after the navigation; 0 for status 200.
    std::int32_t stored;
  } cases[] = {
      {"200 is no error", 200, "", 0},
      {"a system code in hexadecimal", -2146697212, Message(1015, {"http://server.example/cgi/dl", -2146697212}),
       -2146697212},
      {"404 in decimal", 404, Message(1014, {"http://server.example/cgi/dl", 404}), 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormPage page(RegisteredAttachment());
    // What the person did before the download stays: the comment typed and a document attached.
    TempFolder docs;
    WriteBytes(docs / "doc.pdf", "the document");
    page.Type(kAttachEdit, docs / "doc.pdf");
    page.Click(kAttachAdd);
    // Item 713 takes the comment text, which is checked below to be unchanged.
    page.Type(713, "左前部");
    page.Boxes();
    page.Click(kSlotDownloads[0]);
    // The error arrives for the same URL that the click posted to.
    page.browser->DeliverNavigateError("http://server.example/cgi/dl", c.status);
    EXPECT_TRUE(page.form().IsItemEnabled(kSlotDownloads[0]));
    EXPECT_EQ(page.form().LastNavigationStatus(), c.stored);
    // Only the download failed: its message is shown and the form stays, as the person left it.
    EXPECT_EQ(page.ctrl().GetMode(), 0);
    // Status 1 follows each of these navigations, whether a message is shown or not.
    EXPECT_EQ(page.ctrl().GetStatus(), 1u);
    EXPECT_EQ(page.Boxes(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_TRUE(page.form().IsItemVisible(kSlotDownloads[0]));
    EXPECT_EQ(page.form().ItemText(713), "左前部");
    EXPECT_EQ(page.form().Slot(1).path, docs / "doc.pdf");
    // Slot 0 still names the registered file, and slot 1 the file added from disk.
    EXPECT_EQ(page.form().Slot(0).path, "reg.vek");
    if (c.message.empty()) continue;  // after a 200 the page that follows is read as any reply
    // The error page that follows says nothing more.
    page.browser->DeliverDocumentComplete("<html><body>CER02003</body></html>");
    EXPECT_EQ(page.ctrl().GetMode(), 0);
    EXPECT_EQ(page.Boxes(), std::vector<std::string>{});
  }
}

}  // namespace
