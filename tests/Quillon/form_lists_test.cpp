// The photo-list form's folder page, its paging and thumbnails, the folder box, drops, cell clicks and painting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormIds.h"
#include "form_test_support.h"
#include "platform/files.h"
#include "platform/ui/painter.h"

namespace {

using namespace form_test;
using quillon::CFormDialogTestAccess;
using namespace quillon::form_ids;
using testing_support::Show;
using testing_support::TempFolder;

// Walks the folder page's linked list from Head through each entry's next pointer and collects the
// file names in list order. An empty page gives an empty vector. The tests compare it with an
// expected order, or use its size as the number of cells that hold a file.
std::vector<std::string> PageNames(const CFormDialog& form) {
  std::vector<std::string> names;
  for (const quillon::FileEntry* e = form.FolderPage().Head(); e; e = e->next.get()) names.push_back(e->fileName);
  return names;
}

// With 14 cells to a page, 30 files start pages at 0, 14 and 28. That makes a page count of 3, and
// the last page holds 30 - 28 = 2 cells.
TEST(FormFolderPage, ThirtyFilesInPagesOfFourteen) {
  TempFolder photos;
  MakePhotos(photos, 30, 16, 12);
  FormPage page(Params{});
  page.ShowFolder(photos.path());
  CFormDialog& form = page.form();
  EXPECT_EQ(form.PhotoFolder(), photos.path() + "/");
  ASSERT_EQ(form.FolderPaths().size(), 30u);
  EXPECT_EQ(form.ItemText(kFileCount), "30");
  // move points at PageForward or PageBack, or is null for the state before any move. back and
  // forward give the expected enabled state of both the top and the bottom buttons. cells is the
  // number of entries on the page.
  struct Step {
    const char* name;
    void (CFormDialog::*move)();
    int first;
    const char* pageNumber;
    bool back, forward;
    std::size_t cells;
  } steps[] = {
      {"the first page", nullptr, 0, "1", false, true, 14},
      {"next", &CFormDialog::PageForward, 14, "2", true, true, 14},
      {"next again", &CFormDialog::PageForward, 28, "3", true, false, 2},
      {"next on the last page does nothing", &CFormDialog::PageForward, 28, "3", true, false, 2},
      {"back", &CFormDialog::PageBack, 14, "2", true, true, 14},
      {"back again", &CFormDialog::PageBack, 0, "1", false, true, 14},
      {"back on the first page does nothing", &CFormDialog::PageBack, 0, "1", false, true, 14},
  };
  // The steps act on one form in turn, so their order matters. The repeated turn at the last page
  // and at the first page checks that paging stops at the ends and keeps the same state.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // Calls the member through its pointer. The first step has none, so it checks the state right
    // after ShowFolder.
    if (s.move) (form.*s.move)();
    EXPECT_EQ(form.FolderFirst(), s.first);
    EXPECT_EQ(form.ItemText(kPageNumberTop), s.pageNumber);
    EXPECT_EQ(form.ItemText(kPageNumberBottom), s.pageNumber);
    EXPECT_EQ(form.ItemText(kPageCountTop), "3");
    for (int id : {kPageBackTop, kPageBackBottom}) EXPECT_EQ(form.IsItemEnabled(id), s.back);
    for (int id : {kPageForwardTop, kPageForwardBottom}) EXPECT_EQ(form.IsItemEnabled(id), s.forward);
    EXPECT_EQ(PageNames(form).size(), s.cells);
    // All 14 zoom buttons are checked each time: only cells that hold a photo show theirs. On page
    // 3, for example, only cells 0 and 1 do.
    for (std::size_t c = 0; c < 14; ++c) EXPECT_EQ(form.IsItemVisible(kCellZoom[c]), c < s.cells) << c;
  }
  // The buttons a person sees page the same way.
  page.Click(kPageForwardBottom);
  // The loop ended on the first page, so the bottom forward button moves from 0 to 14, and the top
  // back button returns to 0.
  EXPECT_EQ(form.FolderFirst(), 14);
  page.Click(kPageBackTop);
  EXPECT_EQ(form.FolderFirst(), 0);
}

