// The dialog manager's keys, as a person uses a dialog with the keyboard alone: Tab and Shift+Tab walk the
// controls in template order, Enter and Esc press their buttons only when those can be pressed, and the
// control with the focus takes its own keys (the report list's moves, Space on buttons, links and pictures).
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/application.h"
#include "platform/ui/driver.h"
#include "qt_probe.h"
#include "ui_test_support.h"

namespace {

using namespace platform::ui;
using namespace ui_test;

// The test template with its link and picture reached by Tab too.
DialogTemplate WithTabStops() {
  DialogTemplate t = TestTemplate();
  for (ControlTemplate& c : t.controls) {
    if (c.id == kLink || c.id == kPicture) c.style |= kTabStop;
  }
  return t;
}

class KeyboardTest : public UiTest {
 protected:
  void Make(const DialogTemplate& t, int rows = 3) {
    ASSERT_TRUE(dlg.Create(t, host));
    dlg.ListInsertColumn(kList, 0, "ファイル名", 120);
    dlg.ListInsertColumn(kList, 1, "受付番号", 80);
    for (int i = 0; i < rows; ++i) dlg.ListInsertRow(kList, i, std::to_string(i) + ".vek");
    DispatchPendingMessages();
    dlg.Take();
  }
  bool Press(int vk, bool shift = false) { return driver::PressKey(dlg, vk, driver::HeldKeys{false, shift}); }
  int Selected() const { return dlg.ListNextRow(kList, -1, kRowSelected); }
  int Focused() const { return dlg.ListNextRow(kList, -1, kRowFocused); }

