// The services that ask the person: the scripted form answers from its queues, takes a box's default button
// when nothing is queued, records every request and reports what it did not expect; the Qt form's filters.
#include <gtest/gtest.h>

#include "file_filter.h"
#include "platform/ui/services.h"
#include "test_support.h"

namespace {

using namespace platform::ui;
using testing_support::Show;

// Builds a box with fixed text, title and icon, varying only the buttons and the default index.
// The later tests compare recorded requests and reports against this same text.
MessageBoxRequest Box(BoxButtons buttons, int defaultButton = 0) {
  MessageBoxRequest b;
  b.text = "保存されている画像ファイルの数が多すぎます。";
  b.title = "ヴィストレル";
  b.icon = BoxIcon::Exclamation;
  b.buttons = buttons;
  b.defaultButton = defaultButton;
  return b;
}

class ServicesTest : public testing::Test {
 protected:
  void SetUp() override {
    // Reports of anything the scripted services did not expect are collected, so a test can count
    // and read them instead of failing inside the services.
    s.onUnexpected = [this](const std::string& what) { unexpected.push_back(what); };
  }
  ScriptedServices s;
  std::vector<std::string> unexpected;
};

// With nothing queued, each box answers its default button: index 0 takes the first button (Ok,
// Yes), index 1 the second (Cancel, No). Queued answers are then used in order and override the
// default. The YesNo box whose default is No returning Yes shows this. That makes seven requests
// in all: five unqueued and two queued.
TEST_F(ServicesTest, MessageBoxesTakeQueuedAnswersThenTheirDefaultButton) {
  struct Case {
    const char* name;
    BoxButtons buttons;
    int defaultButton;
    BoxAnswer expected;
  };
  const Case unqueued[] = {
      {"ok", BoxButtons::Ok, 0, BoxAnswer::Ok},
      {"ok/cancel first", BoxButtons::OkCancel, 0, BoxAnswer::Ok},
      {"ok/cancel second", BoxButtons::OkCancel, 1, BoxAnswer::Cancel},
      {"yes/no first", BoxButtons::YesNo, 0, BoxAnswer::Yes},
      {"yes/no second", BoxButtons::YesNo, 1, BoxAnswer::No},
  };
  for (const Case& c : unqueued) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s.ShowMessageBox(Box(c.buttons, c.defaultButton), nullptr), c.expected);
  }
  s.QueueAnswer(BoxAnswer::Yes);
  s.QueueAnswer(BoxAnswer::Cancel);
  EXPECT_EQ(s.ShowMessageBox(Box(BoxButtons::YesNo, 1), nullptr), BoxAnswer::Yes);
  EXPECT_EQ(s.ShowMessageBox(Box(BoxButtons::OkCancel), nullptr), BoxAnswer::Cancel);
  // Both queued answers were used up.
  EXPECT_EQ(s.QueuedAnswers(), 0u);
  EXPECT_TRUE(unexpected.empty());
  ASSERT_EQ(s.Requests().size(), 7u);
  // The last request keeps the box as it was given and the answer that was returned.
  const ScriptedServices::Request& last = s.Requests().back();
  EXPECT_EQ(last.kind, ScriptedServices::Kind::MessageBox);
  EXPECT_EQ(Show(last.box.text), Show("保存されている画像ファイルの数が多すぎます。"));
  EXPECT_EQ(Show(last.box.title), Show("ヴィストレル"));
  EXPECT_EQ(last.box.icon, BoxIcon::Exclamation);
  EXPECT_EQ(last.answer, BoxAnswer::Cancel);
}

TEST_F(ServicesTest, WhatItCannotAnswerIsReportedNotWaitedFor) {
  // A queued answer that is no button of the box: reported, the default taken, the answer used up.
  s.QueueAnswer(BoxAnswer::Yes);
  EXPECT_EQ(s.ShowMessageBox(Box(BoxButtons::Ok), nullptr), BoxAnswer::Ok);
  ASSERT_EQ(unexpected.size(), 1u);
  EXPECT_EQ(Show(unexpected[0]), Show("message box \"保存されている画像ファイルの数が多すぎます。\" has no button for "
                                      "the queued answer"));
  // Boxes with nothing queued can be made unexpected too.
  s.SetDefaultWhenUnqueued(false);
  // With defaults turned off for unqueued boxes, the default No is still returned, but a second
  // report is added.
  EXPECT_EQ(s.ShowMessageBox(Box(BoxButtons::YesNo, 1), nullptr), BoxAnswer::No);
  EXPECT_EQ(unexpected.size(), 2u);
  // A dialog with nothing queued is cancelled.
  std::string path = "unchanged";
  FolderRequest folder{"画像フォルダを選択してください。", "/data"};
  // A cancelled folder picker returns false and leaves path as it was.
  EXPECT_FALSE(s.ChooseFolder(folder, nullptr, path));
  EXPECT_EQ(path, "unchanged");
  ASSERT_EQ(unexpected.size(), 3u);
  EXPECT_EQ(Show(unexpected[2]), Show("folder picker \"画像フォルダを選択してください。\" with no answer queued"));
}