// 15 files fill one page of 14 with 1 left over, giving two pages. ImageFolder in the parameters
// lists the folder when the form is built, with no ShowFolder call.
TEST(FormFolderPage, FifteenFilesMakeTwoPages) {
  TempFolder photos;
  MakePhotos(photos, 15, 16, 12);
  FormPage page(Params{{"ImageFolder", photos.path()}});
  EXPECT_EQ(page.form().ItemText(kPageCountTop), "2");
  EXPECT_TRUE(page.form().IsItemEnabled(kPageForwardTop));
  EXPECT_FALSE(page.form().IsItemEnabled(kPageBackTop));
}

// A thumbnail is scaled to fit 194 in both directions, keeping its shape, and is never enlarged.
// 388x200 halves to 194x100, and 150x120 stays as it is. 100x400 scales by 194/400 to 48.5 wide,
// and the fraction is dropped to give 48.
TEST(FormFolderPage, ThumbnailsAtMost194) {
  TempFolder photos;
  WritePhoto(photos / "a_wide.jpg", 388, 200);
  WritePhoto(photos / "b_small.jpg", 150, 120);
  WritePhoto(photos / "c_tall.jpg", 100, 400);
  WriteBytes(photos / "d_damaged.jpg", "\xFF\xD8 no photograph");
  // The page is made with false and created by the Create call below, so the folder from
  // ImageFolder is read during that creation.
  FormPage page(Params{{"ImageFolder", photos.path()}}, false);
  page.Create();
  CFormDialog& form = page.form();
  // The damaged file still takes a cell, in name order with the others.
  EXPECT_EQ(PageNames(form), (std::vector<std::string>{"a_wide.jpg", "b_small.jpg", "c_tall.jpg", "d_damaged.jpg"}));
  struct Cell {
    int w, h;
    bool loaded;
  } cells[] = {{194, 100, true}, {150, 120, true}, {48, 194, true}, {0, 0, false}};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(form.FolderImage(c)->Width(), cells[c].w);
    EXPECT_EQ(form.FolderImage(c)->Height(), cells[c].h);
    EXPECT_EQ(form.FolderPage().At(c)->imageLoaded, cells[c].loaded);
    EXPECT_EQ(form.IsItemVisible(kCellZoom[c]), cells[c].loaded);
  }
  const std::vector<std::string> boxes = page.Boxes();
  ASSERT_FALSE(boxes.empty());
  // The last box shown is message 1010 with the damaged file's path. Both sides go through Show
  // before they are compared.
  EXPECT_EQ(Show(boxes.back()), Show(Message(1010, {photos / "d_damaged.jpg"})));
}

// Only the dates differ: b is from 2020, c from 2021 and a from 2022, which gives the default
// order b, c, a. Entry 0 reverses that to a, c, b. Going by the expected orders, entry 2 sorts by
// name upward and entry 3 by name downward. Entry 1 brings back the oldest-first order.
TEST(FormFolderPage, SortOrdersByTheList) {
  TempFolder photos;
  WritePhoto(photos / "b.jpg", 8, 8, 2020, 1, 1);
  WritePhoto(photos / "a.jpg", 8, 8, 2022, 1, 1);
  WritePhoto(photos / "c.jpg", 8, 8, 2021, 1, 1);
  FormPage page(Params{{"ImageFolder", photos.path()}});
  EXPECT_EQ(PageNames(page.form()), (std::vector<std::string>{"b.jpg", "c.jpg", "a.jpg"})) << "oldest first";
  struct Case {
    int entry;
    std::vector<std::string> names;
  } cases[] = {{0, {"a.jpg", "c.jpg", "b.jpg"}},
               {2, {"a.jpg", "b.jpg", "c.jpg"}},
               {3, {"c.jpg", "b.jpg", "a.jpg"}},
               {1, {"b.jpg", "c.jpg", "a.jpg"}}};
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(ui::driver::Select(page.form(), kSortOrder, c.entry, &error)) << Show(error);
    EXPECT_EQ(PageNames(page.form()), c.names) << c.entry;
    // After each choice the focus moves to the show-folder button.
    EXPECT_EQ(page.form().FocusedItem(), kShowFolder);
  }
  EXPECT_EQ(page.form().ComboText(kSortOrder, 0), "新しい順");
}

