/*
 * Checks the folder helpers used for the staging area. DeleteFolderFiles empties a folder's own
 * files and reports whether every one went, and RemoveFolderTree removes a folder together with
 * its contents. MakeFolderWithAncestors builds a chain of folders, and SystemFolderHold::Take lets
 * only one holder claim a system folder at a time. Each test works inside its own TempFolder and
 * clears any fault it arms.
 */
#include "WorkingFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/attributes.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/folder_search.h"
#include "test_support.h"

namespace {

using testing_support::WriteRaw;

TEST(WorkingFolders, EmptyingDeletesFilesAndLeavesFolders) {
  testing_support::TempFolder root;
  const std::string folder = root / "ImageUploadTemp";
  std::filesystem::create_directories(folder + "/sub");
  WriteRaw(folder + "/a.jpg", "a");
  WriteRaw(folder + "/sub/b.jpg", "b");
  WriteRaw(folder + "/ro.jpg", "r");
  // Though the file is read-only and hidden, the emptying below still removes it.
  ASSERT_TRUE(platform::SetAttributes(folder + "/ro.jpg", platform::kAttrReadOnly | platform::kAttrHidden));
  EXPECT_TRUE(quillon::DeleteFolderFiles(folder));
  EXPECT_FALSE(platform::Exists(folder + "/a.jpg"));
  EXPECT_FALSE(platform::Exists(folder + "/ro.jpg"));
  EXPECT_TRUE(platform::IsFile(folder + "/sub/b.jpg")) << "sub-folders are left alone";
  EXPECT_TRUE(quillon::DeleteFolderFiles(folder)) << "an empty folder is emptied";
  // A folder that does not exist cannot be emptied and gives false.
  EXPECT_FALSE(quillon::DeleteFolderFiles(root / "missing"));
  WriteRaw(folder + "/c.jpg", "c");
  // The first delete fails, so c.jpg stays behind and the call reports false.
  platform::FailNthCall(platform::FileOp::Delete, 1);
  EXPECT_FALSE(quillon::DeleteFolderFiles(folder)) << "a file that stays fails the emptying";
  platform::ClearFaults();
  WriteRaw(folder + "/\xF0\x9F\x98\x80.jpg", "no CP932 form");  // an emoji, in UTF-8
  EXPECT_FALSE(quillon::DeleteFolderFiles(folder)) << "a file without a name of the system's text stays";
  EXPECT_TRUE(quillon::RemoveFolderTree(folder));
  EXPECT_FALSE(platform::Exists(folder));
  // Removing a folder that is already gone counts as success, so a repeated cleanup need not check
  // first.
  EXPECT_TRUE(quillon::RemoveFolderTree(folder)) << "a folder that is gone is removed";
}

TEST(WorkingFolders, FoldersWithTheirAncestors) {
  testing_support::TempFolder root;
  EXPECT_TRUE(quillon::MakeFolderWithAncestors(root / "a/b/c"));
  EXPECT_TRUE(platform::IsFolder(root / "a/b/c"));
  EXPECT_TRUE(quillon::MakeFolderWithAncestors(root / "a/b/c")) << "one that stands is made";
  WriteRaw(root / "file", "x");
  // A path that runs through a file cannot be made.
  EXPECT_FALSE(quillon::MakeFolderWithAncestors(root / "file/d"));
}

TEST(WorkingFolders, OneFormHoldsTheSystemFolder) {
  testing_support::TempFolder root;
  const std::string system = root.path() + "/";
  // Take returns an owning pointer, and while it lives the same folder cannot be taken again, even
  // when spelled without its trailing separator. Releasing the pointer with reset frees the
  // folder, and a missing folder can never be taken.
  auto first = quillon::SystemFolderHold::Take(system);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(quillon::SystemFolderHold::Take(system), nullptr) << "another form of this process";
  EXPECT_EQ(quillon::SystemFolderHold::Take(root.path()), nullptr) << "named without its delimiter";
  first.reset();
  EXPECT_NE(quillon::SystemFolderHold::Take(system), nullptr);
  EXPECT_EQ(quillon::SystemFolderHold::Take(root / "missing"), nullptr);
}

}  // namespace
