// Files of a work folder whose names the system's text cannot carry, or that cannot be looked at: a save never
// reports success without them, DeleteAllImageData never leaves them; and names in either Unicode form of a
// CP932 character save and come back whole. Names on disk are written here as UTF-8 bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "Dorvik.h"
#include "ZkVekFileOperation.h"
#include "dorvik_test_support.h"
#include "fakes.h"
#include "platform/files.h"
#include "platform/folder_search.h"
#include "vek_fixture.h"

using testing_support::ReadRaw;
using testing_support::Utf8;
using testing_support::WriteRaw;
using vek_fixture::Code;
using vek_fixture::Quoted;
using vek_fixture::Shell;

namespace {

class UnnamedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dorvik_test::ResetSettings();
    vek = dir / "見積.vek";
    work = dir / "work";
    ASSERT_TRUE(vek_fixture::MakePeerEstimate(dir.path(), vek, 1, 3000));
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    char code[10] = {};
    ASSERT_EQ(CZkVekFileOperation(vek.c_str()).OpenVekFile(work.c_str(), code), 1) << Code(code);
    ASSERT_EQ(Initialize(0, dir.path().c_str(), "x.log", 4, nullptr), 1);
  }
  void TearDown() override {
    Finalize();
    // A tree deeper than a path can name is removed by a tool that walks it folder by folder.
    Shell("rm -rf " + Quoted(Utf8(work)));
  }
  std::string Log() { return ReadRaw(dir / "x.log"); }

  testing_support::EnvVarScope modulePath{"VEK_MODULE_PATH", SAVE_PAKKEL_DIR};
  dorvik_test::ClockScope clock;
  testing_support::TempFolder dir;
  std::string vek, work;
};

// Folders inside folder, each named by 250 copies of a letter, until a path of them is longer than the system
// takes; a photo at the bottom. Made folder by folder, as only relative names reach that deep.
void MakeTooDeepTree(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  const std::string name(250, 'd');
  for (int depth = 0; depth < 18; ++depth) {
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    int inner = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(inner, 0);
    fd = inner;
  }
  int file = openat(fd, "deep.jpg", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, "photo", 5), 5);
  close(file);
  close(fd);
}

// A save and DeleteAllImageData of a work folder holding each such file: both fail with their codes, the log
// names the file, and the estimate file stays as it was.
TEST_F(UnnamedFilesTest, FilesWithoutANameOfTheSystemsTextFailTheSaveAndTheImageDeletion) {
  struct Case {
    const char* why;
    std::string onDisk;  // UTF-8, below the Image folder
    std::string logged;  // CP932, as the log names it
  } cases[] = {
      {"an emoji", "\xF0\x9F\x98\x80.jpg", "Image/[U+1F600].jpg"},
      {"a letter CP932 lacks", "caf\xC3\xA9.jpg", "Image/caf[U+00E9].jpg"},
      {"Hangul", "\xED\x95\x9C.jpg", "Image/[U+D55C].jpg"},
      {"bytes that are not UTF-8", "\xFF\xFE.jpg", "Image/[xFF][xFE].jpg"},
      {"a backslash, the separator of the system's paths", "a\\b.jpg", "Image/a\\b.jpg"},
      {"a yen sign, whose CP932 form is the backslash", "a\xC2\xA5" "b.jpg", "Image/a\\b.jpg"},
  };
  const std::string before = ReadRaw(vek);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string photo = work + "/Image/" + c.onDisk;
    WriteRaw(photo, "a photo");
    char code[10] = {};
    EXPECT_EQ(SaveVekFileEx(work.c_str(), vek.c_str(), code), 0);
    EXPECT_EQ(Code(code), "E04000014");
    EXPECT_NE(Log().find(c.logged), std::string::npos) << "the log names the file";
    EXPECT_EQ(ReadRaw(vek), before) << "the estimate file stays as it was";

    std::memset(code, 0, sizeof code);
    EXPECT_EQ(DeleteAllImageData(work.c_str(), code), 0);
    EXPECT_EQ(Code(code), "E04000017");
    EXPECT_EQ(ReadRaw(photo), "a photo") << "the photo is not lost";
    unlink(photo.c_str());
    Shell("mkdir -p " + Quoted(Utf8(work + "/Image")));
    WriteRaw(dir / "x.log", "");
  }
}