// With a limit of 2 and 3 photos, the form asks one Yes/No question with an exclamation icon and
// the second button as default. No lists nothing, while Yes lists all 3 rather than cutting the
// list to 2. Each answer gets a fresh page, so the requests hold only this question.
TEST(FormFolderPage, MoreFilesThanTheHostAllows) {
  TempFolder photos;
  MakePhotos(photos, 3, 8, 8);
  for (ui::BoxAnswer answer : {ui::BoxAnswer::No, ui::BoxAnswer::Yes}) {
    SCOPED_TRACE(answer == ui::BoxAnswer::Yes ? "Yes" : "No");
    FormPage page(Params{{"MaxViewFileNum", "2"}});
    page.services().QueueAnswer(answer);
    page.ShowFolder(photos.path());
    const auto& requests = page.services().Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Show(requests[0].box.text), Show(Message(2024)));
    EXPECT_EQ(requests[0].box.buttons, ui::BoxButtons::YesNo);
    EXPECT_EQ(requests[0].box.icon, ui::BoxIcon::Exclamation);
    EXPECT_EQ(requests[0].box.defaultButton, 1);
    const std::size_t listed = answer == ui::BoxAnswer::Yes ? 3 : 0;
    EXPECT_EQ(page.form().FolderPaths().size(), listed);
    EXPECT_EQ(PageNames(page.form()).size(), listed);
    // Takes the boxes shown so far, so the check after the new sort order sees only boxes that
    // came later.
    page.Boxes();
    if (answer == ui::BoxAnswer::Yes) {
      // A new sort order of the same folder lists it all again without asking.
      std::string error;
      ASSERT_TRUE(ui::driver::Select(page.form(), kSortOrder, 3, &error));
      EXPECT_EQ(page.Boxes(), std::vector<std::string>{});
      EXPECT_EQ(page.form().FolderPaths().size(), 3u);
    }
  }
}

// With an empty MaxViewFileNum, even a folder of one photo brings the question. The Yes answer is
// queued before Create, so the question that is held back gets it and the photo is listed.
TEST(FormFolderPage, AnEmptyLimitAsksForEveryFolderOnceTheFormIsShown) {
  TempFolder photos;
  MakePhotos(photos, 1, 8, 8);
  FormPage page(Params{{"ImageFolder", photos.path()}, {"MaxViewFileNum", ""}}, false);
  page.services().QueueAnswer(ui::BoxAnswer::Yes);
  page.Create();
  // The question waited for the first painting of the form.
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{Message(2024)});
  EXPECT_EQ(page.form().FolderPaths().size(), 1u);
}

