// The photo-list form with the keyboard alone: Tab reaches every control a person uses, in the template's
// order, Space chooses a photo of the folder page and presses the links; its numbers are whole at either
// resolution.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FormIds.h"
#include "form_test_support.h"
#include "qt_probe.h"

namespace {

using namespace form_test;
using namespace quillon::form_ids;
using testing_support::TempFolder;

void Press(CFormDialog& form, int vk, bool shift = false) {
  std::string error;
  EXPECT_TRUE(ui::driver::PressKey(form, vk, ui::driver::HeldKeys{false, shift}, &error)) << error;
}

// Tab goes round the controls that can be used in the state the form is in, from "確定" on: the folder box
// and its lists, the cells that hold a photo each with its "拡大", the rows' controls, the links, the comment,
// the attachment box and the two buttons; disabled and hidden ones are passed over.
TEST(FormKeyboard, TabOrder) {
  TempFolder photos;
  MakePhotos(photos, 3, 16, 12);
  const std::vector<int> folderBox = {kFolderEdit, kBrowseFolder, kShowFolder, kSortOrder, kPastFolders, kVersion};
  const std::vector<int> links = {kSelectAllTop, kClearAllTop, kSelectAllBottom, kClearAllBottom};
  const std::vector<int> end = {kComment, kAttachEdit, kAttachBrowse, kAttachAdd, kRegister};
  auto join = [](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all = {208};  // "ファイル選択へ戻る" follows "確定"
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* name;
    std::function<void(FormPage&)> act;
    std::vector<int> order;
  } cases[] = {
      {"no folder shown", [](FormPage&) {}, join({folderBox, links, end})},
      {"three photos in the folder",
       [&](FormPage& p) { p.ShowFolder(photos.path()); },
       join({folderBox, {kCellPictures[0], kCellZoom[0], kCellPictures[1], kCellZoom[1], kCellPictures[2], kCellZoom[2]},
             links, end})},
      {"one photo chosen and its row checked",
       [&](FormPage& p) {
         p.ShowFolder(photos.path());
         p.Click(kCellPictures[1]);
         p.Click(kRowChecks[0]);
       },
       join({folderBox,
             {kCellPictures[0], kCellZoom[0], kCellPictures[1], kCellZoom[1], kCellPictures[2], kCellZoom[2],
              kBatchResize, kSelectAllTop, kClearAllTop, kRemoveRowsTop, kRowEdit[0], kRowZoom[0], kRowChecks[0],
              kSelectAllBottom, kClearAllBottom, kRemoveRowsBottom},
             end})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormPage page(Params{});
    c.act(page);
    CFormDialog& form = page.form();
    form.FocusItem(kRegister);
    EXPECT_EQ(ui::driver::TabRound(form), c.order);
    form.FocusItem(c.order.front());
    EXPECT_EQ(ui::driver::TabRound(form, true), std::vector<int>(c.order.rbegin(), c.order.rend()));
  }
}

// Space on a cell that Tab reached chooses its photo, and again takes it back; Space on a link checks the rows.
TEST(FormKeyboard, SpaceChoosesAPhotoAndPressesALink) {
  TempFolder photos;
  MakePhotos(photos, 3, 16, 12);
  FormPage page(Params{});
  page.ShowFolder(photos.path());
  CFormDialog& form = page.form();
  form.FocusItem(kVersion);
  Press(form, ui::vk::kTab);
  Press(form, ui::vk::kTab);
  Press(form, ui::vk::kTab);
  ASSERT_TRUE(ui_probe::HasFocus(form, kCellPictures[1]));
  Press(form, ui::vk::kSpace);
  ASSERT_EQ(form.RegistrationList().Count(), 1);
  EXPECT_EQ(form.RegistrationList().At(0)->fileName, "p02.jpg");
  EXPECT_TRUE(ui_probe::HasFocus(form, kCellPictures[1]));
  form.FocusItem(kSelectAllTop);
  Press(form, ui::vk::kSpace);
  EXPECT_TRUE(form.IsItemChecked(kRowChecks[0]));
  Press(form, ui::vk::kTab);
  ASSERT_TRUE(ui_probe::HasFocus(form, kClearAllTop));
  Press(form, ui::vk::kSpace);
  EXPECT_FALSE(form.IsItemChecked(kRowChecks[0]));
  form.FocusItem(kCellPictures[1]);
  Press(form, ui::vk::kSpace);
  EXPECT_EQ(form.RegistrationList().Count(), 0);
  EXPECT_TRUE(page.Boxes().empty());
}

// The counts and page numbers are whole, and the page statics' texts stand apart, at 96 and 120 DPI: a folder
// count of five digits, pages of four, and the sizes in KB of six characters.
TEST(FormKeyboard, NumbersAreWhole) {
  for (int dpi : {96, 120}) {
    SCOPED_TRACE(dpi);
    testing_support::FakeEnvironmentScope env;
    env.env.dpiX = env.env.dpiY = dpi;
    FormPage page(Params{});
    CFormDialog& form = page.form();
    form.SetItemText(kFileCount, "10000");
    form.SetItemText(kTotalSize, "999999");
    form.SetItemText(kRemainingSize, "-99999");
    form.SetItemText(kCountTop, "9");
    form.SetItemText(kCountBottom, "9");
    for (int id : {kFileCount, kTotalSize, kRemainingSize, kCountTop, kCountBottom}) {
      EXPECT_TRUE(ui_probe::TextFits(form, id)) << id;
    }
    EXPECT_GE(ui_probe::TextSpan(form, kFileCountUnit).left - ui_probe::TextSpan(form, kFileCount).right, 2);
    for (const auto& row : {std::vector<int>{kPageNumberTop, kPageSlashTop, kPageCountTop, kPageWordTop},
                            std::vector<int>{kPageNumberBottom, kPageSlashBottom, kPageCountBottom, kPageWordBottom}}) {
      form.SetItemText(row[0], "1000");
      form.SetItemText(row[2], "1000");
      for (std::size_t i = 0; i < row.size(); ++i) {
        EXPECT_TRUE(ui_probe::TextFits(form, row[i])) << row[i];
        if (i > 0) {
          EXPECT_GE(ui_probe::TextSpan(form, row[i]).left - ui_probe::TextSpan(form, row[i - 1]).right, 4) << row[i];
        }
      }
    }
  }
}

}  // namespace
