// Advisory locks on files and folders: a bounded wait, the file that has the name when the lock is had, the
// folder while a file is not made yet, nesting within one process, release when the holder ends.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <functional>
#include <numeric>
#include <string>

#include "fakes.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/locks.h"
#include "test_support.h"

using platform::LockKind;
using testing_support::ForeignLock;
using testing_support::TempFolder;
using testing_support::Utf8;
using testing_support::WriteRaw;

namespace {

// A clock whose sleeps run an action first.
class ActingClock : public testing_support::FakeClock {
 public:
  // Runs before each recorded sleep, so a test can change the file or another holder's lock
  // between two polls of a waiting lock.
  std::function<void()> onSleep;
  void Sleep(unsigned ms) override {
    if (onSleep) onSleep();
    FakeClock::Sleep(ms);
  }
};

class LockTest : public ::testing::Test {
 protected:
  // With the fake clock installed, the waits of LockFile and LockFolder go through it and are
  // recorded in clock.sleeps. TearDown puts the default back with nullptr.
  void SetUp() override {
    platform::SetClock(&clock);
    file = dir / "見積.vek";
    WriteRaw(Utf8(file), "estimate");
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    platform::ClearFaults();
  }
  // Total of the recorded sleeps in milliseconds; starting from 0u keeps the sum unsigned.
  unsigned Slept() const { return std::accumulate(clock.sleeps.begin(), clock.sleeps.end(), 0u); }

