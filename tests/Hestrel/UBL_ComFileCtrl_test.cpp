/*
 * Checks the file helpers OvDirectoryDelete, OvFileExists and OvForceFileDelete in the fixture's
 * scratch folder root. The cases cover their return codes for null, empty and missing paths,
 * read-only entries, a path with a trailing delimiter, and a delete failure injected through the
 * platform fault hooks.
 */
#include "UBL_ComFileCtrl.h"

#include <gtest/gtest.h>

#include "hestrel_test_support.h"
#include "platform/attributes.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace {

using testing_support::WriteRaw;

class ComFileCtrlTest : public hestrel_test::HestrelTest {};

TEST_F(ComFileCtrlTest, DirectoryDelete) {
  EXPECT_EQ(hestrel::OvDirectoryDelete(nullptr), -1);
  // A folder that does not exist counts as already deleted and returns 0, not an error.
  EXPECT_EQ(hestrel::OvDirectoryDelete((root / "none").c_str()), 0);
  platform::MakeFolders(root / "w/sub");
  WriteRaw(root / "w/sub/a", "a");
  WriteRaw(root / "w/ro", "r");
  // A read-only file inside the tree must not stop the whole folder from being removed.
  platform::SetAttributes(root / "w/ro", platform::kAttrReadOnly);
  EXPECT_EQ(hestrel::OvDirectoryDelete((root / "w/").c_str()), 0);  // one trailing delimiter removed
  EXPECT_FALSE(platform::IsFolder(root / "w"));
}

TEST_F(ComFileCtrlTest, DirectoryDeleteThatFailsIsReported) {
  platform::MakeFolder(root / "w");
  WriteRaw(root / "w/a", "a");
  // Every delete fails from the first call until ClearFaults, so nothing can be removed, the
  // result is nonzero and the folder survives.
  platform::FailFromCall(platform::FileOp::Delete, 1);
  EXPECT_NE(hestrel::OvDirectoryDelete((root / "w").c_str()), 0);
  platform::ClearFaults();
  EXPECT_TRUE(platform::IsFolder(root / "w"));
}

TEST_F(ComFileCtrlTest, FileExistsAndForceDelete) {
  WriteRaw(root / "f", "x");
  platform::SetAttributes(root / "f", platform::kAttrReadOnly);
  EXPECT_TRUE(hestrel::OvFileExists(root / "f"));
  EXPECT_FALSE(hestrel::OvFileExists(root / "cwd"));  // a folder is no file
  // An empty name gives -2 and a missing file gives -3, which keeps both apart from a successful
  // delete (0) that here also gets past the read-only attribute.
  EXPECT_EQ(hestrel::OvForceFileDelete(""), -2);
  EXPECT_EQ(hestrel::OvForceFileDelete(root / "none"), -3);
  EXPECT_EQ(hestrel::OvForceFileDelete(root / "f"), 0);
  EXPECT_FALSE(hestrel::OvFileExists(root / "f"));
}

}  // namespace