// Only history entries 2 and 4 are set. The list holds its prompt followed by those two folders,
// in key order: past is at 1 and other at 2, so there are 3 entries.
TEST(FormFolderPage, TheFolderBox) {
  TempFolder photos, other, past;
  MakePhotos(photos, 2, 8, 8);
  MakePhotos(other, 3, 8, 8);
  MakePhotos(past, 4, 8, 8);
  FormPage page(Params{{"ImageHistory2", past.path()}, {"ImageHistory4", other.path()}});
  CFormDialog& form = page.form();
  EXPECT_EQ(form.ComboCount(kPastFolders), 3);
  EXPECT_EQ(form.ComboText(kPastFolders, 0), "過去選択したフォルダはこちら");
  EXPECT_EQ(form.ComboText(kPastFolders, 1), past.path());

  // Clicking show before any folder is given only raises message 2001.
  page.Click(kShowFolder);
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{Message(2001)});

  std::string error;
  // Choosing the other folder lists its 3 photos and writes its path, with a trailing slash, into
  // the folder box. The list then goes back to its prompt and the focus goes to the folder box.
  ASSERT_TRUE(ui::driver::Select(form, kPastFolders, 2, &error));
  EXPECT_EQ(form.FolderPaths().size(), 3u);
  EXPECT_EQ(form.ItemText(kFolderEdit), other.path() + "/");
  EXPECT_EQ(form.ComboSelection(kPastFolders), 0);
  EXPECT_EQ(form.FocusedItem(), kFolderEdit);

  // The queued path answers the folder chooser. The chooser opens at the folder shown at that
  // moment (other), and the 2 photos from photos replace the list.
  page.services().QueuePath(photos.path());
  page.Click(kBrowseFolder);
  const auto& requests = page.services().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].folder.title, "画像フォルダを選択してください。");
  EXPECT_EQ(requests[0].folder.initialFolder, other.path() + "/");
  EXPECT_EQ(form.FolderPaths().size(), 2u);
  EXPECT_EQ(form.ItemText(kFolderEdit), photos.path() + "/");
  // Takes the boxes from the last listing, so the cancel step starts clear.
  page.Boxes();
  page.services().QueueCancel();
  page.Click(kBrowseFolder);
  EXPECT_EQ(form.FolderPaths().size(), 2u) << "a cancelled choice changes nothing";
}

TEST(FormFolderPage, PathsTooLongForTheFolder) {
  TempFolder photos;
  // The staging path of this name is 257 bytes or more; the name itself is short enough for the folder.
  FormPage page(Params{});
  // The staging path is the system folder, then "ImageUploadTemp/", then the name. The name is cut
  // to 257 - stagingLength - 4 bytes plus ".jpg", so the staging path is exactly 257 bytes. If
  // stagingLength were 40, for example, the name would be 213 + 4 = 217 bytes.
  const std::size_t stagingLength = page.SystemFolder().size() + std::string("ImageUploadTemp/").size();
  const std::string longName = std::string(257 - stagingLength - 4, 'n') + ".jpg";
  WritePhoto(photos / longName, 8, 8);
  WritePhoto(photos / "short.jpg", 8, 8);
  page.ShowFolder(photos.path());
  // The long name is refused with message 1003 naming it, and short.jpg is the only file listed.
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{Message(1003, {photos / longName})});
  EXPECT_EQ(page.form().FolderPaths(), std::vector<std::string>{photos / "short.jpg"});
}

// Photos the form cannot use by their names (none in the system's text, or a control character in it, which
// would reach the registration body) are left out of the folder page, all told in one message.
TEST(FormFolderPage, PhotosWithoutAUsableNameAreLeftOutAndToldOnce) {
  TempFolder photos;
  WritePhoto(photos / "short.jpg", 8, 8);
  WritePhoto(photos / "a\r\nb.jpg", 8, 8);
  WritePhoto(photos / "tab\tx.jpg", 8, 8);
  testing_support::WriteRaw(photos.path() + "/\xF0\x9F\x98\x80.jpg", "no CP932 form");  // an emoji, in UTF-8
  FormPage page(Params{});
  page.ShowFolder(photos.path());
  const std::string folder = photos.path() + "/";
  // All three refused names arrive in one box, separated by newlines. The emoji name is shown as
  // its code point.
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{Message(2012, {folder + "[U+1F600].jpg\n" + folder +
                                                                      "a\r\nb.jpg\n" + folder + "tab\tx.jpg"})});
  EXPECT_EQ(page.form().FolderPaths(), std::vector<std::string>{photos / "short.jpg"});
  EXPECT_EQ(page.form().ItemText(265), "1");
}

