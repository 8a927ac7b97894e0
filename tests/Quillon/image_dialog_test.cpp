// The image dialog as a person uses it (driven while its modal loop runs) and as the batch resize uses it:
// set-up in edit and view mode, turns, the recommended size and its preview, confirm and cancel, the panel and
// the picture as painted at 96 and 120 DPI, and pictures of it for people to look at.
#include "CImageDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImageBuffer.h"
#include "JpegFile.h"
#include "fakes.h"
#include "image_test_support.h"
#include "platform/attributes.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/folder_search.h"
#include "platform/folders.h"
#include "platform/ui/application.h"
#include "platform/ui/driver.h"
#include "quillon_host.h"
#include "test_support.h"

namespace {

namespace ui = platform::ui;
using quillon::CImageBuffer;
using quillon::CImageDialog;
using quillon_test::Params;
using quillon_test::QuillonPage;
using testing_support::ReadRaw;
using testing_support::WriteRaw;

// The time key every record carries; the painting test expects the panel to show it as "2024/05/01
// 09:30:00".
constexpr char kTimeKey[] = "20240501093000";

// The dialog on one photo, with the record and the thumbnail the form would hand it.
struct Subject {
  // The byte count the record points at. The dialog is expected to rewrite it while it runs, for
  // example to the preview's size after a shrink, and to put it back on cancel.
  std::int64_t size = 0;
  CImageDialog::Record record;
  CImageBuffer thumbnail;
  // Declared last, so it is destroyed first, before the size, record and thumbnail it was given
  // pointers to. Subject lives on the heap so those addresses stay put once Make returns it.
  std::unique_ptr<CImageDialog> dlg;
};

// The defaults are edit mode on a staged photo, with limits 600 and 480, and both the record and
// the thumbnail handed over. Cases change single fields with designated initializers.
struct Options {
  bool editable = true;
  int autoWidth = 600;
  int autoHeight = 480;
  bool staged = true;
  bool withRecord = true;
  bool withThumbnail = true;
};

class ImageDialogTest : public testing::Test {
 protected:
  // Every test starts at 96 DPI; tests that need 120 call Open again.
  void SetUp() override { Open(96); }
  // Injected file faults are cleared here as well, so an assertion that returns early cannot leave
  // rename failures behind for the next test.
  void TearDown() override { platform::ClearFaults(); }

  // The control (without a window of its own, so nothing but the dialog runs) on a screen of dpi.
  void Open(int dpi) {
    // The old control goes before the DPI changes, so the new one is built on a screen of the new
    // DPI and the two never coexist.
    page.reset();
    env.env.dpiX = env.env.dpiY = dpi;
    page = std::make_unique<QuillonPage>(Params{{"FuncID", "0"}}, false);
  }

  std::string PathFor(const std::string& name, bool staged = true) const {
    // Staged photos lie under ImageUploadTemp in the test's folder, the others directly in it,
    // matching the staged flag the dialog is given.
    return staged ? dir / ("ImageUploadTemp/" + name) : dir / name;
  }

  // A JPEG photo of smooth content, as a camera would leave it.
  std::string Photo(const std::string& name, int width, int height, bool staged = true) {
    const std::string path = PathFor(name, staged);
    // The staging folder is made even for an unstaged photo; it is harmless there.
    EXPECT_TRUE(platform::MakeFolders(dir / "ImageUploadTemp"));
    const image_test::Picture p = image_test::Gradient(width, height);
    EXPECT_EQ(quillon::WriteJpegFile(path, p.rgb.data(), width, height, 90), 1);
    return path;
  }

  std::unique_ptr<Subject> Make(const std::string& name, const Options& o = {}) {
    auto s = std::make_unique<Subject>();
    const std::string path = PathFor(name, o.staged);
    // A missing file leaves the record at 0 bytes, as the missing-photo cases need.
    s->size = platform::IsFile(path) ? platform::FileSize(path) : 0;
    // The record holds the address of s->size, so every change the dialog makes to the size can be
    // read back from the Subject.
    s->record = CImageDialog::Record{name, kTimeKey, &s->size, o.editable};
    // The thumbnail is loaded scaled to 194; a 400×300 photo gives 194×145. It is then converted
    // to the bitmap format the tests expect to find again after a confirm.
    if (platform::IsFile(path) && s->thumbnail.LoadScaled(path, 194) == 0) {
      s->thumbnail.ConvertTo(quillon::kFormatBitmap);
    }
    // Messages from earlier cases or set-up are dropped, so each case sees only those raised from
    // building the dialog onward.
    messages.Clear();
    s->dlg = std::make_unique<CImageDialog>(*page->ctrl, o.withRecord ? &s->record : nullptr,
                                            o.withThumbnail ? &s->thumbnail : nullptr, dir.path(), o.staged,
                                            o.autoWidth, o.autoHeight);
    return s;
  }

