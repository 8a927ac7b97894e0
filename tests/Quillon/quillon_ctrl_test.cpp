/*
 * Exercises the CQuillonCtrl control through the QuillonPage harness, which creates it with host
 * parameters and records the events it fires. The FuncID parameter picks the start mode. ShowMode
 * then sets the mode, the status sent to the host and which of the two child dialogs is visible,
 * and key routing follows the same mode. Further tests cover the order in which parameters are
 * read from a property bag, numeric defaults, folder choice, registered-file slots, IDispatch
 * lookup and calls, and a host that releases the control inside an event. A replacement nothrow
 * operator new lets a test make one child dialog's allocation fail.
 */
#include "CQuillonCtrl.h"

#include <gtest/gtest.h>

#include <new>

#include "CFormDialog.h"
#include "CUploadDialog.h"
#include "fakes.h"
#include "platform/folders.h"
#include "platform/ui/driver.h"
#include "quillon_host.h"
#include "test_support.h"

namespace {
// 0 leaves allocations alone; tests set it back to 0 right after the allocation they target.
int g_failNothrowNew = 0;  // the nothrow allocation that many from now fails
}  // namespace

// The control allocates its child dialogs without exceptions; this lets a test make one allocation fail.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // Example: set to 2, the first call decrements to 1 and allocates, the second reaches 0 and
  // returns null, and later calls see 0 and allocate normally.
  if (g_failNothrowNew > 0 && --g_failNothrowNew == 0) return nullptr;
  // Turns a thrown allocation failure into null, because the nothrow form must not throw.
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

using namespace quillon_test;
using quillon::CQuillonCtrl;
using quillon::KeyRoute;

TEST(QuillonCtrl, FuncIdChoosesTheStartMode) {
  struct Case {
    const char* funcId;
    int mode;
    unsigned status;
    bool form, upload;
  } cases[] = {
      {"0", 0, 1, true, false}, {"3", 3, 1, false, false}, {"4", 4, 3, false, true}, {"03", 0, 1, true, false},
      {" 3", 0, 1, true, false}, {"2", 0, 1, true, false}, {"", 0, 1, true, false},   {"5", 0, 1, true, false},
  };
  // Only the exact texts "3" and "4" select their modes. A leading zero or space, an unsupported
  // number or an empty value all fall back to mode 0 with the form dialog.
  for (const Case& c : cases) {
    QuillonPage page(Params{{"FuncID", c.funcId}});
    EXPECT_EQ(page.ctrl->GetMode(), c.mode) << c.funcId;
    // Creating the page sends exactly one status: 1 for modes 0 and 3, 3 for mode 4.
    EXPECT_EQ(page.Statuses(), std::vector<unsigned>{c.status}) << c.funcId;
    // Both dialogs exist whichever mode starts; only their visibility differs.
    ASSERT_TRUE(page.ctrl->FormDialog() && page.ctrl->UploadDialog());
    EXPECT_EQ(page.ctrl->FormDialog()->IsVisible(), c.form) << c.funcId;
    EXPECT_EQ(page.ctrl->UploadDialog()->IsVisible(), c.upload) << c.funcId;
    // The status event carries an empty text.
    EXPECT_EQ(page.events.at(0).args.at(1).AsText(), "");
  }
}

TEST(QuillonCtrl, ShowModeTable) {
  QuillonPage page(Params{{"FuncID", "0"}});
  struct Step {
    int mode;
    bool fires;
    unsigned status;
    bool form, upload;
  } steps[] = {
      {2, true, 3, false, true}, {1, false, 3, false, true}, {3, true, 1, false, false},
      {5, true, 3, false, true}, {4, true, 3, false, true},  {0, true, 1, true, false},
  };
  // The steps run in order from mode 0, so each starts from the previous step's state. Mode 1 sets
  // the mode but sends no status, keeping status 3 and the upload dialog from mode 2. Mode 3 hides
  // both dialogs, and modes 2, 4 and 5 show the upload dialog with status 3.
  for (const Step& s : steps) {
    // Cleared at each step so the count covers only this ShowMode call.
    page.events.clear();
    page.ctrl->ShowMode(s.mode);
    EXPECT_EQ(page.ctrl->GetMode(), s.mode);
    EXPECT_EQ(page.Statuses().size(), s.fires ? 1u : 0u) << s.mode;
    EXPECT_EQ(page.ctrl->GetStatus(), s.status) << s.mode;
    EXPECT_EQ(page.ctrl->FormDialog()->IsVisible(), s.form) << s.mode;
    EXPECT_EQ(page.ctrl->UploadDialog()->IsVisible(), s.upload) << s.mode;
  }
  page.events.clear();
  // Out-of-range modes change nothing and fire nothing; the mode stays 0 from the last step.
  page.ctrl->ShowMode(6);
  page.ctrl->ShowMode(-1);
  EXPECT_EQ(page.ctrl->GetMode(), 0);
  EXPECT_TRUE(page.events.empty());
}