  ActingClock clock;
  TempFolder dir;
  std::string file;
};

TEST_F(LockTest, WaitsABoundedTimeForAnotherHolder) {
  struct Case {
    const char* name;
    int foreign;  // the other holder's lock
    LockKind kind;
    bool had;
  } cases[] = {{"exclusive against exclusive", LOCK_EX, LockKind::Exclusive, false},
               {"shared against exclusive", LOCK_EX, LockKind::Shared, false},
               {"exclusive against shared", LOCK_SH, LockKind::Exclusive, false},
               {"shared against shared", LOCK_SH, LockKind::Shared, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock.sleeps.clear();
    ForeignLock other(file, c.foreign == LOCK_EX);
    ASSERT_TRUE(other.held());
    // With a 3000 ms bound, only shared against shared is had at once. Every other pairing fails
    // with EWOULDBLOCK after sleeping at least 3000 ms and less than 3100, so the polling
    // overshoots the bound by under 100 ms.
    auto lock = platform::LockFile(file, c.kind, 3000);
    EXPECT_EQ(lock != nullptr, c.had);
    if (!c.had) {
      EXPECT_EQ(platform::LastError(), EWOULDBLOCK);
      EXPECT_GE(Slept(), 3000u);
      EXPECT_LT(Slept(), 3100u);
    } else {
      EXPECT_TRUE(clock.sleeps.empty());
    }
  }
}

TEST_F(LockTest, IsHadOnceTheOtherHolderLetsGoAndKeptUntilItGoes) {
  ForeignLock other(file);
  ASSERT_TRUE(other.held());
  int polls = 0;
  clock.onSleep = [&] {
    // The other holder lets go during the third sleep, so the lock is had on the next poll and
    // polls stays at 3.
    if (++polls == 3) other.Release();
  };
  auto lock = platform::LockFile(file, LockKind::Exclusive, 3000);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(polls, 3);
  EXPECT_FALSE(testing_support::FreeToLock(file, false));
  lock.reset();
  EXPECT_TRUE(testing_support::FreeToLock(file));
}

TEST_F(LockTest, AFileReplacedWhileAwaitedIsLockedUnderItsName) {
  ForeignLock other(file);
  ASSERT_TRUE(other.held());
  clock.onSleep = [&] {
    WriteRaw(Utf8(dir / "new.vek"), "replacement");
    // The name now points at a new file while the other still holds the old one. The test expects
    // the wait to reopen the name on each poll and lock whatever file the name has then.
    ASSERT_EQ(rename(Utf8(dir / "new.vek").c_str(), Utf8(file).c_str()), 0);
  };
  auto lock = platform::LockFile(file, LockKind::Exclusive, 3000);
  ASSERT_NE(lock, nullptr) << "the old file is still held by the other, the new one is free";
  EXPECT_FALSE(testing_support::FreeToLock(file)) << "the file under the name is the one locked";
}

TEST_F(LockTest, AFileNotMadeYetLocksItsFolder) {
  const std::string fresh = dir / "新規.vek";
  // A file that does not exist yet is locked through its folder, so two makers of the same new
  // file exclude each other.
  auto lock = platform::LockFile(fresh, LockKind::Exclusive, 0);
  ASSERT_NE(lock, nullptr);
  EXPECT_FALSE(testing_support::FreeToLock(dir.path()));
  lock.reset();
  {
    ForeignLock other(dir.path());
    ASSERT_TRUE(other.held());
    EXPECT_EQ(platform::LockFile(fresh, LockKind::Exclusive, 100), nullptr) << "another maker of the same file";
  }
  EXPECT_EQ(platform::LockFile(dir / "none/x.vek", LockKind::Exclusive, 0), nullptr) << "no folder to lock";
}

TEST_F(LockTest, AFileMadeWhileItsFolderIsAwaitedIsLockedItself) {
  const std::string fresh = dir / "新規.vek";
  ForeignLock maker(dir.path());
  ASSERT_TRUE(maker.held());
  // The file appears during the first sleep; the next poll finds it and locks the file itself,
  // which the folder's holder does not hold.
  clock.onSleep = [&] { WriteRaw(Utf8(fresh), "made by the other"); };
  auto lock = platform::LockFile(fresh, LockKind::Exclusive, 3000);
  ASSERT_NE(lock, nullptr) << "the folder is still held, the file made in it is free";
  EXPECT_EQ(clock.sleeps.size(), 1u);
  EXPECT_FALSE(testing_support::FreeToLock(fresh));
  maker.Release();
  EXPECT_TRUE(testing_support::FreeToLock(dir.path())) << "the lock is on the file, not on its folder";
}

TEST_F(LockTest, FoldersAreLockedThemselves) {
  auto lock = platform::LockFolder(dir.path(), LockKind::Exclusive, 0);
  ASSERT_NE(lock, nullptr);
  EXPECT_FALSE(testing_support::FreeToLock(dir.path()));
  EXPECT_TRUE(testing_support::FreeToLock(file));
  // A path to a file is refused with ENOTDIR, and a missing folder is refused with nullptr.
  EXPECT_EQ(platform::LockFolder(file, LockKind::Exclusive, 0), nullptr);
  EXPECT_EQ(platform::LastError(), ENOTDIR);
  EXPECT_EQ(platform::LockFolder(dir / "none", LockKind::Exclusive, 0), nullptr);
}

TEST_F(LockTest, OneProcessNeverWaitsForItself) {
  auto folder = platform::LockFolder(dir.path(), LockKind::Exclusive, 0);
  // Locks in one process nest. A second lock on the same file, and a new file in a folder this
  // process holds, are both had with no sleep. The file stays locked until the last of its holders
  // is reset.
  auto outer = platform::LockFile(file, LockKind::Exclusive, 0);
  ASSERT_NE(outer, nullptr);
  auto inner = platform::LockFile(file, LockKind::Exclusive, 0);
  ASSERT_NE(inner, nullptr);
  auto inFolder = platform::LockFile(dir / "新規.vek", LockKind::Exclusive, 0);
  EXPECT_NE(inFolder, nullptr) << "a new file in a folder this process holds";
  EXPECT_TRUE(clock.sleeps.empty());
  outer.reset();
  EXPECT_FALSE(testing_support::FreeToLock(file)) << "kept while one holder is left";
  inner.reset();
  EXPECT_TRUE(testing_support::FreeToLock(file));
}

TEST_F(LockTest, ALockEndsWithItsHolder) {
  pid_t child = fork();
  if (child == 0) {
    auto lock = platform::LockFile(file, LockKind::Exclusive, 0);
    if (!lock) _exit(1);
    // release leaks the lock object, and _exit skips the test framework's handlers and
    // destructors, so only the end of the process can free the lock.
    lock.release();  // never let go: the process ends holding it
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A zero bound succeeds here only if the lock ended with the child.
  EXPECT_NE(platform::LockFile(file, LockKind::Exclusive, 0), nullptr);
}

TEST_F(LockTest, ALockThatTheSystemRefusesFailsAtOnce) {
  // The first lock call fails, and the refusal must end at once, with no sleep and nothing left
  // held.
  platform::FailNthCall(platform::FileOp::Lock, 1);
  EXPECT_EQ(platform::LockFile(file, LockKind::Exclusive, 3000), nullptr);
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_TRUE(testing_support::FreeToLock(file));
}

}  // namespace