  // Runs the dialog modally; act drives it from inside its loop and must end it. A dialog left open fails the
  // test and is ended with -2.
  int RunModal(CImageDialog& dlg, const std::function<void()>& act) {
    // The checking task can still be queued after DoModal has returned and the dialog is gone. The
    // shared flag, captured by value, outlives this frame and tells that task to do nothing then.
    auto alive = std::make_shared<bool>(true);
    bool ran = false;
    // Posted before DoModal, so it runs inside the dialog's own modal loop.
    ui::PostTask([&, alive] {
      ran = true;
      // Pending set-up messages are handled first, so act finds the dialog fully initialised.
      ui::DispatchPendingMessages();
      act();
      // Queued behind everything act caused. If the dialog is still modal by then, act forgot to
      // end it, and ending it with -2 keeps the loop from hanging the test.
      ui::PostTask([alive, &dlg] {
        if (*alive && dlg.IsModal()) {
          ADD_FAILURE() << "the dialog is still open";
          dlg.EndDialog(-2);
        }
      });
    });
    const int result = dlg.DoModal();
    *alive = false;
    // Proves the modal loop actually ran the posted task; a DoModal that returned at once would
    // otherwise pass silently.
    EXPECT_TRUE(ran);
    return result;
  }

  static void Click(CImageDialog& dlg, int id) {
    std::string error;
    // The driver refuses hidden or disabled controls and reports why, which is shown with the
    // failure.
    EXPECT_TRUE(ui::driver::Click(dlg, id, &error)) << id << ": " << testing_support::Show(error);
  }

  // The text painted at (x, y), shown as UTF-8 (compare with Shown).
  static std::string TextAt(const ui::RecordingPainter& p, int x, int y) {
    // The first text call painted exactly at (x, y) is returned. "(none)" makes a missing text
    // show up in the failure instead of matching an empty string.
    for (const ui::PaintCall& c : p.Of(ui::PaintOp::Text)) {
      if (c.x == x && c.y == y) return testing_support::Show(c.text);
    }
    return "(none)";
  }
  // Both sides go through the same conversion, so painted CP932 text compares equal to the
  // expected UTF-8 literal.
  static std::string Shown(const std::string& cp932) { return testing_support::Show(cp932); }

  static void Dimensions(const std::string& jpeg, int& width, int& height) {
    int components = 0;
    // Zeroed first, so an unreadable file reports 0×0 instead of leftover values.
    width = height = 0;
    EXPECT_TRUE(quillon::ReadJpegFile(jpeg, width, height, components)) << jpeg;
  }