// Names the system's text carries but the system's names cannot hold: an opening refuses to unpack them, so a
// save refuses to pack them rather than write an estimate that no longer opens. Deleting them is no matter.
TEST_F(UnnamedFilesTest, NamesThatCannotBeUnpackedFailTheSave) {
  const std::string before = ReadRaw(vek);
  for (const char* name : {"a\"b.jpg", "a:b.jpg", "a?b.jpg", "a*b.jpg", "a|b.jpg", "a<b>.jpg", "a\tb.jpg",
                           "x*y/p.jpg"}) {
    SCOPED_TRACE(name);
    Shell("mkdir -p " + Quoted(work + "/Image/x*y"));
    WriteRaw(work + "/Image/" + name, "a photo");
    char code[10] = {};
    EXPECT_EQ(SaveVekFileEx(work.c_str(), vek.c_str(), code), 0);
    EXPECT_EQ(Code(code), "E04000014");
    EXPECT_NE(Log().find(std::string("Image/") + name), std::string::npos) << "the log names the file";
    EXPECT_EQ(ReadRaw(vek), before);
    Shell("rm -rf " + Quoted(work + "/Image") + " && mkdir " + Quoted(work + "/Image"));
    WriteRaw(dir / "x.log", "");
  }
  char code[10] = {};
  ASSERT_EQ(SaveVekFileEx(work.c_str(), vek.c_str(), code), 1) << Code(code);
}

// Two names on disk whose CP932 forms are one: the second cannot be reached by that name, so it is not packed
// as if it were the first.
TEST_F(UnnamedFilesTest, TwoFormsOfOneNameFailTheSave) {
  WriteRaw(work + "/Image/\xE3\x80\x9C.jpg", "JIS form");      // U+301C
  WriteRaw(work + "/Image/\xEF\xBD\x9E.jpg", "Windows form");  // U+FF5E
  char code[10] = {};
  EXPECT_EQ(SaveVekFileEx(work.c_str(), vek.c_str(), code), 0);
  EXPECT_EQ(Code(code), "E04000014");
  EXPECT_NE(Log().find("Image/〜.jpg"), std::string::npos);
}

TEST_F(UnnamedFilesTest, AFileDeeperThanAPathReachesFailsTheSave) {
  MakeTooDeepTree(work + "/Image");
  const std::string before = ReadRaw(vek);
  char code[10] = {};
  EXPECT_EQ(SaveVekFileEx(work.c_str(), vek.c_str(), code), 0);
  EXPECT_EQ(Code(code), "E04000014");
  EXPECT_NE(Log().find("(36)"), std::string::npos) << "the log tells the entry it could not reach (ENAMETOOLONG)";
  EXPECT_EQ(ReadRaw(vek), before);
}

// A Japanese input method on Linux types 〜 as U+301C and − as U+2212; CP932 gives them back as U+FF5E and
// U+FF0D. Such photos are found under either form: they save, and an opening gives them back in the form the
// system makes.
TEST_F(UnnamedFilesTest, EitherUnicodeFormOfACp932CharacterSavesAndComesBack) {
  WriteRaw(work + "/Image/\xE3\x80\x9C.jpg", "wave dash");    // U+301C
  WriteRaw(work + "/Image/\xE2\x88\x92.jpg", "minus sign");   // U+2212
  WriteRaw(work + "/Image/\xE2\x80\x94.jpg", "em dash");      // U+2014
  WriteRaw(work + "/Image/\xC2\xA2\xC2\xA3\xC2\xAC\xE2\x80\x96.jpg", "signs");  // ¢ £ ¬ ‖
  // The system's text names them by their CP932 forms.
  std::string read;
  ASSERT_TRUE(platform::ReadFile(work + "/Image/〜.jpg", read));
  EXPECT_EQ(read, "wave dash");
  ASSERT_TRUE(platform::ReadFile(work + "/Image/−.jpg", read));
  EXPECT_EQ(read, "minus sign");
  char code[10] = {};
  ASSERT_EQ(SaveVekFileEx(work.c_str(), vek.c_str(), code), 1) << Code(code) << Log();
  const std::string again = dir / "again";
  ASSERT_EQ(mkdir(again.c_str(), 0755), 0);
  ASSERT_EQ(OpenVekFile(vek.c_str(), again.c_str(), code), 1) << Code(code);
  EXPECT_EQ(ReadRaw(again + "/Image/\xEF\xBD\x9E.jpg"), "wave dash");   // U+FF5E
  EXPECT_EQ(ReadRaw(again + "/Image/\xEF\xBC\x8D.jpg"), "minus sign");  // U+FF0D
  EXPECT_EQ(ReadRaw(again + "/Image/\xE2\x80\x95.jpg"), "em dash");     // U+2015
  EXPECT_EQ(ReadRaw(again + "/Image/\xEF\xBF\xA0\xEF\xBF\xA1\xEF\xBF\xA2\xE2\x88\xA5.jpg"), "signs");
  // Deleting the images takes them too.
  ASSERT_EQ(DeleteAllImageData(work.c_str(), code), 1) << Code(code);
  EXPECT_FALSE(platform::Exists(work + "/Image"));
}

}  // namespace