TEST(QuillonCtrl, ParamsAreReadInTheirOrder) {
  for (int osMajor : {10, 5}) {
    // The fake environment sets the OS major version that the control sees.
    testing_support::FakeEnvironmentScope env;
    env.env.osMajor = osMajor;
    com::ComPtr<com::IPersistPropertyBag> persist;
    // Created bare and loaded through IPersistPropertyBag, so the bag records every name the
    // control asks for, in order, whether present or not.
    ASSERT_EQ(com::CreateObject<CQuillonCtrl>(TestModule(), com::IPersistPropertyBag::kIid, persist.PutVoid()),
              com::S_OK);
    com::ComPtr<com::PropertyBag> bag = com::MakeObject<com::PropertyBag>();
    // Only the first estimate file has a name.
    bag->Set("DBEstimateFileName1", "e1.vek");
    ASSERT_EQ(persist->Load(bag.Get()), com::S_OK);
    std::vector<std::string> expected = {"FuncID", "ImageFolder", "ServerURL"};
    // Below version 6, SystemFolder is also read, right after ServerURL.
    if (osMajor < 6) expected.push_back("SystemFolder");
    for (const char* name : {"NewItem", "MaxResolution", "MaxViewFileNum", "MaxByte", "AutoResizeWidth",
                             "AutoResizeHeight", "MaxCommentByte", "TorvaneFileName", "TorvaneFileName2",
                             "ImageServerURL"}) {
      expected.push_back(name);
    }
    // The names interleave by number: the five image values of file 1, then those of file 2, up to
    // 9.
    for (int n = 1; n <= 9; ++n) {
      for (const char* name : {"DBImageFilePrtNM", "DBImageFileNM", "DBImageFileTime", "DBImageEntryTime",
                               "DBImageFileSize"}) {
        expected.push_back(name + std::to_string(n));
      }
    }
    for (int n = 1; n <= 5; ++n) expected.push_back("ImageHistory" + std::to_string(n));
    // The second file's other values are read only when it has a name.
    for (const char* name : {"DBEstimateFileName1", "DBEstimateFilePrtName1", "DBEstimateFileTime1",
                             "DBEstimateEntryTime1", "DBEstimateFileSize1", "DBEstimateFileName2", "DBComment",
                             "BtnName", "GRP_CD", "MAP_ID", "BTN_ID", "BTN_ID2", "SES_ID", "CGI_ID", "UPLOAD_CHECK",
                             "UploadColorChangeTime"}) {
      expected.push_back(name);
    }
    EXPECT_EQ(bag->Reads(), expected) << osMajor;
  }
}

TEST(QuillonCtrl, NumbersAndTheirDefaults) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> params;
    int width, height, comment, maxByte;
  } cases[] = {
      {"all empty", {}, 600, 480, 256, 0},
      {"height given", {{"AutoResizeHeight", "300"}}, 600, 300, 256, 0},
      {"all given", {{"AutoResizeWidth", "800"}, {"AutoResizeHeight", "600"}, {"MaxCommentByte", "100"},
                     {"MaxByte", "20480"}}, 800, 600, 100, 20480},
      {"atoi-like", {{"AutoResizeWidth", "12abc"}, {"MaxByte", "99999999999"}, {"MaxCommentByte", "x"}},
       12, 480, 0, 2147483647},
  };
  // Each value defaults separately: giving only the height keeps width 600. The last case shows
  // atoi-like parsing. "12abc" reads 12, "x" reads 0 rather than the default 256, and an
  // overflowing MaxByte saturates at 2147483647.
  for (const Case& c : cases) {
    // false builds the page without a window.
    QuillonPage page(c.params, false);
    EXPECT_EQ(page.ctrl->GetAutoResizeWidth(), c.width) << c.name;
    EXPECT_EQ(page.ctrl->GetAutoResizeHeight(), c.height) << c.name;
    EXPECT_EQ(page.ctrl->GetMaxCommentByte(), c.comment) << c.name;
    EXPECT_EQ(page.ctrl->GetMaxByte(), c.maxByte) << c.name;
    // MaxViewFileNum is 0 in every case.
    EXPECT_EQ(page.ctrl->GetMaxViewFileNum(), 0) << c.name;
  }
}