// Paths and cancels share one queue, used in order by file, folder and download requests. The open
// dialog takes the PDF path, the save dialog takes the cancel, the folder picker takes the folder,
// and the download offer takes the last path.
TEST_F(ServicesTest, FileDialogsPickersAndOffersTakeQueuedPathsOrCancel) {
  s.QueuePath("/home/user/見積.pdf");
  s.QueueCancel();
  s.QueuePath("/home/user/画像");
  s.QueuePath("/tmp/dl/見積.vek");
  EXPECT_EQ(s.QueuedPaths(), 4u);
  FileDialogRequest open;
  open.filter = "すべてのファイル (*.*)|*.*|Acrobat PDFファイル (*.pdf)|*.pdf|";
  open.initialFolder = "/home/user";
  open.flags = kHideReadOnly | kNoChangeDir | kFileMustExist;
  FileDialogRequest save;
  save.save = true;
  save.fileName = "見積.vek";
  std::string path;
  ASSERT_TRUE(s.ChooseFile(open, nullptr, path));
  EXPECT_EQ(Show(path), Show("/home/user/見積.pdf"));
  path = "kept";
  EXPECT_FALSE(s.ChooseFile(save, nullptr, path));
  EXPECT_EQ(path, "kept");
  ASSERT_TRUE(s.ChooseFolder(FolderRequest{"フォルダを選択してください。", "/home"}, nullptr, path));
  EXPECT_EQ(Show(path), Show("/home/user/画像"));
  ASSERT_TRUE(s.OfferDownload(DownloadOffer{"見積.vek", 2048}, nullptr, path));
  EXPECT_EQ(Show(path), Show("/tmp/dl/見積.vek"));
  EXPECT_EQ(s.QueuedPaths(), 0u);
  EXPECT_TRUE(unexpected.empty());
  // The cancelled save is recorded too, with chosen false.
  ASSERT_EQ(s.Requests().size(), 4u);
  EXPECT_EQ(s.Requests()[0].kind, ScriptedServices::Kind::OpenFile);
  // Flags are recorded exactly as given.
  EXPECT_EQ(s.Requests()[0].file.flags, kHideReadOnly | kNoChangeDir | kFileMustExist);
  EXPECT_TRUE(s.Requests()[0].chosen);
  EXPECT_EQ(s.Requests()[1].kind, ScriptedServices::Kind::SaveFile);
  EXPECT_FALSE(s.Requests()[1].chosen);
  EXPECT_EQ(s.Requests()[2].kind, ScriptedServices::Kind::Folder);
  EXPECT_EQ(s.Requests()[3].kind, ScriptedServices::Kind::Download);
  EXPECT_EQ(s.Requests()[3].download.size, 2048);
}

// onRequest sees each request with its answer already filled in. ServicesScope makes s the current
// services for the block, and leaving it restores Qt's services.
TEST_F(ServicesTest, EachRequestIsToldAsItIsAnsweredAndTheScopeInstallsIt) {
  std::vector<BoxAnswer> told;
  s.onRequest = [&](const ScriptedServices::Request& r) { told.push_back(r.answer); };
  {
    ServicesScope scope(s);
    EXPECT_EQ(&CurrentServices(), &s);
    s.QueueAnswer(BoxAnswer::No);
    EXPECT_EQ(CurrentServices().ShowMessageBox(Box(BoxButtons::YesNo), nullptr), BoxAnswer::No);
  }
  EXPECT_EQ(&CurrentServices(), &QtDialogServices());
  EXPECT_EQ(told, std::vector<BoxAnswer>{BoxAnswer::No});
}

// As the cases show, bar-separated label|pattern pairs become Qt's ';;'-separated "label
// (patterns)" form. A pattern list split on ';' becomes space-separated, "*.*" becomes "*", a
// label already carrying its pattern is not given it again, and a missing last bar is accepted.
TEST(FileFilters, TheSystemsFiltersBecomeQtsFilters) {
  struct Case {
    const char* name;
    std::string filter;
    std::string qt;  // UTF-8
  };
  const Case cases[] = {
      {"every file", "すべてのファイル (*.*)|*.*|", "\xe3\x81\x99\xe3\x81\xb9\xe3\x81\xa6\xe3\x81\xae\xe3\x83\x95\xe3\x82\xa1"
                                                 "\xe3\x82\xa4\xe3\x83\xab (*)"},
      {"two", "Word (*.doc)|*.doc|PDF|*.pdf;*.PDF|", "Word (*.doc);;PDF (*.pdf *.PDF)"},
      {"without the last bar", "Text|*.txt", "Text (*.txt)"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detail::QtFileFilter(c.filter), c.qt);
  }
  // A leading dot is stripped; a list of patterns, or a wildcard alone, gives no suffix.
  EXPECT_EQ(detail::QtDefaultSuffix("doc"), "doc");
  EXPECT_EQ(detail::QtDefaultSuffix(".pdf"), "pdf");
  EXPECT_EQ(detail::QtDefaultSuffix("*.doc|*.xls|*.pdf|*.*"), "");
  EXPECT_EQ(detail::QtDefaultSuffix("*.*"), "");
}

}  // namespace