TEST(FormFolderPage, AFolderPathOfMoreThan256BytesIsCut) {
  FormPage page(Params{});
  // By the count in the existing comment, the last character takes two bytes. So the first 256
  // bytes end just before it, and that is what the box keeps.
  const std::string longPath = "/" + std::string(255, 'a') + "写";  // 258 bytes, the last character over 256
  page.Type(kFolderEdit, longPath);
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{"文字数が規定の範囲を超えています。変更してください。"});
  EXPECT_EQ(page.form().ItemText(kFolderEdit), longPath.substr(0, 256));
  // Besides the message, the form keeps a flag that the path was refused.
  EXPECT_TRUE(page.form().IsPathRejected());
  page.Type(kFolderEdit, "/" + std::string(255, 'b'));
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{}) << "256 bytes are taken";
  // This path is 255 + 2 = 257 bytes. Keeping 256 would split the character, so the box keeps 255.
  page.Type(kFolderEdit, "/" + std::string(254, 'b') + "写");
  EXPECT_EQ(page.Boxes().size(), 1u);
  EXPECT_EQ(page.form().ItemText(kFolderEdit), "/" + std::string(254, 'b')) << "never half a character";
}

// ---- picking photos ----

TEST(FormCells, AClickPicksAndAClickAgainTakesBack) {
  // The clicks act on the same form in turn. A point on the left border, the top border or the
  // right edge picks nothing, while cell.left + 1 picks the photo. The next click inside, near the
  // bottom, takes the photo back, so the count and the mark both return to 0.
  TempFolder photos;
  MakePhotos(photos, 3, 40, 30);
  FormPage page(Params{{"ImageFolder", photos.path()}});
  CFormDialog& form = page.form();
  const platform::ui::Rect cell = CFormDialogTestAccess::Cell(form, 1);
  struct Click {
    const char* name;
    int x, y;
    int count;
  } clicks[] = {
      {"on the left border", cell.left, cell.top + 10, 0},
      {"on the top border", cell.left + 10, cell.top, 0},
      {"on the right edge", cell.right, cell.top + 10, 0},
      {"inside", cell.left + 1, cell.top + 1, 1},
      {"inside again", cell.left + 5, cell.bottom - 1, 0},
  };
  for (const Click& c : clicks) {
    CFormDialogTestAccess::LButtonDown(form, c.x, c.y);
    EXPECT_EQ(form.RegistrationList().Count(), c.count) << c.name;
    EXPECT_EQ(form.FolderPage().At(1)->mark, c.count) << c.name;
  }
  // Cell 2 holds p03.jpg, the third file by name. Picking it adds row 0, selects that row, shows
  // its edit control and copies the photo into ImageUploadTemp.
  page.Click(kCellPictures[2]);
  EXPECT_EQ(form.RegistrationList().Count(), 1);
  EXPECT_EQ(form.RegistrationList().At(0)->fileName, "p03.jpg");
  EXPECT_EQ(form.RowState(0), "追加ファイル");
  EXPECT_EQ(form.RegistrationSelected(), 0);
  EXPECT_TRUE(form.IsItemVisible(kRowEdit[0]));
  EXPECT_TRUE(platform::IsFile(page.SystemFolder() + "ImageUploadTemp/p03.jpg"));
  EXPECT_TRUE(form.FolderPage().At(2)->mark);
}