TEST(QuillonCtrl, SystemFolderFromTheProfileOrTheHost) {
  testing_support::TempFolder home;
  testing_support::FakeEnvironmentScope env;
  env.env.profileFolder = home.path();
  const std::map<std::string, std::string> params = {{"SystemFolder", "X:\\Data\\"}};
  {
    QuillonPage page(params, false);
    // With a profile folder and the default OS version, the SystemFolder parameter is ignored. The
    // folder is a fixed subfolder of the profile, with a trailing slash.
    EXPECT_EQ(page.ctrl->GetSystemFolder(), home.path() + "/zentrovia/");
  }
  // Once AppData/LocalLow exists under the profile, the subfolder moves beneath it.
  ASSERT_TRUE(platform::MakeFolders(home.path() + "/AppData/LocalLow"));
  {
    QuillonPage page(params, false);
    EXPECT_EQ(page.ctrl->GetSystemFolder(), home.path() + "/AppData/LocalLow/zentrovia/");
  }
  // With no profile folder the result is empty, not the host's value.
  env.env.profileFolder.clear();
  {
    QuillonPage page(params, false);
    EXPECT_EQ(page.ctrl->GetSystemFolder(), "");
  }
  // Below major version 6 the host's folder counts, its drive naming the root.
  env.env.osMajor = 5;
  {
    QuillonPage page(params, false);
    EXPECT_EQ(page.ctrl->GetSystemFolder(), "/Data/");
  }
}

TEST(QuillonCtrl, RegisteredFilesAndTheirBounds) {
  QuillonPage page(Params{{"DBImageFileNM1", "a.jpg"}, {"DBImageFileSize1", "1000"}, {"DBImageFileNM9", "i.jpg"},
                    {"DBImageFileSize9", "9000"}, {"ImageHistory5", "h5"}, {"DBEstimateFileName1", "e1.vek"},
                    {"DBEstimateFilePrtName1", "p1"}, {"DBEstimateFileTime1", "t1"}, {"DBEstimateFileSize1", "11"},
                    {"DBEstimateFileName2", ""}, {"DBEstimateFilePrtName2", "p2"}, {"DBEstimateFileTime2", "t2"},
                    {"DBEstimateFileSize2", "22"}, {"DBEstimateEntryTime1", "en1"}},
                   false);
  const CQuillonCtrl& c = *page.ctrl;
  // GetParamString(kind, index) takes a 0-based index. Kind 0 is DBImageFileNM1–9 at indices 0–8,
  // and kind 1 is ImageHistory1–5 at 0–4. Any index or kind outside these gives an empty text.
  EXPECT_EQ(c.GetParamString(0, 0), "a.jpg");
  EXPECT_EQ(c.GetParamString(0, 8), "i.jpg");
  EXPECT_EQ(c.GetParamString(0, 9), "");
  EXPECT_EQ(c.GetParamString(1, 4), "h5");
  EXPECT_EQ(c.GetParamString(1, 5), "");
  EXPECT_EQ(c.GetParamString(9, 0), "");
  EXPECT_EQ(c.GetParamString(-1, 0), "");
  EXPECT_EQ(c.GetParamString(2, -1), "");
  // Kinds 2, 6, 3 and 7 are the estimate file's name, print name, time and entry time.
  EXPECT_EQ(c.GetParamString(2, 0), "e1.vek");
  EXPECT_EQ(c.GetParamString(6, 0), "p1");
  EXPECT_EQ(c.GetParamString(3, 0), "t1");
  EXPECT_EQ(c.GetParamString(7, 0), "en1");
  // An empty second estimate-file name empties its print name, time and size, whatever the host passed.
  EXPECT_EQ(c.GetParamString(6, 1), "");
  EXPECT_EQ(c.GetParamString(3, 1), "");
  // GetFileSize takes "FILE" for estimate files and "IMAGE" for images. The second estimate file
  // reports 0 because its name is empty.
  EXPECT_EQ(c.GetFileSize("FILE", 1), 0);
  EXPECT_EQ(c.GetFileSize("FILE", 0), 11);
  EXPECT_EQ(c.GetFileSize("IMAGE", 0), 1000);
  EXPECT_EQ(c.GetFileSize("IMAGE", 8), 9000);
  EXPECT_EQ(c.GetFileSize("IMAGE", 9), 0);
  EXPECT_EQ(c.GetFileSize("FILE", 2), 0);
  EXPECT_EQ(c.GetFileSize("FILE", -1), 0);
  // A lowercase kind is not recognized and gives 0.
  EXPECT_EQ(c.GetFileSize("file", 0), 0);
}