  LoggingDialog dlg;
};

TEST_F(KeyboardTest, TabWalksTheControlsThatTakeTheFocusInTemplateOrder) {
  struct Case {
    const char* name;
    DialogTemplate dialog;
    std::function<void(Dialog&)> change;
    std::vector<int> order;  // from the last control round to it again
  } cases[] = {
      {"as made", TestTemplate(), [](Dialog&) {}, {kEdit, kBrowse, kMultiEdit, kReadOnlyEdit, kCheck, kCombo, kList, kIdOk, kIdCancel}},
      {"a disabled and a hidden control are passed over",
       TestTemplate(),
       [](Dialog& d) {
         d.EnableItem(kBrowse, false);
         d.ShowItem(kCheck, false);
       },
       {kEdit, kMultiEdit, kReadOnlyEdit, kCombo, kList, kIdOk, kIdCancel}},
      {"a link and a picture that are tab stops",
       WithTabStops(),
       [](Dialog&) {},
       {kEdit, kBrowse, kMultiEdit, kReadOnlyEdit, kCheck, kCombo, kList, kPicture, kLink, kIdOk, kIdCancel}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.dialog);
    c.change(dlg);
    dlg.FocusItem(kIdCancel);
    EXPECT_EQ(driver::TabRound(dlg), c.order);
    // Shift+Tab walks back the same way.
    dlg.FocusItem(kEdit);
    EXPECT_EQ(driver::TabRound(dlg, true), std::vector<int>(c.order.rbegin(), c.order.rend()));
    // Only the focus moved: no control was pressed or changed on the way.
    for (const std::string& line : dlg.Take()) {
      EXPECT_FALSE(line.ends_with(" 0x0")) << line;
      EXPECT_FALSE(line.starts_with("list")) << line;
    }
    dlg.Destroy();
  }
}

// Tab and Shift+Tab pass through the list: its selection and its focused row stay as they were, and a list
// that gets the focus by Tab focuses no row of itself, so the first arrow reaches the first row.
TEST_F(KeyboardTest, TabNeverChangesTheListsSelection) {
  Make(TestTemplate(), 6);
  dlg.FocusItem(kCombo);
  ASSERT_TRUE(Press(vk::kTab));
  ASSERT_TRUE(ui_probe::HasFocus(dlg, kList));
  EXPECT_EQ(Focused(), -1);
  EXPECT_EQ(Selected(), -1);
  ASSERT_TRUE(Press(vk::kDown));
  EXPECT_EQ(Selected(), 0);
  ASSERT_TRUE(Press(vk::kDown));
  EXPECT_EQ(Selected(), 1);
  dlg.Take();
  for (int round = 0; round < 8; ++round) {
    ASSERT_TRUE(Press(vk::kTab, round % 2 == 1));
  }
  for (int round = 0; round < 12; ++round) ASSERT_TRUE(Press(vk::kTab));
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(Focused(), 1);
  for (const std::string& line : dlg.Take()) EXPECT_EQ(line.find("list"), std::string::npos) << line;
}

// The report list's own keys move the selection within its rows, as the system's list does.
TEST_F(KeyboardTest, TheListsKeysMoveWithinItsRows) {
  Make(TestTemplate(), 3);
  ASSERT_TRUE(driver::Select(dlg, kList, 1));
  struct Step {
    const char* name;
    int vk;
    int row;
  } steps[] = {{"Home", vk::kHome, 0},         {"End", vk::kEnd, 2},     {"Down at the last", vk::kDown, 2},
               {"Up", vk::kUp, 1},             {"Page Up", vk::kPrior, 0}, {"Up at the first", vk::kUp, 0},
               {"Page Down", vk::kNext, 2},    {"Left", vk::kLeft, 2},   {"Right", vk::kRight, 2}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(Press(s.vk));
    EXPECT_EQ(Selected(), s.row);
    EXPECT_EQ(Focused(), s.row);
    EXPECT_TRUE(ui_probe::HasFocus(dlg, kList));
  }
}

TEST_F(KeyboardTest, EnterAndEscPressOnlyButtonsThatCanBePressed) {
  struct Case {
    const char* name;
    std::function<void(Dialog&)> change;
    int vk;
    std::vector<std::string> log;
  } cases[] = {
      {"Enter presses the default button", [](Dialog&) {}, vk::kReturn, {"command 1 0x0"}},
      {"Enter with the default button disabled", [](Dialog& d) { d.EnableItem(kIdOk, false); }, vk::kReturn, {}},
      {"Esc presses the cancel button", [](Dialog&) {}, vk::kEscape, {"command 2 0x0"}},
      {"Esc with the cancel button disabled", [](Dialog& d) { d.EnableItem(kIdCancel, false); }, vk::kEscape, {}},
      {"Esc with the cancel button hidden", [](Dialog& d) { d.ShowItem(kIdCancel, false); }, vk::kEscape, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(TestTemplate());
    c.change(dlg);
    ASSERT_TRUE(driver::Type(dlg, kEdit, "x"));
    dlg.Take();
    ASSERT_TRUE(Press(c.vk));
    EXPECT_EQ(dlg.Take(), c.log);
    dlg.Destroy();
  }
}

// A modeless dialog without a cancel button takes Esc for nothing (a modal one takes it as its close box).
TEST_F(KeyboardTest, EscInADialogWithoutACancelButtonDoesNothing) {
  DialogTemplate t = TestTemplate();
  std::erase_if(t.controls, [](const ControlTemplate& c) { return c.id == kIdCancel; });
  Make(t);
  dlg.FocusItem(kEdit);
  dlg.Take();
  ASSERT_TRUE(Press(vk::kEscape));
  EXPECT_TRUE(dlg.Take().empty());
  EXPECT_TRUE(dlg.IsVisible());
}

TEST_F(KeyboardTest, SpacePressesTheFocusedControl) {
  Make(WithTabStops());
  const Rect picture = dlg.ItemRect(kPicture);
  struct Case {
    const char* name;
    int id;
    std::vector<std::string> log;
  } cases[] = {
      {"push button", kBrowse, {"command 301 0x0"}},
      {"check box", kCheck, {"command 401 0x0"}},
      {"link", kLink, {"command 801 0x0"}},
      {"picture, at its centre",
       kPicture,
       {"lbutton " + std::to_string(picture.left + (picture.Width() - 1) / 2) + " " +
        std::to_string(picture.top + (picture.Height() - 1) / 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dlg.FocusItem(c.id);
    dlg.Take();
    ASSERT_TRUE(Press(vk::kSpace));
    EXPECT_EQ(dlg.Take(), c.log);
  }
  EXPECT_TRUE(dlg.IsItemChecked(kCheck));
}

}  // namespace