// An upper-case .JPG is taken and .jpeg is refused with message 2012. The limit is nine rows for
// the whole drop. At 5 rows, a drop of 5 would make 10, so none of it is taken and message 2003
// gives 9. A drop of 4 then fills the list to 9.
TEST(FormDrops, OnlyJpegFilesAndNoMoreThanNine) {
  TempFolder photos;
  MakePhotos(photos, 9, 20, 20);
  WritePhoto(photos / "A.JPG", 20, 20);
  WritePhoto(photos / "a.jpeg", 20, 20);
  FormPage page(Params{});
  CFormDialog& form = page.form();
  CFormDialogTestAccess::Drop(form, {photos / "A.JPG", photos / "a.jpeg"});
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{Message(2012, {photos / "a.jpeg"})});
  ASSERT_EQ(form.RegistrationList().Count(), 1);
  EXPECT_EQ(form.RegistrationList().At(0)->fileName, "A.JPG");
  EXPECT_EQ(form.AddPhotoToRegistration(0, 0), 0) << "an unknown source takes nothing";
  CFormDialogTestAccess::Drop(form, {photos / "p01.jpg", photos / "p02.jpg", photos / "p03.jpg", photos / "p04.jpg"});
  EXPECT_EQ(form.RegistrationList().Count(), 5);
  // Five more would make ten: none is taken.
  CFormDialogTestAccess::Drop(form, {photos / "p05.jpg", photos / "p06.jpg", photos / "p07.jpg", photos / "p08.jpg",
                                     photos / "p09.jpg"});
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{Message(2003, {9})});
  EXPECT_EQ(form.RegistrationList().Count(), 5);
  CFormDialogTestAccess::Drop(form, {photos / "p05.jpg", photos / "p06.jpg", photos / "p07.jpg", photos / "p08.jpg"});
  EXPECT_EQ(form.RegistrationList().Count(), 9);
  EXPECT_EQ(form.ItemText(kCountTop), "9");
  // Dropped from the driver, as a person drops.
  std::string error;
  // With 9 rows, even one file dropped through the driver is refused with the same message.
  EXPECT_TRUE(ui::driver::DropFiles(form, {photos / "p09.jpg"}, &error)) << Show(error);
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{Message(2003, {9})});
}

// The name holding a carriage return is refused with message 2012, while the other file from the
// same drop is still taken.
TEST(FormDrops, APhotoWithAControlCharacterInItsNameIsRefused) {
  TempFolder photos;
  WritePhoto(photos / "c\rd.jpg", 20, 20);
  WritePhoto(photos / "ok.jpg", 20, 20);
  FormPage page(Params{});
  CFormDialogTestAccess::Drop(page.form(), {photos / "c\rd.jpg", photos / "ok.jpg"});
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{Message(2012, {photos / "c\rd.jpg"})});
  ASSERT_EQ(page.form().RegistrationList().Count(), 1);
  EXPECT_EQ(page.form().RegistrationList().At(0)->fileName, "ok.jpg");
}

// ---- painting ----