TEST(QuillonCtrl, EstimateFileEntries) {
  QuillonPage page(Params{}, false);
  CQuillonCtrl& c = *page.ctrl;
  // For slot 1 the name fills both the name (kind 2) and the print name (kind 6), and the second
  // argument becomes its time (kind 3).
  c.SetEstimateFileEntry("b.pdf", "追加ファイル", 1);
  EXPECT_EQ(c.GetParamString(2, 1), "b.pdf");
  EXPECT_EQ(c.GetParamString(6, 1), "b.pdf");
  EXPECT_EQ(c.GetParamString(3, 1), "追加ファイル");
  // Slot 0 with the registered marker takes slot 1's entry.
  c.SetEstimateFileEntry("ignored", "登録済画像", 0);
  EXPECT_EQ(c.GetParamString(2, 0), "b.pdf");
  EXPECT_EQ(c.GetParamString(3, 0), "追加ファイル");
  // Any other second argument in slot 0 sets the entry directly.
  c.SetEstimateFileEntry("a.xls", "20240501093000", 0);
  EXPECT_EQ(c.GetParamString(2, 0), "a.xls");
  c.SetEstimateFileEntry("x", "y", 2);  // no such slot
  EXPECT_EQ(c.GetParamString(2, 1), "b.pdf");
}

TEST(QuillonCtrl, KeyRoutingByMode) {
  namespace vk = platform::ui::vk;
  struct Case {
    int mode;
    int key;
    bool ctrl;
    KeyRoute route;
  } cases[] = {
      {0, vk::kLeft, false, KeyRoute::Form},    {0, vk::kEnd, false, KeyRoute::Form},
      {0, vk::kDown, false, KeyRoute::Form},    {2, vk::kUp, false, KeyRoute::Upload},
      {2, vk::kHome, false, KeyRoute::Upload},  {3, vk::kRight, false, KeyRoute::Swallow},
      {3, vk::kHome, false, KeyRoute::Swallow}, {1, vk::kEnd, false, KeyRoute::Swallow},
      {5, vk::kDown, false, KeyRoute::Swallow}, {0, 'C', true, KeyRoute::Form},
      {0, 'V', true, KeyRoute::Form},           {2, 'C', true, KeyRoute::Swallow},
      {4, 'V', true, KeyRoute::Swallow},        {0, 'C', false, KeyRoute::Base},
      {2, 'V', false, KeyRoute::Base},          {0, 'A', true, KeyRoute::Base},
      {3, vk::kPrior, false, KeyRoute::Base},   {0, vk::kReturn, false, KeyRoute::Base},
  };
  // Arrows, Home and End go to the form in mode 0 and to the upload dialog in mode 2, and are
  // swallowed in modes 1, 3 and 5. Ctrl+C and Ctrl+V go to the form in mode 0 and are swallowed in
  // modes 2 and 4. Plain C and V, Ctrl+A, Prior and Return fall to base handling in every listed
  // mode.
  for (const Case& c : cases) {
    // Key down and key up route alike.
    for (bool down : {true, false}) {
      EXPECT_EQ(quillon::RouteKey(c.mode, {down, c.key, c.ctrl}), c.route) << c.mode << " " << c.key;
    }
  }
}

