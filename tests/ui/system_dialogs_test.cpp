// Qt's own dialogs behind the real services, used with the keyboard alone: message boxes take Tab, Enter and
// Esc as the system's boxes do, and the folder picker's controls are all reached by Tab. Each dialog is driven
// from a task posted before it runs and is always ended by that task, so no test waits on a person.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/ui/application.h"
#include "platform/ui/services.h"
#include "qt_probe.h"
#include "test_support.h"
#include "ui_test_support.h"

namespace {

using namespace platform::ui;
using namespace ui_test;
using testing_support::Show;

class SystemDialogsTest : public UiTest {
 protected:
  // The owner shows a dialog of its own, as a control does behind its questions: Tab in Qt's dialog stays there.
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(behind.Create(TestTemplate(), host));
  }
  LoggingDialog behind;

  // Inside the next modal dialog: takes its Tab order, presses Esc and tells whether that ended it; then runs
  // after (while it stands), and makes sure the dialog has ended.
  void TabThenEsc(std::function<void()> after = {}) {
    PostTask([this, after] {
      order = ui_probe::ModalTabOrder();
      ui_probe::PressKeyInModal(vk::kEscape);
      DispatchPendingMessages();
      endedByEsc = ui_probe::ModalTabOrder().empty();
      if (!endedByEsc && after) after();
      ui_probe::EndModal();
    });
  }
  std::vector<std::string> order;
  bool endedByEsc = false;
};

// A box's Tab order starts at its default button and goes round its buttons in the system's order; Esc answers
// キャンセル, or OK in a box of OK alone, and a box of はい and いいえ takes no Esc, so Enter answers it.
TEST_F(SystemDialogsTest, MessageBoxesTakeTheSystemsKeys) {
  struct Case {
    const char* name;
    BoxButtons buttons;
    int defaultButton;
    std::vector<std::string> order;
    BoxAnswer answer;
  } cases[] = {
      {"OK", BoxButtons::Ok, 0, {"OK"}, BoxAnswer::Ok},
      {"OK and Cancel", BoxButtons::OkCancel, 0, {"OK", "キャンセル"}, BoxAnswer::Cancel},
      {"Yes and No", BoxButtons::YesNo, 0, {"はい(&Y)", "いいえ(&N)"}, BoxAnswer::Yes},
      {"Yes and No, No the default", BoxButtons::YesNo, 1, {"いいえ(&N)", "はい(&Y)"}, BoxAnswer::No},
  };
  ServicesScope real(QtDialogServices());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxRequest box;
    box.text = "保存されている画像ファイルの数が多すぎます。";
    box.title = "ヴィストレル";
    box.icon = BoxIcon::Exclamation;
    box.buttons = c.buttons;
    box.defaultButton = c.defaultButton;
    TabThenEsc([] { ui_probe::PressKeyInModal(vk::kReturn); });
    EXPECT_EQ(QtDialogServices().ShowMessageBox(box, &host), c.answer);
    std::vector<std::string> shown;
    for (const std::string& s : order) shown.push_back(Show(s));
    std::vector<std::string> expected;
    for (const std::string& s : c.order) expected.push_back(Show(s));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(endedByEsc, c.buttons != BoxButtons::YesNo);
  }
}

// The folder picker: Tab goes round every control a person uses, the folder view, the path and the two
// buttons among them; Esc cancels it.
TEST_F(SystemDialogsTest, TheFolderPickersControlsAreReachedByTab) {
  ServicesScope real(QtDialogServices());
  testing_support::TempFolder folder;
  FolderRequest request;
  request.title = "フォルダを選択してください。";
  request.initialFolder = folder.path();
  TabThenEsc();
  std::string path;
  EXPECT_FALSE(QtDialogServices().ChooseFolder(request, &host, path));
  EXPECT_TRUE(endedByEsc);
  // The order from the folder tree on, as Qt's dialog lays it out (back and forward stay disabled in a new
  // picker, so Tab passes them over).
  const std::vector<std::string> expected = {"treeView",       "fileNameEdit",    "fileTypeCombo",  "&Choose",
                                             "Cancel",         "lookInCombo",     "toParentButton", "newFolderButton",
                                             "listModeButton", "detailModeButton", "sidebar"};
  ASSERT_FALSE(order.empty());
  auto view = std::find(order.begin(), order.end(), "treeView");
  ASSERT_NE(view, order.end());
  std::rotate(order.begin(), view, order.end());
  EXPECT_EQ(order, expected);
}

// A window that previews keys and takes them all, as a control does with some in some modes.
class Swallower : public Window {
 public:
  int seen = 0;
  bool PreTranslateMessage(const KeyMessage&) override {
    ++seen;
    return true;
  }
};

// The keys of a box belong to the box: its owner, though it previews every key of its own windows, sees none.
TEST_F(SystemDialogsTest, AnOwnerThatTakesKeysDoesNotSeeTheBoxes) {
  ServicesScope real(QtDialogServices());
  Swallower owner;
  ASSERT_TRUE(owner.CreateTopLevel("owner", RectAt(0, 0, 300, 200)));
  owner.SetPreviewKeys(true);
  MessageBoxRequest box;
  box.text = "サーバへの登録を開始します。よろしいですか？";
  box.buttons = BoxButtons::OkCancel;
  TabThenEsc();
  EXPECT_EQ(QtDialogServices().ShowMessageBox(box, &owner), BoxAnswer::Cancel);
  EXPECT_TRUE(endedByEsc);
  EXPECT_EQ(order.size(), 2u);
  EXPECT_EQ(owner.seen, 0);
  owner.Destroy();
}

}  // namespace