TEST(FormPainting, ThumbnailsInTheirFramesAndRowsAfterARemoval) {
  // By name, tall.jpg comes before wide.jpg, so cell 0 and row 0 hold the tall photo. Checking row
  // 0 and removing it, with Ok queued for the confirmation, leaves the wide photo as the only row.
  TempFolder photos;
  WritePhoto(photos / "wide.jpg", 388, 200);
  WritePhoto(photos / "tall.jpg", 60, 300);
  FormPage page(Params{{"ImageFolder", photos.path()}}, false);
  page.Create();
  page.Boxes();
  CFormDialog& form = page.form();
  page.Click(kCellPictures[0]);
  page.Click(kCellPictures[1]);
  ASSERT_EQ(form.RegistrationList().Count(), 2);
  // Removing the first row through its check box leaves no row selected.
  page.Click(kRowChecks[0]);
  page.services().QueueAnswer(ui::BoxAnswer::Ok);
  page.Click(kRemoveRowsTop);
  ASSERT_EQ(form.RegistrationList().Count(), 1);
  ASSERT_EQ(form.RegistrationSelected(), -1);
  platform::ui::RecordingPainter painter;
  form.Paint(painter);
  // The recording painter keeps every call. Only the bitmap calls are kept here: one for each cell
  // and one for each row.
  std::vector<platform::ui::PaintCall> bitmaps = painter.Of(platform::ui::PaintOp::Bitmap);
  ASSERT_EQ(bitmaps.size(), 3u) << "two cells and the remaining row";
  // Each cell's bitmap is expected at the frame's corner plus the offset FitThumbnail gives for
  // that bitmap's size in that frame.
  for (int c = 0; c < 2; ++c) {
    const platform::ui::Rect frame = CFormDialogTestAccess::Cell(form, c);
    const platform::ui::Rect fit = quillon::FitThumbnail(bitmaps[c].bitmapWidth, bitmaps[c].bitmapHeight,
                                                         frame.Width(), frame.Height());
    EXPECT_EQ(bitmaps[c].rect, platform::ui::RectAt(frame.left + fit.left, frame.top + fit.top, fit.Width(),
                                                    fit.Height()))
        << platform::ui::Describe(bitmaps[c]);
  }
  // 60x300 scales by 194/300 to 38.8 wide, and the fraction is dropped to give 38.
  EXPECT_EQ(bitmaps[0].bitmapWidth, 38) << "tall.jpg comes first by name";
  EXPECT_EQ(bitmaps[0].bitmapHeight, 194);
  EXPECT_EQ(bitmaps[1].bitmapWidth, 194);
  EXPECT_EQ(bitmaps[1].bitmapHeight, 100);
  const platform::ui::Rect row = CFormDialogTestAccess::RowPicture(form, 0);
  EXPECT_GE(bitmaps[2].rect.left, row.left);
  EXPECT_LE(bitmaps[2].rect.right, row.right);
  EXPECT_EQ(bitmaps[2].bitmapHeight, 100) << "the wide photo is the one left, drawn though no row is selected";

  // With every row removed, nothing is drawn in the lower grid.
  form.RemoveRegistrationRow(0);
  platform::ui::RecordingPainter after;
  form.Paint(after);
  EXPECT_EQ(after.Of(platform::ui::PaintOp::Bitmap).size(), 2u);
}

}  // namespace

namespace {

// A photo that cannot be read is told once: not again at each page build, a sort change or a page turn.
TEST(FormLists, AnUnreadablePhotoIsToldOnce) {
  // 15 photos plus 2 broken files make 17 files, on two pages. Each sort order and page turn below
  // builds pages again.
  testing_support::TempFolder photos;
  MakePhotos(photos, 15);
  WriteBytes(photos / "broken1.jpg", "no JPEG at all");
  WriteBytes(photos / "broken2.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + "cut");
  FormPage page(Params{{"ImageFolder", photos.path()}});
  // Counts the boxes whose text holds the code; a box is counted once even if the code appears
  // twice in it.
  auto unreadable = [&](const std::vector<std::string>& boxes) {
    int n = 0;
    for (const std::string& b : boxes) n += b.find("(SE0010)") != std::string::npos;
    return n;
  };
  // Whether the first page shown at creation holds either broken file depends on the sort, so the
  // boxes from creation are added to the later count.
  const int first = unreadable(page.Boxes());
  std::string error;
  for (int entry : {3, 2, 0, 1}) {
    ASSERT_TRUE(ui::driver::Select(page.form(), kSortOrder, entry, &error)) << Show(error);
    page.form().PageForward();
    page.form().PageBack();
  }
  page.ShowFolder(photos.path());
  // Each broken file was on a page at least once, and was told once.
  EXPECT_EQ(first + unreadable(page.Boxes()), 2);
  // A file put in its place is a new file.
  WriteBytes(photos / "broken1.jpg", "still no JPEG, and longer than before");
  page.ShowFolder(photos.path());
  ASSERT_TRUE(ui::driver::Select(page.form(), kSortOrder, 3, &error)) << Show(error);
  page.form().PageForward();
  page.form().PageBack();
  EXPECT_EQ(unreadable(page.Boxes()), 1);
}

}  // namespace