TEST(QuillonCtrl, KeysReachTheVisibleDialogOrAreSwallowed) {
  QuillonPage page(Params{{"FuncID", "3"}});
  // In mode 3 an arrow key is consumed by the control.
  EXPECT_TRUE(page.ctrl->PreTranslateMessage({true, platform::ui::vk::kLeft, false}));
  EXPECT_TRUE(page.ctrl->PreTranslateMessage({true, 'C', true}));
  // A plain C is not consumed; only its Ctrl form is.
  EXPECT_FALSE(page.ctrl->PreTranslateMessage({true, 'C', false}));
  std::string error;
  // The driver sends a key press through the control's window and fills error if it cannot.
  EXPECT_TRUE(platform::ui::driver::PressKey(*page.ctrl, platform::ui::vk::kDown, false, &error)) << error;
}

TEST(QuillonCtrl, DispatchByNameAndDispid) {
  QuillonPage page(Params{}, false);
  com::IDispatch* d = page.dispatch.Get();
  com::DISPID id = 0;
  ASSERT_EQ(d->GetIDsOfNames("GetStatus", &id), com::S_OK);
  EXPECT_EQ(id, 1);
  // The lowercase receptdate still finds its DISPID, so name lookup ignores case.
  ASSERT_EQ(d->GetIDsOfNames("receptdate", &id), com::S_OK);
  EXPECT_EQ(id, 1);
  ASSERT_EQ(d->GetIDsOfNames("AboutBox", &id), com::S_OK);
  EXPECT_EQ(id, com::DISPID_ABOUTBOX);
  ASSERT_EQ(d->GetIDsOfNames("SystemMaxEstimateFileNum", &id), com::S_OK);
  EXPECT_EQ(id, 27);
  EXPECT_EQ(d->GetIDsOfNames("NoSuchMember", &id), com::DISP_E_UNKNOWNNAME);

  // Before any mode the status is 0, by DISPID 1 as a method.
  com::Variant result;
  // Called as a method, DISPID 1 returns the status as an unsigned 32-bit value.
  ASSERT_EQ(d->Invoke(1, com::DISPATCH_METHOD, {}, &result), com::S_OK);
  EXPECT_EQ(result.Type(), com::VT_UI4);
  EXPECT_EQ(result.AsUI4(), 0u);
  // ReceptDate's DISPID is GetStatus's, so a property get of it finds no property.
  EXPECT_EQ(d->Invoke(1, com::DISPATCH_PROPERTYGET, {}, &result), com::DISP_E_MEMBERNOTFOUND);
  // DISPID 17 has no property get, and 99 has no member at all.
  EXPECT_EQ(d->Invoke(17, com::DISPATCH_PROPERTYGET, {}, &result), com::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(d->Invoke(99, com::DISPATCH_METHOD, {}, &result), com::DISP_E_MEMBERNOTFOUND);

  // The folded properties give an empty text and keep nothing.
  ASSERT_EQ(d->Invoke(20, com::DISPATCH_PROPERTYPUT, {com::Variant::Text("/photos")}, nullptr), com::S_OK);
  // The put is accepted and counted as a change.
  EXPECT_TRUE(page.ctrl->IsModified());
  ASSERT_EQ(d->Invoke(20, com::DISPATCH_PROPERTYGET, {}, &result), com::S_OK);
  EXPECT_EQ(result.Type(), com::VT_BSTR);
  EXPECT_EQ(result.AsText(), "");
  EXPECT_EQ(page.ctrl->GetImageFolder(), "");

  // Creating the window starts mode 0, so the status becomes 1. InvokeByName does the name lookup
  // and the call in one step.
  page.CreateWindow();
  ASSERT_EQ(com::InvokeByName(d, "GetStatus", com::DISPATCH_METHOD, {}, &result), com::S_OK);
  EXPECT_EQ(result.AsUI4(), 1u);
}

TEST(QuillonCtrl, EventsOfTheDialogsCalls) {
  QuillonPage page(Params{{"CGI_ID", "C77"}});
  // Drops the status event from the page's start, so indices 0 and 1 are the two calls below.
  page.events.clear();
  page.ctrl->NotifyReturnButton("B1.x");
  page.ctrl->FireOnScrollResizeInfo();
  ASSERT_EQ(page.events.size(), 2u);
  EXPECT_EQ(page.events[0].id, CQuillonCtrl::kDispidOnClickedReturnBtn);
  // The return-button event carries CGI_ID first, then the button name passed in.
  EXPECT_EQ(page.events[0].args.at(0).AsText(), "C77");
  EXPECT_EQ(page.events[0].args.at(1).AsText(), "B1.x");
  EXPECT_EQ(page.events[1].id, CQuillonCtrl::kDispidOnScrollResizeInfo);
  EXPECT_TRUE(page.events[1].args.empty());
}

TEST(QuillonCtrl, FatalErrorShowsTheCloseButton) {
  QuillonPage page(Params{});
  page.ctrl->ShowFatalError("サーバエラー");
  // A fatal error switches to mode 5 with status 3. The text goes into the upload dialog's
  // message, and its button becomes a visible close button while the progress item is hidden.
  EXPECT_EQ(page.ctrl->GetMode(), 5);
  EXPECT_EQ(page.ctrl->GetStatus(), 3u);
  quillon::CUploadDialog& upload = *page.ctrl->UploadDialog();
  EXPECT_EQ(upload.ItemText(quillon::CUploadDialog::kIdMessage), "サーバエラー");
  EXPECT_EQ(upload.ItemText(quillon::CUploadDialog::kIdButton), "閉じる");
  EXPECT_TRUE(upload.IsItemVisible(quillon::CUploadDialog::kIdButton));
  EXPECT_FALSE(upload.IsItemVisible(quillon::CUploadDialog::kIdProgress));
  page.events.clear();
  std::string error;
  ASSERT_TRUE(platform::ui::driver::Click(upload, quillon::CUploadDialog::kIdButton, &error)) << error;
  // Clicking that button reports status 9 to the host.
  EXPECT_EQ(page.Statuses(), std::vector<unsigned>{9});
}

TEST(QuillonCtrl, TheHostMayReleaseTheControlWhenItHearsOfAStatus) {
  QuillonPage page(Params{{"FuncID", "0"}});
  // Kept as a raw pointer so ShowMode can be called even though the page drops its reference
  // inside the event.
  CQuillonCtrl* ctrl = page.ctrl;
  com::ComPtr<com::EventSink> releaser =
      com::MakeObject<com::EventSink>(quillon::kIidDQuillonEvents, [&page](com::DISPID id, const std::vector<com::Variant>&) {
        // Acts only on the status event (DISPID 2) and only once: after the reset, dispatch is
        // empty and later events return.
        if (id != 2 || !page.dispatch) return;
        com::ComPtr<com::IControlWindow> window;
        // Destroys the window and releases the page's reference from within the control's own
        // event, so ShowMode must not touch the control after firing.
        if (com::Succeeded(page.dispatch.As(window))) window->DestroyControlWindow();
        page.dispatch.Reset();
      });
  std::uint32_t cookie = 0;
  ASSERT_EQ(com::Advise(page.dispatch.Get(), quillon::kIidDQuillonEvents, releaser.Get(), &cookie), com::S_OK);
  ctrl->ShowMode(2);  // the control is gone when this returns; the sanitizer build tells a use after its end
  EXPECT_FALSE(page.dispatch);
}

TEST(QuillonCtrl, ImageFolderOnlyWhenItExists) {
  testing_support::TempFolder folder;
  QuillonPage page(Params{{"ImageFolder", "/given"}}, false);
  // GetFirstImageFolder keeps the parameter as given, even though /given does not exist.
  EXPECT_EQ(page.ctrl->GetFirstImageFolder(), "/given");
  page.ctrl->SetImageFolder(folder.path());
  EXPECT_EQ(page.ctrl->GetImageFolder(), folder.path());
  // A folder that does not exist empties the current folder but leaves the first one.
  page.ctrl->SetImageFolder(folder.path() + "/missing");
  EXPECT_EQ(page.ctrl->GetImageFolder(), "");
  EXPECT_EQ(page.ctrl->GetFirstImageFolder(), "/given");
}

TEST(QuillonCtrl, ChildDialogsStandWithTheirControls) {
  QuillonPage page(Params{{"FuncID", "0"}});
  quillon::CFormDialog& form = *page.ctrl->FormDialog();
  struct Item {
    int id;
    const char* caption;
  } items[] = {{264, "フォルダ参照"}, {207, "参照"}, {229, "表示"}, {205, "確定"}, {208, "ファイル選択へ戻る"},
               {289, "前へ"}, {290, "前へ"}, {291, "次へ"}, {295, "次へ"}, {409, "←"}, {427, "→"},
               {476, "画像を全て選択"}, {487, "選択を解除"}, {231, "画像一括サイズ変更"}, {344, "添付ファイル追加"},
               {346, "ダウンロード"}, {230, "選択した添付ファイルを削除"}, {260, ""}, {440, "拡大"}};
  // Each form item exists with its caption; item 260 has an empty caption.
  for (const Item& item : items) {
    EXPECT_TRUE(form.HasItem(item.id)) << item.id;
    EXPECT_EQ(form.ItemText(item.id), item.caption) << item.id;
  }
  // Combo 431 holds 4 entries.
  EXPECT_EQ(form.ComboCount(431), 4);
  EXPECT_TRUE(form.HasItem(479));
  quillon::CUploadDialog& upload = *page.ctrl->UploadDialog();
  for (int id : {1001, 1003, 1004, 1005}) EXPECT_TRUE(upload.HasItem(id)) << id;
  // Item 1003 starts hidden in mode 0.
  EXPECT_FALSE(upload.IsItemVisible(1003));
  EXPECT_EQ(upload.ItemText(1001), "画像登録・削除画面へ");
  // Both dialogs cover the control's whole window.
  EXPECT_EQ(form.WindowRect(), ui::RectAt(0, 0, 8000, 18500));
  // Stores a picture of mode 0; the test only needs the save to succeed.
  EXPECT_TRUE(form.SaveScreenshot(testing_support::ShotsFolder("quillon") + "/quillon_mode0.png"));
}

TEST(QuillonCtrl, GoesOnWithoutADialogThatCouldNotBeMade) {
  for (int which : {1, 2}) {
    // 1 fails the form dialog's allocation, the first nothrow new during creation; 2 fails the
    // upload dialog's.
    g_failNothrowNew = which;
    QuillonPage page(Params{{"FuncID", "0"}});
    // Reset right after creation so that nothing else fails.
    g_failNothrowNew = 0;
    // Exactly one stop box naming code SE0002 is requested, and the start still reports status 1.
    ASSERT_EQ(page.services.Requests().size(), 1u) << which;
    EXPECT_EQ(page.services.Requests()[0].box.icon, ui::BoxIcon::Stop);
    EXPECT_NE(page.services.Requests()[0].box.text.find("(SE0002)"), std::string::npos);
    EXPECT_EQ(page.ctrl->FormDialog() == nullptr, which == 1);
    EXPECT_EQ(page.ctrl->UploadDialog() == nullptr, which == 2);
    EXPECT_EQ(page.Statuses(), std::vector<unsigned>{1});
    // Mode changes, a fatal error and keys must all work with one dialog missing.
    for (int mode : {2, 5, 0}) page.ctrl->ShowMode(mode);
    page.ctrl->ShowFatalError("x");
    EXPECT_TRUE(page.ctrl->PreTranslateMessage({true, platform::ui::vk::kLeft, false}));
    // A key meant for the missing dialog goes nowhere.
    page.ctrl->ShowMode(which == 1 ? 0 : 2);
    EXPECT_TRUE(page.ctrl->PreTranslateMessage({true, platform::ui::vk::kLeft, false}));
  }
}

TEST(QuillonCtrl, ReleasedWithoutAWindowFreesItsDialogs) {
  QuillonPage page(Params{}, false);
  // The dialogs are made even though the control has no window.
  EXPECT_NE(page.ctrl->FormDialog(), nullptr);
  // The page's end releases the control that never had a window; the sanitizer build tells a leak.
}

}  // namespace