  // The page is declared after the environment and the folder, so it is destroyed before them.
  testing_support::FakeEnvironmentScope env;
  testing_support::TempFolder dir;
  // Records each message the image code shows as an id with its argument; shown[i].second is the
  // argument.
  image_test::RecordedMessages messages;
  std::unique_ptr<QuillonPage> page;
};

// Rounds up to whole kilobytes: 1025 bytes gives (1025 + 1023) / 1024 = 2, so "2 KB", and 0 bytes
// gives "0 KB".
std::string Kb(std::int64_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KB"; }

// With the default limits, 2000×1500 becomes 600×450 and 1500×2000 becomes 450×600, not 360×480. A
// 2000×2 photo ends 1 pixel high rather than 0.6 rounded to 0.
TEST_F(ImageDialogTest, RecommendedSizeWithItsPreview) {
  struct Case {
    const char* name;
    int width, height;
    bool enabled;
    int newWidth, newHeight;
  } cases[] = {
      {"landscape", 2000, 1500, true, 600, 450},
      {"portrait", 1500, 2000, true, 450, 600},
      {"fits", 600, 400, false, 600, 400},
      {"one pixel high stays one pixel", 2000, 2, true, 600, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rewrites the same name, so no photo from an earlier case remains.
    const std::string photo = Photo("P0001.jpg", c.width, c.height);
    const std::string before = ReadRaw(photo);
    auto s = Make("P0001.jpg");
    CImageDialog& dlg = *s->dlg;
    std::int64_t previewSize = -1;
    const int result = RunModal(dlg, [&] {
      // The recommended size is offered only when the photo is larger than the limits; 600×400 is
      // not.
      EXPECT_EQ(dlg.IsItemEnabled(CImageDialog::kIdRecommended), c.enabled);
      if (c.enabled) Click(dlg, CImageDialog::kIdRecommended);
      EXPECT_EQ(dlg.WorkingImage()->Width(), c.newWidth);
      EXPECT_EQ(dlg.WorkingImage()->Height(), c.newHeight);
      if (!c.enabled) {
        EXPECT_FALSE(platform::Exists(photo + ".tmp"));
      } else {
        // The preview lies beside the photo, and the panel shows its size until the dialog ends.
        ASSERT_TRUE(platform::IsFile(photo + ".tmp"));
        int w = 0, h = 0;
        Dimensions(photo + ".tmp", w, h);
        EXPECT_EQ(w, c.newWidth);
        EXPECT_EQ(h, c.newHeight);
        previewSize = platform::FileSize(photo + ".tmp");
        // While the dialog is open, the record's size follows the preview file, not the photo.
        EXPECT_EQ(s->size, previewSize);
        ui::RecordingPainter p;
        dlg.Paint(p);
        EXPECT_EQ(TextAt(p, 930, 75), Shown(Kb(previewSize)));
        EXPECT_EQ(TextAt(p, 930, 95),
                  Shown(std::to_string(c.newWidth) + "×" + std::to_string(c.newHeight) + " ピクセル"));
        // Shrunk, the photo can be confirmed but not shrunk again.
        EXPECT_TRUE(dlg.IsItemEnabled(CImageDialog::kIdConfirm));
        EXPECT_FALSE(dlg.IsItemEnabled(CImageDialog::kIdRecommended));
      }
      Click(dlg, CImageDialog::kIdClose);
    });
    // Closing is a cancel, whether or not the photo was shrunk.
    EXPECT_EQ(result, ui::kIdCancel);
    // Cancelled: the photo as it was, the record back at its size; the preview stays.
    EXPECT_EQ(ReadRaw(photo), before);
    EXPECT_EQ(s->size, static_cast<std::int64_t>(before.size()));
    // Cancelling leaves the preview file on disk, and only when one was made.
    EXPECT_EQ(platform::Exists(photo + ".tmp"), c.enabled);
    EXPECT_TRUE(messages.shown.empty());
    // Removed by hand so the next case starts with no preview beside its photo.
    platform::DeleteFile(photo + ".tmp");
  }
}

// The cases expect the longer side to be brought to the larger limit: 400×300 with limits 100 and
// 60 becomes 100×75, not 80×60. Four turns still enable confirm yet write nothing, while a turn
// followed by its undo disables confirm again.
TEST_F(ImageDialogTest, TurnsAndConfirm) {
  struct Case {
    const char* name;
    std::vector<int> clicks;  // before confirm (711, 712, 292)
    bool confirmEnabled;
    bool written;
    int fileWidth, fileHeight;    // the photo afterwards
    int thumbWidth, thumbHeight;  // the form's thumbnail afterwards
  } cases[] = {
      {"nothing done", {}, false, false, 400, 300, 194, 145},
      {"turn and back", {711, 712}, false, false, 400, 300, 194, 145},
      {"four turns", {711, 711, 711, 711}, true, false, 400, 300, 194, 145},
      {"one turn right", {711}, true, true, 300, 400, 145, 194},
      {"three turns left", {712, 712, 712}, true, true, 300, 400, 145, 194},
      {"two turns", {712, 712}, true, true, 400, 300, 194, 145},
      // Smaller than the thumbnail on both sides: the thumbnail becomes the photo itself.
      {"shrunk below the thumbnail", {292}, true, true, 100, 75, 100, 75},
      {"turned and shrunk", {711, 292}, true, true, 75, 100, 75, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string photo = Photo("P0002.jpg", 400, 300);
    const std::string before = ReadRaw(photo);
    // The last-write time is captured so an unwritten photo can be shown to keep it to the
    // nanosecond.
    const platform::FileTime mtimeBefore = [&] {
      platform::FileTime t{};
      platform::GetFileTimes(photo, nullptr, &t);
      return t;
    }();
    Options o;
    o.autoWidth = 100;
    o.autoHeight = 60;
    auto s = Make("P0002.jpg", o);
    CImageDialog& dlg = *s->dlg;
    // A 400×300 photo scaled to 194 is 194 wide, the thumbnail width every unwritten case expects
    // to keep.
    ASSERT_EQ(s->thumbnail.Width(), 194);
    const image_test::Picture thumbBefore = image_test::PictureOf(s->thumbnail);
    const int result = RunModal(dlg, [&] {
      EXPECT_FALSE(dlg.IsItemEnabled(CImageDialog::kIdConfirm));
      for (int id : c.clicks) Click(dlg, id);
      EXPECT_EQ(dlg.IsItemEnabled(CImageDialog::kIdConfirm), c.confirmEnabled);
      if (c.confirmEnabled) {
        Click(dlg, CImageDialog::kIdConfirm);
      } else {
        // A disabled button cannot be pressed; confirm it the way the dialog would.
        dlg.EndDialog(ui::kIdOk);
      }
    });
    EXPECT_EQ(result, ui::kIdOk);
    int w = 0, h = 0;
    Dimensions(photo, w, h);
    EXPECT_EQ(w, c.fileWidth);
    EXPECT_EQ(h, c.fileHeight);
    if (!c.written) {
      EXPECT_EQ(ReadRaw(photo), before);
      platform::FileTime mtime{};
      platform::GetFileTimes(photo, nullptr, &mtime);
      EXPECT_EQ(mtime.seconds, mtimeBefore.seconds);
      EXPECT_EQ(mtime.nanoseconds, mtimeBefore.nanoseconds);
      EXPECT_EQ(image_test::PictureOf(s->thumbnail), thumbBefore);
    }
    // After OK the record's size matches the file on disk, whether or not it was rewritten.
    EXPECT_EQ(s->size, platform::FileSize(photo));
    EXPECT_EQ(s->thumbnail.Width(), c.thumbWidth);
    EXPECT_EQ(s->thumbnail.Height(), c.thumbHeight);
    // A rebuilt thumbnail stays in the bitmap format the form uses.
    EXPECT_EQ(s->thumbnail.Format(), quillon::kFormatBitmap);
    EXPECT_TRUE(messages.shown.empty());
    platform::DeleteFile(photo + ".tmp");
  }
}

// Turning 64×32 once must give 32×64 on disk. The reference is the same file turned by
// Rotate90(true), the direction the turn-right button is expected to match.
TEST_F(ImageDialogTest, ATurnedPhotoIsWrittenAsTurned) {
  const std::string photo = Photo("P0003.jpg", 64, 32);
  auto s = Make("P0003.jpg");
  CImageDialog& dlg = *s->dlg;
  CImageBuffer turned;
  ASSERT_EQ(turned.Load(photo, quillon::kImageFileJpeg), 0);
  ASSERT_EQ(turned.Rotate90(true), 0);
  const int result = RunModal(dlg, [&] {
    Click(dlg, CImageDialog::kIdTurnRight);
    ui::RecordingPainter p;
    dlg.Paint(p);
    EXPECT_EQ(TextAt(p, 930, 95), Shown("32×64 ピクセル"));
    Click(dlg, CImageDialog::kIdConfirm);
  });
  EXPECT_EQ(result, ui::kIdOk);
  CImageBuffer written;
  ASSERT_EQ(written.Load(photo, quillon::kImageFileJpeg), 0);
  ASSERT_EQ(written.Width(), 32);
  ASSERT_EQ(written.Height(), 64);
  // A second JPEG generation of the turned picture: close to it, pixel by pixel.
  const image_test::Picture a = image_test::PictureOf(written), b = image_test::PictureOf(turned);
  int worst = 0;
  // Worst per-channel difference over every byte of the two pictures; a re-encoded JPEG differs a
  // little everywhere, hence the tolerance of 24.
  for (std::size_t i = 0; i < a.rgb.size(); ++i) worst = std::max(worst, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
  EXPECT_LT(worst, 24);
}

// Both endings, the Close button and the Esc key, must undo a turn and a shrink alike: same bytes,
// same size, same thumbnail, result kIdCancel.
TEST_F(ImageDialogTest, CancelOrCloseLeavesThePhoto) {
  struct Case {
    const char* name;
    std::function<void(CImageDialog&)> close;
  } cases[] = {
      {"button", [](CImageDialog& d) { Click(d, CImageDialog::kIdClose); }},
      {"Esc", [](CImageDialog& d) { EXPECT_TRUE(ui::driver::PressKey(d, ui::vk::kEscape)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 1200×900 is above the 600 limit, so the recommended size is enabled for the shrink.
    const std::string photo = Photo("P0004.jpg", 1200, 900);
    const std::string before = ReadRaw(photo);
    auto s = Make("P0004.jpg");
    const image_test::Picture thumbBefore = image_test::PictureOf(s->thumbnail);
    CImageDialog& dlg = *s->dlg;
    const int result = RunModal(dlg, [&] {
      Click(dlg, CImageDialog::kIdTurnLeft);
      Click(dlg, CImageDialog::kIdRecommended);
      // The shrink has already rewritten the record's size while the dialog runs.
      EXPECT_NE(s->size, static_cast<std::int64_t>(before.size()));
      c.close(dlg);
    });
    EXPECT_EQ(result, ui::kIdCancel);
    EXPECT_EQ(ReadRaw(photo), before);
    EXPECT_EQ(s->size, static_cast<std::int64_t>(before.size()));
    EXPECT_EQ(image_test::PictureOf(s->thumbnail), thumbBefore);
    EXPECT_TRUE(messages.shown.empty());
  }
}

TEST_F(ImageDialogTest, SetUpInEditAndViewMode) {
  struct Case {
    const char* name;
    const char* file;  // what the photo file holds: "jpeg", "garbage", or nullptr for none
    Options options;
    const char* title;
    const char* close;
    bool buttonsShown;
    bool valid;
    std::vector<int> messages;
  } cases[] = {
      {"edit", "jpeg", {}, "画像編集", "キャンセル", true, true, {}},
      {"view", "jpeg", {.editable = false}, "画像拡大", "閉じる", false, true, {}},
      {"view of the image folder", "jpeg", {.editable = false, .staged = false}, "画像拡大", "閉じる", false, true, {}},
      {"missing photo", nullptr, {}, "画像編集", "閉じる", true, false, {quillon::kMsgImageMissing}},
      {"unreadable photo", "garbage", {}, "画像編集", "閉じる", true, false, {quillon::kMsgImageUnreadable}},
      {"no record", "jpeg", {.withRecord = false}, "画像拡大", "閉じる", false, false, {quillon::kMsgImageMissing}},
      {"no thumbnail", "jpeg", {.withThumbnail = false}, "画像編集", "閉じる", true, false,
       {quillon::kMsgImageMissing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The index of the case, from the pointer difference, gives each case its own file (P0.jpg,
    // P1.jpg, and so on), so nothing carries over between cases.
    const std::string name = std::string("P") + std::to_string(&c - cases) + ".jpg";
    const std::string path = PathFor(name, c.options.staged);
    if (c.file && std::string(c.file) == "jpeg") Photo(name, 320, 240, c.options.staged);
    if (c.file && std::string(c.file) == "garbage") {
      ASSERT_TRUE(platform::MakeFolders(dir / "ImageUploadTemp"));
      // Text that is not JPEG data, to reach the unreadable-photo path.
      WriteRaw(path, "not a JPEG at all");
    }
    auto s = Make(name, c.options);
    CImageDialog& dlg = *s->dlg;
    const int result = RunModal(dlg, [&] {
      EXPECT_EQ(dlg.Text(), c.title);
      EXPECT_EQ(dlg.ItemText(CImageDialog::kIdClose), c.close);
      EXPECT_EQ(dlg.IsImageValid(), c.valid);
      // The path is expected to be empty unless both a record and a thumbnail were given.
      EXPECT_EQ(dlg.PhotoPath(), c.options.withRecord && c.options.withThumbnail ? path : "");
      for (int id : {CImageDialog::kIdTurnRight, CImageDialog::kIdTurnLeft, CImageDialog::kIdRecommended,
                     CImageDialog::kIdConfirm}) {
        // Without a record the dialog is expected to act as a viewer: title 画像拡大 and no edit
        // buttons.
        EXPECT_EQ(dlg.IsItemVisible(id), c.buttonsShown) << id;
        // Only a valid photo offers a change; a 320 × 240 photo fits and has nothing to confirm yet.
        const bool enabled = c.valid && (id == CImageDialog::kIdTurnRight || id == CImageDialog::kIdTurnLeft);
        if (c.buttonsShown) {
          EXPECT_EQ(dlg.IsItemEnabled(id), enabled) << id;
        }
      }
      EXPECT_TRUE(dlg.IsItemEnabled(CImageDialog::kIdClose));
      Click(dlg, CImageDialog::kIdClose);
    });
    EXPECT_EQ(result, ui::kIdCancel);
    EXPECT_EQ(messages.Ids(), c.messages);
    // The missing-photo message carries the file name, or an empty argument when there was no
    // record.
    if (c.messages == std::vector<int>{quillon::kMsgImageMissing}) {
      EXPECT_EQ(messages.shown[0].second, c.options.withRecord ? name : "");
    }
    if (c.messages == std::vector<int>{quillon::kMsgImageUnreadable}) {
      // The unreadable-photo message carries the full path.
      EXPECT_EQ(messages.shown[0].second, path);
    }
  }
}

TEST_F(ImageDialogTest, ANameWithAnAmpersand) {
  const std::string photo = Photo("A&B.jpg", 64, 48);
  auto s = Make("A&B.jpg");
  CImageDialog& dlg = *s->dlg;
  RunModal(dlg, [&] {
    EXPECT_TRUE(dlg.IsImageValid());
    EXPECT_EQ(dlg.PhotoPath(), photo);
    // Doubled, so that the label shows the ampersand itself and no mnemonic.
    EXPECT_EQ(dlg.ItemText(CImageDialog::kIdFileName), "A&&B.jpg");
    Click(dlg, CImageDialog::kIdClose);
  });
}

// The panel as the control draws it, moved to the right of the picture area (by 450 pixels at 96 DPI and 352 at
// 120), and the picture fitted into its area.
TEST_F(ImageDialogTest, PaintingGeometry) {
  // Panel geometry per DPI: the white frame, the three heading bars, the x of the headings and
  // their three y values, and the x of the information texts.
  struct Panel {
    ui::Rect frame;
    ui::Rect bars[3];
    int headingX;
    int headingY[3];
    int textX;
  };
  const Panel at96{{920, 1, 1275, 320},
                   {{921, 2, 1274, 27}, {921, 130, 1274, 155}, {921, 215, 1274, 240}},
                   925,
                   {5, 133, 218},
                   930};
  const Panel at120{{770, 1, 1073, 300},
                    {{771, 2, 1072, 27}, {771, 120, 1072, 145}, {771, 200, 1072, 225}},
                    775,
                    {5, 123, 203},
                    780};
  struct Case {
    const char* name;
    int dpi;
    bool editable;
    int width, height;
    ui::Rect area;
    ui::Rect bitmap;
  } cases[] = {
      {"landscape 96", 96, true, 2000, 1500, {0, 0, 900, 500}, {117, 0, 783, 500}},
      {"landscape 120", 120, true, 2000, 1500, {0, 0, 750, 500}, {42, 0, 708, 500}},
      {"small keeps its size", 96, true, 300, 200, {0, 0, 900, 500}, {300, 150, 600, 350}},
      {"as wide as the area", 96, true, 900, 300, {0, 0, 900, 500}, {0, 100, 900, 400}},
      {"tall", 96, false, 400, 1000, {0, 0, 900, 500}, {350, 0, 550, 500}},
      {"wide, view mode at 120", 120, false, 2000, 100, {0, 0, 750, 500}, {0, 231, 750, 268}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.dpi);
    Photo("P0005.jpg", c.width, c.height);
    Options o;
    o.editable = c.editable;
    auto s = Make("P0005.jpg", o);
    CImageDialog& dlg = *s->dlg;
    const Panel& panel = c.dpi == 96 ? at96 : at120;
    RunModal(dlg, [&] {
      ui::RecordingPainter p;
      dlg.Paint(p);
      const auto fills = p.Of(ui::PaintOp::Fill);
      const auto frames = p.Of(ui::PaintOp::Frame);
      const auto texts = p.Of(ui::PaintOp::Text);
      const auto bitmaps = p.Of(ui::PaintOp::Bitmap);
      // Exactly one bitmap is drawn, and its source is the full-size photo scaled at draw time.
      ASSERT_EQ(bitmaps.size(), 1u);
      EXPECT_EQ(bitmaps[0].rect, c.bitmap) << ui::Describe(bitmaps[0]);
      EXPECT_EQ(bitmaps[0].bitmapWidth, c.width);
      EXPECT_EQ(bitmaps[0].bitmapHeight, c.height);
      ASSERT_FALSE(fills.empty());
      // The last fill is the grey picture area and the first the white panel, so the checks also
      // pin the painting order.
      EXPECT_EQ(fills.back().rect, c.area);
      EXPECT_EQ(fills.back().colour, ui::Rgb(212, 208, 200));
      EXPECT_EQ(dlg.ItemRect(CImageDialog::kIdPicture), c.area);
      ASSERT_EQ(frames.size(), 1u);
      EXPECT_EQ(frames[0].rect, panel.frame);
      EXPECT_EQ(frames[0].colour, ui::Rgb(0, 0, 0));
      EXPECT_EQ(fills.front().rect, panel.frame);
      EXPECT_EQ(fills.front().colour, ui::Rgb(255, 255, 255));
      EXPECT_EQ(dlg.ItemRect(CImageDialog::kIdInfoPanel), panel.frame);
      // The heading bars are the fills in the bar colour (102, 204, 255).
      std::vector<ui::Rect> bars;
      for (const ui::PaintCall& f : fills) {
        if (f.colour == ui::Rgb(102, 204, 255)) bars.push_back(f.rect);
      }
      // In view mode only the first bar and its heading are painted.
      if (!c.editable) {
        // The name alone under its heading: no information texts, no headings of the hidden buttons.
        EXPECT_EQ(bars, std::vector<ui::Rect>{panel.bars[0]});
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(TextAt(p, panel.headingX, panel.headingY[0]), Shown("画像ファイル情報"));
        Click(dlg, CImageDialog::kIdClose);
        return;
      }
      EXPECT_EQ(bars, (std::vector<ui::Rect>{panel.bars[0], panel.bars[1], panel.bars[2]}));
      const char* headings[] = {"画像ファイル情報", "画像の回転", "画像のサイズ変更"};
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TextAt(p, panel.headingX, panel.headingY[i]), Shown(headings[i]));
      }
      EXPECT_EQ(TextAt(p, panel.textX, 55), Shown("2024/05/01 09:30:00"));
      EXPECT_EQ(TextAt(p, panel.textX, 75), Shown(Kb(s->size)));
      EXPECT_EQ(TextAt(p, panel.textX, 95),
                Shown(std::to_string(c.width) + "×" + std::to_string(c.height) + " ピクセル"));
      for (const ui::PaintCall& t : texts) {
        const bool heading = t.y == panel.headingY[0] || t.y == panel.headingY[1] || t.y == panel.headingY[2];
        // Headings in bold (700) on their bars, transparent; every other text in normal weight
        // (400) on opaque white.
        EXPECT_EQ(t.font.face, "ＭＳ Ｐゴシック");
        EXPECT_EQ(t.font.weight, heading ? 700 : 400) << testing_support::Show(t.text);
        EXPECT_EQ(t.colour, ui::Rgb(0, 0, 0));
        // The information texts are drawn on white, the headings on their bars.
        EXPECT_EQ(t.transparent, heading);
        if (!heading) {
          EXPECT_EQ(t.background, ui::Rgb(255, 255, 255));
        }
      }
      // Every control of the panel lies inside the dialog, the turns and the size under their headings inside
      // the frame, and no two controls overlap.
      const ui::Rect client = dlg.ClientRect();
      const int ids[] = {CImageDialog::kIdFileName, CImageDialog::kIdTurnRight, CImageDialog::kIdTurnLeft,
                         CImageDialog::kIdRecommended, CImageDialog::kIdConfirm, CImageDialog::kIdClose};
      for (int id : ids) {
        const ui::Rect r = dlg.ItemRect(id);
        // Each control starts at or right of the panel's left edge and ends inside the dialog's
        // client area.
        EXPECT_TRUE(r.left >= panel.frame.left && r.right <= client.right && r.bottom <= client.bottom) << id;
        for (int other : ids) {
          const ui::Rect q = dlg.ItemRect(other);
          // Half-open comparisons, so controls that only share an edge do not count as
          // overlapping.
          const bool overlap = r.left < q.right && q.left < r.right && r.top < q.bottom && q.top < r.bottom;
          if (other != id) {
            EXPECT_FALSE(overlap) << id << " and " << other;
          }
        }
      }
      for (int id : {CImageDialog::kIdTurnRight, CImageDialog::kIdTurnLeft}) {
        // The turn buttons sit between the second and third bars, the recommended-size button
        // between the third bar and the frame's bottom.
        EXPECT_GE(dlg.ItemRect(id).top, panel.bars[1].bottom);
        EXPECT_LE(dlg.ItemRect(id).bottom, panel.bars[2].top);
      }
      EXPECT_GE(dlg.ItemRect(CImageDialog::kIdRecommended).top, panel.bars[2].bottom);
      EXPECT_LE(dlg.ItemRect(CImageDialog::kIdRecommended).bottom, panel.frame.bottom);
      Click(dlg, CImageDialog::kIdClose);
    });
    // Removed so the next case, possibly at another DPI, writes the photo afresh.
    platform::DeleteFile(PathFor("P0005.jpg"));
  }
}

// SetUpForBatch prepares the dialog without a window, so Paint can be called directly. The size is
// read through the record's pointer on each paint, so changing s->size changes the text. 5 << 32
// bytes checks a 64-bit count: 20971520 KB exactly.
TEST_F(ImageDialogTest, SizeInKilobytesRoundsUp) {
  Photo("P0006.jpg", 16, 16);
  auto s = Make("P0006.jpg");
  ASSERT_EQ(s->dlg->SetUpForBatch(), 0);
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {{0, "0 KB"}, {1, "1 KB"}, {1024, "1 KB"}, {1025, "2 KB"}, {5LL << 32, "20971520 KB"}};
  for (const auto& c : cases) {
    s->size = c.bytes;
    ui::RecordingPainter p;
    s->dlg->Paint(p);
    EXPECT_EQ(TextAt(p, 930, 75), Shown(c.text)) << c.bytes;
  }
}

// The step returns 1 when it shrank the photo and 0 otherwise. A limit of 0 or below, a photo that
// already fits, and a non-editable photo all leave it untouched and show no message.
TEST_F(ImageDialogTest, BatchStep) {
  struct Case {
    const char* name;
    int width, height;
    Options options;
    // With 2, the first rename succeeds and only the second fails; the case still expects the
    // photo unchanged, a result of 0 and one not-saved message.
    int renameFault;  // the nth rename from the step on fails (every one from it with a negative number)
    int result;
    int fileWidth, fileHeight;
    std::vector<int> messages;
  } cases[] = {
      {"shrinks a large photo", 2000, 1500, {}, 0, 1, 600, 450, {}},
      {"portrait", 1500, 2000, {.autoWidth = 480, .autoHeight = 600}, 0, 1, 450, 600, {}},
      {"a very wide one keeps a row", 3000, 2, {}, 0, 1, 600, 1, {}},
      {"fits already", 600, 400, {}, 0, 0, 600, 400, {}},
      {"limit 0", 2000, 1500, {.autoWidth = 0, .autoHeight = 0}, 0, 0, 2000, 1500, {}},
      {"negative limit", 2000, 1500, {.autoWidth = -5, .autoHeight = -600}, 0, 0, 2000, 1500, {}},
      {"not editable", 2000, 1500, {.editable = false}, 0, 0, 2000, 1500, {}},
      {"the preview cannot be written", 2000, 1500, {}, -1, 0, 2000, 1500, {quillon::kMsgImageNotSaved}},
      {"the photo cannot be written", 2000, 1500, {}, 2, 0, 2000, 1500, {quillon::kMsgImageNotSaved}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string photo = Photo("P0007.jpg", c.width, c.height);
    const std::string before = ReadRaw(photo);
    auto s = Make("P0007.jpg", c.options);
    const image_test::Picture thumbBefore = image_test::PictureOf(s->thumbnail);
    ASSERT_EQ(s->dlg->SetUpForBatch(), 0);
    // The batch set-up must not create a window.
    EXPECT_FALSE(s->dlg->IsCreated());
    if (c.renameFault > 0) platform::FailNthCall(platform::FileOp::Rename, c.renameFault);
    if (c.renameFault < 0) platform::FailFromCall(platform::FileOp::Rename, 1);
    EXPECT_EQ(s->dlg->ApplyRecommendedSize(), c.result);
    // Faults are cleared before the checks, so the test's own file calls and the next case run
    // normally.
    platform::ClearFaults();
    int w = 0, h = 0;
    Dimensions(photo, w, h);
    EXPECT_EQ(w, c.fileWidth);
    EXPECT_EQ(h, c.fileHeight);
    // Changed or not, the record's size matches the file afterwards.
    EXPECT_EQ(s->size, platform::FileSize(photo));
    if (c.result == 0) {
      EXPECT_EQ(ReadRaw(photo), before);
      EXPECT_EQ(image_test::PictureOf(s->thumbnail), thumbBefore);
    }
    EXPECT_EQ(messages.Ids(), c.messages);
    platform::DeleteFile(photo + ".tmp");
  }
}

TEST_F(ImageDialogTest, BatchStepOnAMissingPhoto) {
  // The photo is never written, so the record's size is 0.
  auto s = Make("gone.jpg");
  ASSERT_EQ(s->dlg->SetUpForBatch(), 0);
  // Set-up still succeeds but reports the missing photo.
  EXPECT_EQ(messages.Ids(), std::vector<int>{quillon::kMsgImageMissing});
  // The step then does nothing and leaves no preview.
  EXPECT_EQ(s->dlg->ApplyRecommendedSize(), 0);
  EXPECT_FALSE(platform::Exists(PathFor("gone.jpg") + ".tmp"));
}

// A failed rename at confirm must leave the dialog open, with the photo and thumbnail unchanged,
// and the next confirm succeeds: 200×100 turned becomes 100×200, and the thumbnail 194 × 100 / 200
// = 97 wide.
TEST_F(ImageDialogTest, AFailedConfirmKeepsTheDialogOpen) {
  const std::string photo = Photo("P0008.jpg", 200, 100);
  const std::string before = ReadRaw(photo);
  auto s = Make("P0008.jpg");
  const image_test::Picture thumbBefore = image_test::PictureOf(s->thumbnail);
  CImageDialog& dlg = *s->dlg;
  const int result = RunModal(dlg, [&] {
    Click(dlg, CImageDialog::kIdTurnRight);
    // Only the next rename fails, so the retry below meets none.
    platform::FailNthCall(platform::FileOp::Rename, 1);
    Click(dlg, CImageDialog::kIdConfirm);
    platform::ClearFaults();
    EXPECT_TRUE(dlg.IsModal());
    EXPECT_EQ(messages.Ids(), std::vector<int>{quillon::kMsgImageNotSaved});
    EXPECT_EQ(ReadRaw(photo), before);
    EXPECT_EQ(image_test::PictureOf(s->thumbnail), thumbBefore);
    // Tried again, it goes through.
    Click(dlg, CImageDialog::kIdConfirm);
  });
  EXPECT_EQ(result, ui::kIdOk);
  int w = 0, h = 0;
  Dimensions(photo, w, h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(s->thumbnail.Width(), 97);
  EXPECT_EQ(s->thumbnail.Height(), 194);
}

// Each action that runs out of memory must report it and leave everything as it was: turn count,
// working width, a valid image, the file, no preview and the record's size.
TEST_F(ImageDialogTest, OutOfMemoryChangesNothing) {
  struct Case {
    const char* name;
    std::vector<int> before;  // clicks before memory runs out
    int click;                // the click that finds no memory
  } cases[] = {
      {"turn", {}, CImageDialog::kIdTurnRight},
      {"recommended size", {}, CImageDialog::kIdRecommended},
      {"confirm", {CImageDialog::kIdTurnLeft}, CImageDialog::kIdConfirm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string photo = Photo("P0009.jpg", 800, 600);
    const std::string before = ReadRaw(photo);
    auto s = Make("P0009.jpg");
    CImageDialog& dlg = *s->dlg;
    const int result = RunModal(dlg, [&] {
      for (int id : c.before) Click(dlg, id);
      const int turns = dlg.TurnCount();
      const int width = dlg.WorkingImage()->Width();
      // The next pixel allocation fails; 0 switches that off again before the checks.
      quillon::FailNthPixelAllocation(1);
      Click(dlg, c.click);
      quillon::FailNthPixelAllocation(0);
      EXPECT_EQ(messages.Ids(), std::vector<int>{quillon::kMsgOutOfMemory});
      EXPECT_TRUE(dlg.IsModal());
      EXPECT_EQ(dlg.TurnCount(), turns);
      EXPECT_EQ(dlg.WorkingImage()->Width(), width);
      EXPECT_TRUE(dlg.IsImageValid());
      Click(dlg, CImageDialog::kIdClose);
    });
    EXPECT_EQ(result, ui::kIdCancel);
    EXPECT_EQ(ReadRaw(photo), before);
    EXPECT_FALSE(platform::Exists(photo + ".tmp"));
    EXPECT_EQ(s->size, static_cast<std::int64_t>(before.size()));
    messages.Clear();
  }
}

// Pictures for people to look at: edit and view mode, 96 and 120 DPI.
TEST_F(ImageDialogTest, Screenshots) {
  const std::string shots = testing_support::ShotsFolder("quillon");
  for (int dpi : {96, 120}) {
    for (bool editable : {true, false}) {
      Open(dpi);
      // The name mixes Japanese text and an ampersand, so the shots show how the label handles
      // both.
      Photo("見積写真 A&B.jpg", 1600, 1200);
      Options o;
      o.editable = editable;
      auto s = Make("見積写真 A&B.jpg", o);
      CImageDialog& dlg = *s->dlg;
      const std::string path =
          shots + "/image_dialog_" + (editable ? "edit_" : "view_") + std::to_string(dpi) + "dpi.png";
      RunModal(dlg, [&] {
        // In edit mode a turn is made first, so the shot shows the photo changed and confirm
        // enabled.
        if (editable) Click(dlg, CImageDialog::kIdTurnRight);
        // The repaint after the turn is handled before the window is captured.
        ui::DispatchPendingMessages();
        EXPECT_TRUE(dlg.SaveScreenshot(path));
        Click(dlg, CImageDialog::kIdClose);
      });
      // More than 1000 bytes is taken as proof that a real image was saved.
      EXPECT_GT(platform::FileSize(path), 1000);
    }
  }
}

// The dialog with the keyboard alone: Tab goes round the buttons that can be pressed, in the template's order,
// and Space presses them; "変更確定" joins the round once there is a change. A photo that is only shown has
// "閉じる" alone.
TEST_F(ImageDialogTest, TheKeyboardAlone) {
  using D = CImageDialog;
  auto space = [](D& dlg) { EXPECT_TRUE(ui::driver::PressKey(dlg, ui::vk::kSpace)); };
  {
    Photo("P0010.jpg", 2000, 1500);
    auto s = Make("P0010.jpg");
    D& dlg = *s->dlg;
    const int result = RunModal(dlg, [&] {
      dlg.FocusItem(D::kIdClose);
      // Before any change, confirm is left out of the round.
      EXPECT_EQ(ui::driver::TabRound(dlg), (std::vector<int>{D::kIdTurnRight, D::kIdTurnLeft, D::kIdRecommended,
                                                             D::kIdClose}));
      dlg.FocusItem(D::kIdTurnRight);
      // Space on turn right turns the photo, which brings confirm into the round.
      space(dlg);
      ui::DispatchPendingMessages();
      dlg.FocusItem(D::kIdClose);
      EXPECT_EQ(ui::driver::TabRound(dlg), (std::vector<int>{D::kIdTurnRight, D::kIdTurnLeft, D::kIdRecommended,
                                                             D::kIdConfirm, D::kIdClose}));
      dlg.FocusItem(D::kIdRecommended);
      // Tab from the recommended-size button reaches confirm, and Space presses it, so the dialog
      // ends with OK.
      EXPECT_TRUE(ui::driver::PressKey(dlg, ui::vk::kTab));
      space(dlg);
    });
    EXPECT_EQ(result, ui::kIdOk);
    int width = 0, height = 0;
    Dimensions(PathFor("P0010.jpg"), width, height);
    // The photo on disk is turned but not shrunk, since the recommended size was never pressed.
    EXPECT_EQ(width, 1500);
    EXPECT_EQ(height, 2000);
  }
  {
    Photo("P0011.jpg", 320, 240);
    auto s = Make("P0011.jpg", Options{.editable = false});
    D& dlg = *s->dlg;
    const int result = RunModal(dlg, [&] {
      dlg.FocusItem(D::kIdClose);
      // With a photo that is only shown, the round holds nothing but Close, and Space on it
      // cancels.
      EXPECT_EQ(ui::driver::TabRound(dlg), (std::vector<int>{D::kIdClose}));
      space(dlg);
    });
    EXPECT_EQ(result, ui::kIdCancel);
  }
}

}  // namespace
