// Temporary files: made new beside their target and never through a link, the owner's only until renamed,
// named after their owner's process, and recognised as debris once that owner is gone.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "platform/fault.h"
#include "platform/files.h"
#include "platform/temporary_files.h"
#include "test_support.h"

using testing_support::ReadRaw;
using testing_support::TempFolder;
using testing_support::Utf8;
using testing_support::WriteRaw;

namespace {

// Reads the entry itself with lstat, so a link's own bits are returned, never its target's. A
// result of 0 means the name does not exist, which the tests use to check that a name is gone.
mode_t ModeOf(const std::string& cp932) {
  struct stat st;
  return lstat(Utf8(cp932).c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// True only when the name itself is a symbolic link. A missing name gives false.
bool IsLink(const std::string& cp932) {
  struct stat st;
  return lstat(Utf8(cp932).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Each test gets a working folder and a second folder holding victim. Links planted in the working
// folder point at victim, and a test checks that victim still reads "outside" to show nothing was
// written through a link. TearDown clears injected faults so a FailNthCall does not carry over
// into the next test.
class TemporaryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    victim = outside / "victim.txt";
    WriteRaw(Utf8(victim), "outside");
  }
  void TearDown() override { platform::ClearFaults(); }
  // A link at name (in dir) to the file outside.
  void Plant(const std::string& name) { ASSERT_EQ(symlink(Utf8(victim).c_str(), Utf8(dir / name).c_str()), 0); }
  // The running test's process id as text, which is the part of a temporary name that names its
  // owner.
  std::string Pid() const { return std::to_string(getpid()); }

  TempFolder dir, outside;
  std::string victim;
};

// Each case fills the candidate names from index 0 up with links or with a foreign file, and
// CreateBeside must land on the first free index. For example, two links at indexes 0 and 1 put
// the new file at index 2. Mode 0600 and an unchanged victim show the file was made new rather
// than opened through a link.
TEST_F(TemporaryFileTest, MadeNewForTheOwnerOnlyAndNeverThroughALink) {
  struct Case {
    const char* name;
    bool plant;  // a link, else a file of the owner's name
    // How many candidate names, counting from index 0, are occupied before creation.
    int takenNames;
  } cases[] = {{"free name", false, 0}, {"link at the name", true, 1}, {"two links", true, 2},
               {"a file at the name", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, so one case's names never occupy another's.
    TempFolder d;
    for (int i = 0; i < c.takenNames; ++i) {
      std::string taken = platform::TemporaryName(d.path(), ".HeaderDt.ini.", i);
      if (c.plant) {
        ASSERT_EQ(symlink(Utf8(victim).c_str(), Utf8(taken).c_str()), 0);
      } else {
        WriteRaw(Utf8(taken), "someone's");
      }
    }
    auto temp = platform::TemporaryFile::CreateBeside(d / "HeaderDt.ini");
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->path(), platform::TemporaryName(d.path(), ".HeaderDt.ini.", c.takenNames));
    EXPECT_EQ(ModeOf(temp->path()), 0600u);
    ASSERT_TRUE(temp->file().Write("new", 3));
    EXPECT_EQ(ReadRaw(Utf8(victim)), "outside");
    // The foreign file at index 0 keeps its bytes, so the new file neither reused nor truncated
    // it.
    if (!c.plant && c.takenNames > 0) {
      EXPECT_EQ(ReadRaw(Utf8(platform::TemporaryName(d.path(), ".HeaderDt.ini.", 0))), "someone's");
    }
  }
  // Index 0 gives prefix + pid + ".tmp". Index 3 with a suffix gives prefix + pid + "-3" + suffix.
  EXPECT_EQ(platform::TemporaryName(dir.path(), ".a.", 0), dir / (".a." + Pid() + ".tmp"));
  EXPECT_EQ(platform::TemporaryName(dir.path(), "xx", 3, ".cab"), dir / ("xx" + Pid() + "-3.cab"));
}

TEST_F(TemporaryFileTest, CommitPutsItUnderTheNameWithThePermissionsOfWhatItReplaces) {
  // The umask can only be read by setting it, so it is set and restored at once. The mask gives
  // the mode a newly made file must get; for example, umask 022 gives 0666 & ~022 = 0644.
  const mode_t mask = umask(022);
  umask(mask);
  struct Case {
    const char* name;
    int existing;  // 0 none, 1 a file of mode 0640, 2 a link to the file outside
    mode_t expected;
  } cases[] = {{"new file", 0, static_cast<mode_t>(0666 & ~mask)}, {"file replaced", 1, 0640},
               {"link replaced", 2, static_cast<mode_t>(0666 & ~mask)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder d;
    const std::string target = d / "見積.vek";
    if (c.existing == 1) {
      WriteRaw(Utf8(target), "old");
      chmod(Utf8(target).c_str(), 0640);
    }
    if (c.existing == 2) {
      ASSERT_EQ(symlink(Utf8(victim).c_str(), Utf8(target).c_str()), 0);
    }
    auto temp = platform::TemporaryFile::CreateBeside(target);
    ASSERT_NE(temp, nullptr);
    const std::string name = temp->path();
    ASSERT_TRUE(temp->file().Write("new bytes", 9));
    ASSERT_TRUE(temp->Commit(target));
    EXPECT_FALSE(IsLink(target));
    EXPECT_EQ(ReadRaw(Utf8(target)), "new bytes");
    EXPECT_EQ(ModeOf(target), c.expected);
    // Commit renames the temporary, so nothing may remain under its name.
    EXPECT_EQ(ModeOf(name), 0u) << "the temporary name is gone";
    EXPECT_EQ(ReadRaw(Utf8(victim)), "outside");
  }
}

// The first rename, which is Commit's, is made to fail. Leaving the block destroys the uncommitted
// temporary, which must delete its file, and the target must never appear.
TEST_F(TemporaryFileTest, ATemporaryFileNotCommittedIsRemoved) {
  std::string name;
  {
    auto temp = platform::TemporaryFile::CreateBeside(dir / "a.ini");
    ASSERT_NE(temp, nullptr);
    name = temp->path();
    ASSERT_TRUE(temp->file().Write("x", 1));
    platform::FailNthCall(platform::FileOp::Rename, 1);
    EXPECT_FALSE(temp->Commit(dir / "a.ini"));
  }
  EXPECT_EQ(ModeOf(name), 0u);
  EXPECT_EQ(ModeOf(dir / "a.ini"), 0u);
}

// A link sits at the very temporary name this process would try first, and another sits at the
// target. Replacement must pick another temporary name and put a regular file at the target,
// leaving both victim and the foreign link as they were.
TEST_F(TemporaryFileTest, AtomicReplacementWritesNothingThroughLinks) {
  Plant(".a.ini." + Pid() + ".tmp");
  Plant("a.ini");
  ASSERT_TRUE(platform::ReplaceFileAtomically(dir / "a.ini", "new", 3));
  EXPECT_EQ(ReadRaw(Utf8(victim)), "outside");
  EXPECT_FALSE(IsLink(dir / "a.ini"));
  EXPECT_EQ(ReadRaw(Utf8(dir / "a.ini")), "new");
  EXPECT_TRUE(IsLink(dir / (".a.ini." + Pid() + ".tmp"))) << "someone else's entry is left alone";
}

// A symbolic link, a hard link (another name of a file outside) and a plain file at the name: each is replaced by
// a new file, and the file outside keeps its bytes.
TEST_F(TemporaryFileTest, OpeningToReplaceTakesTheNameOfALinkInsteadOfFollowingIt) {
  Plant("P0001.jpg");
  // Because this content is longer than "jpeg", a result of exactly "jpeg" shows the old bytes
  // were not left past the new ones.
  WriteRaw(Utf8(dir / "P0002.jpg"), "longer old content");
  // A hard link to victim: writing in place through this name would change victim.
  ASSERT_EQ(link(Utf8(victim).c_str(), Utf8(dir / "P0003.jpg").c_str()), 0);
  for (const char* name : {"P0001.jpg", "P0002.jpg", "P0003.jpg"}) {
    auto f = platform::File::Open(dir / name, platform::OpenMode::Replace);
    ASSERT_NE(f, nullptr) << name;
    ASSERT_TRUE(f->Write("jpeg", 4));
    ASSERT_TRUE(f->Close());
    EXPECT_FALSE(IsLink(dir / name)) << name;
    EXPECT_EQ(ReadRaw(Utf8(dir / name)), "jpeg") << name;
  }
  EXPECT_EQ(ReadRaw(Utf8(victim)), "outside");
}

// Only the two plain files of the dead owner (".tmp" and "-2.tmp") are stale. The names of a
// living owner and of this process are kept, and so are those with another suffix, a non-numeric
// id or another prefix. The link and the locked file are kept too.
TEST_F(TemporaryFileTest, DebrisIsWhatAGoneOwnerLeft) {
  const std::string dead = std::to_string(testing_support::DeadProcessId());
  // The parent runs for as long as this test does, so its id stands for a living owner.
  const std::string alive = std::to_string(getppid());
  WriteRaw(Utf8(dir / (".見積.vek." + dead + ".tmp")), "debris");
  WriteRaw(Utf8(dir / (".見積.vek." + dead + "-2.tmp")), "debris");
  WriteRaw(Utf8(dir / (".見積.vek." + alive + ".tmp")), "a running owner's");
  WriteRaw(Utf8(dir / (".見積.vek." + Pid() + ".tmp")), "ours");
  WriteRaw(Utf8(dir / (".見積.vek." + dead + ".tmpx")), "other suffix");
  WriteRaw(Utf8(dir / (".見積.vek.12a.tmp")), "no pid");
  WriteRaw(Utf8(dir / (".他.vek." + dead + ".tmp")), "other prefix");
  Plant(".見積.vek." + dead + "-3.tmp");
  // A gone owner's name whose file somebody holds locked (another process that took it over).
  const std::string held = dir / (".見積.vek." + dead + "-4.tmp");
  WriteRaw(Utf8(held), "held");
  int fd = open(Utf8(held).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);

  std::vector<std::string> stale = platform::StaleTemporaries(dir.path(), ".見積.vek.");
  // The expected order matches the byte order of the names, since '-' (0x2D) comes before '.'
  // (0x2E).
  EXPECT_EQ(stale, (std::vector<std::string>{dir / (".見積.vek." + dead + "-2.tmp"), dir / (".見積.vek." + dead + ".tmp")}));
  // The locked "-4" file is neither listed nor removed while its lock is held.
  EXPECT_EQ(platform::RemoveStaleTemporaries(dir.path(), ".見積.vek."), 2);
  EXPECT_TRUE(platform::StaleTemporaries(dir.path(), ".見積.vek.").empty());
  close(fd);
  // Once the descriptor is closed its flock is gone, so the next call removes the "-4" file.
  EXPECT_EQ(platform::RemoveStaleTemporaries(dir.path(), ".見積.vek."), 1) << "its lock released";
  EXPECT_NE(ModeOf(dir / (".見積.vek." + alive + ".tmp")), 0u);
  EXPECT_TRUE(IsLink(dir / (".見積.vek." + dead + "-3.tmp")));
  EXPECT_EQ(ReadRaw(Utf8(victim)), "outside");
  // Any name: "*" in the prefix.
  EXPECT_EQ(platform::RemoveStaleTemporaries(dir.path(), ".*."), 1) << "the one of another name";
  // ReadRaw gives "" for a missing file, so this checks the file was removed.
  EXPECT_EQ(ReadRaw(Utf8(dir / (".他.vek." + dead + ".tmp"))), "");
  EXPECT_EQ(ReadRaw(Utf8(dir / ".見積.vek.12a.tmp")), "no pid");
}

// flock locks belong to open file descriptions, so a second open in this same process still
// conflicts. A non-blocking exclusive lock failing shows the owner holds its lock while the
// temporary is open.
TEST_F(TemporaryFileTest, ATemporaryFileIsLockedWhileItsOwnerHasItOpen) {
  auto temp = platform::TemporaryFile::Create(dir.path(), "xx");
  ASSERT_NE(temp, nullptr);
  int fd = open(Utf8(temp->path()).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  temp.reset();
  close(fd);
}

}  // namespace
