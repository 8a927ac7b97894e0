/*
 * Tests the static helpers of CZkUtilities through their results on disk: text trimming and path
 * normalization, splitting paths into file and folder names, backup names, file reads, writes,
 * copies, renames, deletions and listings, bit buffers, and compression through a loaded Pakkel
 * library. A fake clock from ClockScope fixes time stamps and records sleeps. Faults armed with
 * FailNthCall make the Nth file operation of one kind fail. PakkelTest swaps the module search
 * folder for a fake library whose exported functions set its results and report its calls.
 */
#include "ZkUtilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dorvik_test_support.h"
#include "platform/fault.h"
#include "platform/module.h"

using testing_support::Show;
using U = CZkUtilities;

namespace {

// Each test starts from reset settings and ends with injected faults cleared, so a FailNthCall
// armed in one test cannot fail a call in the next; dir is a temporary folder per test.
class UtilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override { dorvik_test::ResetSettings(); }
  void TearDown() override { platform::ClearFaults(); }
  testing_support::TempFolder dir;
};

// One table row: op points at one of the static text transforms, and in is expected to turn into
// out.
struct TextCase {
  const char* name;
  std::string (*op)(const std::string&);
  std::string in;
  std::string out;
};

TEST(UtilitiesText, TrimAndNormalize) {
  // As the names say, the rows cover trimming blanks, control bytes and a two-byte space, and a
  // second byte of a pair that equals a separator or a quote not being taken for one.
  // NormalizePath removes a single trailing separator, so "/a//" gives "/a/", and "/" stays as it
  // is.
  const TextCase cases[] = {
      {"TrimLeftFullWidthSpaceAndBlank", U::TrimLeft, "\x81\x40 abc", "abc"},
      {"TrimLeftControls", U::TrimLeft, "\t\r\n\x7F" "abc ", "abc "},
      {"TrimLeftKeepsOtherDoubleByte", U::TrimLeft, "\x83\x40x", "\x83\x40x"},
      {"TrimRightKeepsTrail40", U::TrimRight, "abc\x83\x40", "abc\x83\x40"},
      {"TrimRightFullWidthSpace", U::TrimRight, "abc\x81\x40 \x81\x40", "abc"},
      {"TrimRightInnerRunKept", U::TrimRight, "a b ", "a b"},
      {"TrimRightLoneLeadByteKept", U::TrimRight, "a\x81", "a\x81"},
      {"TrimBoth", U::Trim, " \x81\x40x y\t", "x y"},
      {"NormalizeQuotedWithSeparator", U::NormalizePath, "  \"/work/est/\"  ", "/work/est"},
      {"NormalizeBackslash", U::NormalizePath, "C:\\Work\\", "C:\\Work"},
      {"NormalizeKeeps5CTrailByte", U::NormalizePath, "/work/\x95\x5C", "/work/\x95\x5C"},
      {"NormalizeOneSeparatorOnly", U::NormalizePath, "/a//", "/a/"},
      {"NormalizeRootStays", U::NormalizePath, "/", "/"},
      {"NormalizeLoneQuote", U::NormalizePath, "\"", "\""},
      {"NormalizeQuoteAfterLeadIsNoQuote", U::NormalizePath, "\"a\x81\"", "\"a\x81\""},
  };
  for (const TextCase& c : cases) {
    // The result is computed a second time only for the failure message, where Show prints it.
    EXPECT_EQ(c.op(c.in), c.out) << c.name << ": " << Show(c.op(c.in));
  }
}

TEST(UtilitiesText, FileAndFolderNames) {
  // withExtension 1 keeps the extension and 0 drops only the last dot part, so "est.data.vek"
  // gives "est.data". A last part without a dot counts as a folder: the file name is then empty
  // and the folder is the whole path.
  struct Case {
    const char* name;
    std::string path;
    int withExtension;
    std::string file;
    std::string folder;
  } cases[] = {
      {"DotInFolderOnly", "C:\\a.b\\file", 1, "", "C:\\a.b\\file"},
      {"TwoDotsWithoutExtension", "C:\\x\\est.data.vek", 0, "est.data", "C:\\x"},
      {"WithExtension", "/work/a.vek", 1, "a.vek", "/work"},
      {"Wildcard", "/work/*", 0, "*", "/work"},
      {"WildcardAndDot", "/work/*.cab", 0, "*", "/work"},
      {"FolderOnly", "/work/Sub", 1, "", "/work/Sub"},
      {"NoFolder", "a.vek", 1, "a.vek", ""},
      {"AtRoot", "/a.vek", 1, "a.vek", "/"},
      {"TrailByte5CIsNoSeparator", "/w/\x95\x5C.vek", 1, "\x95\x5C.vek", "/w"},
      {"TrailByte5CInFolder", "/w\x95\x5C/x.vek", 1, "x.vek", "/w\x95\x5C"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U::GetFileName(c.path, c.withExtension), c.file) << c.name;
    EXPECT_EQ(U::GetFolderName(c.path), c.folder) << c.name;
  }
  EXPECT_EQ(U::GetFolderName("/w/\x95\x5C.vek"), "/w");
}

TEST(UtilitiesText, FormatAndTimeStamp) {
  EXPECT_EQ(U::FormatText("Image%04d", 7), "Image0007");
  // A 300-character format still gives 300 characters, so the result is not cut to a fixed buffer.
  EXPECT_EQ(U::FormatText(std::string(300, 'x').c_str(), 1).size(), 300u);
  EXPECT_EQ(U::ToText(-42), "-42");
  // ClockScope fixes the time; with readable set to false, GetTimeStamp returns an empty text.
  dorvik_test::ClockScope clock;
  EXPECT_EQ(U::GetTimeStamp(), "20240501093000");
  clock.clock.readable = false;
  EXPECT_EQ(U::GetTimeStamp(), "");
}

// A backup name is the stamp, "-バックアップ" and the file name, in the file's own folder.
// GetLastBackupFileName keeps the last name that was made: a failed clock read returns "" and
// leaves it unchanged.
TEST_F(UtilitiesTest, BackupNames) {
  dorvik_test::ClockScope clock;
  EXPECT_EQ(U::MakeBackupFileName("/w/est.vek"), "/w/20240501093000-バックアップest.vek");
  EXPECT_EQ(U::GetLastBackupFileName(), "/w/20240501093000-バックアップest.vek");
  // Without a folder the backup stays in the current folder.
  EXPECT_EQ(U::MakeBackupFileName("est.vek"), "20240501093000-バックアップest.vek");
  EXPECT_EQ(U::MakeBackupFileName("/w/見積.vek"), "/w/20240501093000-バックアップ見積.vek");
  clock.clock.readable = false;
  EXPECT_EQ(U::MakeBackupFileName("/x/y.vek"), "");
  EXPECT_EQ(U::GetLastBackupFileName(), "/w/20240501093000-バックアップ見積.vek");
}

// IsExistFile matches names regardless of case, takes wildcards and finds folders; GetFileSize
// gives -1 both for a missing file and for a folder.
TEST_F(UtilitiesTest, ExistenceAndSize) {
  testing_support::WriteRaw(dir / "TEMP2.CAB", "abc");
  EXPECT_EQ(U::IsExistFile(dir / "TEMP2.CAB"), 1);
  EXPECT_EQ(U::IsExistFile(dir / "TEMP2.cab"), 1);
  EXPECT_EQ(U::IsExistFile(dir / "*.cab"), 1);
  EXPECT_EQ(U::IsExistFile(dir.path()), 1);
  EXPECT_EQ(U::IsExistFile(dir / "none"), 0);
  EXPECT_EQ(U::IsExistFile(""), 0);
  EXPECT_EQ(U::GetFileSize(dir / "TEMP2.CAB"), 3);
  EXPECT_EQ(U::GetFileSize(dir / "none"), -1);
  EXPECT_EQ(U::GetFileSize(dir.path()), -1);
}

TEST_F(UtilitiesTest, PartialReads) {
  std::string f = dir / "f.bin";
  testing_support::WriteRaw(f, "0123456789");
  struct Case {
    const char* name;
    std::int64_t offset, length;
    int result;
    std::string data;
  } cases[] = {
      {"Middle", 2, 3, 1, "234"},
      {"LengthPastEnd", 7, 100, 1, "789"},
      {"LengthZeroReadsToEnd", 4, 0, 1, "456789"},
      {"LengthNegativeReadsToEnd", 8, -5, 1, "89"},
      {"OffsetAtEnd", 10, 5, 1, ""},
      {"OffsetPastEnd", 11, 5, 1, ""},
      {"NegativeOffset", -1, 5, 0, ""},
  };
  for (const Case& c : cases) {
    // out starts with one byte, so each case also checks that the read replaces its contents
    // instead of appending. A length of zero or less reads to the end: offset 4 and length 0 give
    // "456789". An offset at or past the end still succeeds, with nothing read.
    std::vector<unsigned char> out{1};
    EXPECT_EQ(U::ReadBinaryData(f, c.offset, c.length, out), c.result) << c.name;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.data) << c.name;
  }
  std::vector<unsigned char> out;
  EXPECT_EQ(U::ReadBinaryData(dir / "none", 0, 1, out), 0);
  // The first read fails, and the result is 0 with out left empty; ReadBinaryDataOld reads the
  // whole file and gives 0 for an empty one.
  platform::FailNthCall(platform::FileOp::Read, 1);
  EXPECT_EQ(U::ReadBinaryData(f, 0, 4, out), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(U::ReadBinaryDataOld(f, out), 1);
  EXPECT_EQ(out.size(), 10u);
  testing_support::WriteRaw(dir / "empty", "");
  EXPECT_EQ(U::ReadBinaryDataOld(dir / "empty", out), 0);
}

TEST_F(UtilitiesTest, WritesAndOverwrites) {
  std::string f = dir / "w.bin";
  // A length of zero is refused, and OverwriteBinaryData needs an existing file. Overwriting
  // writes from the start without truncating, so "abcdef" and "XY" give "XYcdef", while
  // WriteBinaryData replaces the whole file.
  EXPECT_EQ(U::WriteBinaryData(f, "x", 0), 0);
  EXPECT_EQ(U::OverwriteBinaryData(f, "abc", 3), 0) << "no file to write over";
  EXPECT_EQ(U::WriteBinaryData(f, "abcdef", 6), 1);
  EXPECT_EQ(U::OverwriteBinaryData(f, "XY", 2), 1);
  EXPECT_EQ(testing_support::ReadRaw(f), "XYcdef");
  EXPECT_EQ(U::WriteBinaryData(f, "q", 1), 1);
  EXPECT_EQ(testing_support::ReadRaw(f), "q");
  platform::FailNthCall(platform::FileOp::Write, 1);
  EXPECT_EQ(U::OverwriteBinaryData(f, "z", 1), 0);
}

TEST_F(UtilitiesTest, CopyFilesAppendsTheTailInChunks) {
  std::string src = dir / "src.bin", dst = dir / "dst.bin";
  // Copying from offset 363 leaves exactly 20 MiB, read as 8, 8 and 4 MiB, which makes three
  // reads.
  std::string data(20 * 1024 * 1024 + 363, '\0');
  // The byte pattern shifts with i / 4096, so a chunk landing in the wrong place would change the
  // bytes.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
  testing_support::WriteRaw(src, data);
  testing_support::WriteRaw(dst, "head");
  // The counters are cleared here so that the read count covers CopyFiles alone.
  platform::ClearFaults();
  EXPECT_EQ(U::CopyFiles(363, src, dst), 1);
  EXPECT_EQ(platform::CallCount(platform::FileOp::Read), 3) << "8 MiB, 8 MiB and the rest";
  EXPECT_TRUE(testing_support::ReadRaw(dst) == "head" + data.substr(363));
  // An offset equal to the size copies nothing and succeeds without creating the destination.
  EXPECT_EQ(U::CopyFiles(static_cast<std::int64_t>(data.size()), src, dir / "untouched"), 1);
  EXPECT_EQ(U::IsExistFile(dir / "untouched"), 0);
  EXPECT_EQ(U::CopyFiles(0, dir / "none", dst), 0);
}

TEST_F(UtilitiesTest, RemoveAndRename) {
  std::string a = dir / "a.txt", b = dir / "b.txt";
  testing_support::WriteRaw(a, "A");
  testing_support::WriteRaw(b, "B");
  // The first argument is the new name and the second the existing file. A taken name gives -2 and
  // leaves both files, a missing source gives 0, and a read-only source is still renamed.
  EXPECT_EQ(U::RenameFile(b, a), -2);
  EXPECT_EQ(testing_support::ReadRaw(a), "A");
  EXPECT_EQ(testing_support::ReadRaw(b), "B");
  EXPECT_EQ(U::RenameFile(dir / "c.txt", dir / "none"), 0);
  chmod(a.c_str(), 0444);
  EXPECT_EQ(U::RenameFile(dir / "c.txt", a), 1);
  EXPECT_EQ(testing_support::ReadRaw(dir / "c.txt"), "A");
  chmod(b.c_str(), 0444);
  // RemoveFile deletes read-only files, gives 0 for a file already gone, and refuses a folder.
  EXPECT_EQ(U::RemoveFile(b), 1) << "read-only files are deleted";
  EXPECT_EQ(U::RemoveFile(b), 0);
  EXPECT_EQ(U::RemoveFile(dir.path()), 0) << "a folder is no file";
}

TEST_F(UtilitiesTest, FileAndFolderListsNeverEnterLinks) {
  testing_support::TempFolder outside;
  testing_support::WriteRaw(outside / "keep.txt", "keep");
  mkdir((dir / "b").c_str(), 0755);
  mkdir((dir / "b/inner").c_str(), 0755);
  mkdir((dir / "empty").c_str(), 0755);
  testing_support::WriteRaw(dir / "a.txt", "1");
  testing_support::WriteRaw(dir / "b/c.txt", "2");
  testing_support::WriteRaw(dir / "b/inner/d.txt", "3");
  // The link points outside dir, so anything that followed it would list or delete keep.txt.
  ASSERT_EQ(symlink(outside.path().c_str(), (dir / "link").c_str()), 0);
  std::vector<std::string> files, folders;
  ASSERT_EQ(U::GetFileList(dir / "*", files), 1);
  ASSERT_EQ(U::GetFolderList(dir / "*", folders), 1);
  // Listing recurses through subfolders. The link counts as a file and is not entered, and the
  // empty folder shows up only in the folder list.
  EXPECT_EQ(files, (std::vector<std::string>{dir / "a.txt", dir / "b/c.txt", dir / "b/inner/d.txt", dir / "link"}));
  EXPECT_EQ(folders, (std::vector<std::string>{dir / "b", dir / "b/inner", dir / "empty"}));
  std::vector<std::string> none;
  EXPECT_EQ(U::GetFileList(dir / "*.none", none), 0);
  EXPECT_EQ(U::GetFileList("", none), 0);

  // A trailing separator is accepted, and the link is removed without touching its target.
  EXPECT_EQ(U::ForceDeleteFolder(dir.path() + "/"), 1);
  EXPECT_EQ(U::IsExistFile(dir.path()), 0);
  EXPECT_EQ(testing_support::ReadRaw(outside / "keep.txt"), "keep") << "the link's target is left alone";
  // ForceDeleteFolder took dir itself, so it is made again for TempFolder's own cleanup.
  mkdir(dir.path().c_str(), 0755);  // for the TempFolder
}

TEST_F(UtilitiesTest, ForceDeleteFolderTakesReadOnlyEntries) {
  mkdir((dir / "w").c_str(), 0755);
  mkdir((dir / "w/ro").c_str(), 0755);
  testing_support::WriteRaw(dir / "w/ro/a.txt", "1");
  chmod((dir / "w/ro/a.txt").c_str(), 0444);
  chmod((dir / "w/ro").c_str(), 0555);
  // A read-only file inside a read-only folder is still removed.
  EXPECT_EQ(U::ForceDeleteFolder(dir / "w"), 1);
  EXPECT_EQ(U::IsExistFile(dir / "w"), 0);
}

TEST_F(UtilitiesTest, ForceDeleteFolderFailures) {
  EXPECT_EQ(U::ForceDeleteFolder(dir / "none"), 0);
  mkdir((dir / "w").c_str(), 0755);
  testing_support::WriteRaw(dir / "w/a.txt", "1");
  // When the first delete fails, the whole call gives 0 and the file stays.
  platform::FailNthCall(platform::FileOp::Delete, 1);
  EXPECT_EQ(U::ForceDeleteFolder(dir / "w"), 0);
  EXPECT_EQ(U::IsExistFile(dir / "w/a.txt"), 1);
  testing_support::TempFolder outside;
  testing_support::WriteRaw(outside / "keep.txt", "keep");
  ASSERT_EQ(symlink(outside.path().c_str(), (dir / "wl").c_str()), 0);
  EXPECT_EQ(U::ForceDeleteFolder(dir / "wl"), 1) << "a link to a folder is removed as a link";
  EXPECT_EQ(testing_support::ReadRaw(outside / "keep.txt"), "keep");
}

TEST_F(UtilitiesTest, DeleteFilesAndTempCabinets) {
  // DeleteFiles gives 0 when nothing matches. DeleteTempCabinetFiles looks in the folder of the
  // estimate path it is given and removes TEMP*.CAB in any case; it gives 1 when there are none
  // and 0 when the folder is missing.
  EXPECT_EQ(U::DeleteFiles(dir / "*.none"), 0);
  EXPECT_EQ(U::DeleteTempCabinetFiles(dir / "x.vek"), 1) << "no TEMP*.CAB files";
  EXPECT_EQ(U::DeleteTempCabinetFiles(dir / "none/x.vek"), 0);
  testing_support::WriteRaw(dir / "TEMP2.CAB", "1");
  testing_support::WriteRaw(dir / "temp3.cab", "1");
  testing_support::WriteRaw(dir / "keep.cab", "1");
  EXPECT_EQ(U::DeleteTempCabinetFiles(dir / "x.vek"), 1);
  EXPECT_EQ(U::IsExistFile(dir / "TEMP2.CAB") + U::IsExistFile(dir / "temp3.cab"), 0);
  EXPECT_EQ(U::DeleteFiles(dir / "*.cab"), 1);
  EXPECT_EQ(U::IsExistFile(dir / "keep.cab"), 0);
}

TEST_F(UtilitiesTest, DeleteByShellDeletesExactlyTheNamedEntry) {
  testing_support::WriteRaw(dir / "a1.jpg", "1");
  testing_support::WriteRaw(dir / "a2.jpg", "2");
  mkdir((dir / "Image").c_str(), 0755);
  testing_support::WriteRaw(dir / "Image/p.jpg", "3");
  std::string longPath = dir.path() + "/" + std::string(300, 'x');
  struct Case {
    const char* name;
    std::string path;
    bool ok;
  } cases[] = {
      {"Wildcard", dir / "a*.jpg", false},
      {"Dot", dir / "Image/.", false},
      {"DotDot", dir / "Image/..", false},
      {"Empty", "", false},
      {"TooLong", longPath, false},
      {"Missing", dir / "none.jpg", false},
      {"File", dir / "a1.jpg", true},
      {"FolderTree", dir / "Image", true},
  };
  for (const Case& c : cases) {
    // DeleteFileByShell gives 0 on success. It refuses wildcards, "." and "..", an empty path, a
    // 300-character name and a missing entry, and deletes a single file or a whole folder tree.
    EXPECT_EQ(U::DeleteFileByShell(c.path) == 0, c.ok) << c.name;
  }
  EXPECT_EQ(U::IsExistFile(dir / "a2.jpg"), 1);
  EXPECT_EQ(U::IsExistFile(dir / "a1.jpg"), 0);
  EXPECT_EQ(U::IsExistFile(dir / "Image"), 0);
}

TEST_F(UtilitiesTest, ForceDeleteFolderPollsUntilItsTimeOut) {
  // The removed folder's name still finds its case variant, as a removal the system has not finished.
  mkdir((dir / "cabtemp").c_str(), 0755);
  mkdir((dir / "CABTEMP").c_str(), 0755);
  dorvik_test::ClockScope clock;
  EXPECT_EQ(U::ForceDeleteFolder(dir / "cabtemp"), 0);
  // After removing the folder, the case-insensitive existence check still finds CABTEMP.
  // ForceDeleteFolder therefore sleeps ten times for 100 each and then gives 0.
  EXPECT_EQ(clock.clock.sleeps, std::vector<unsigned>(10, 100));
}

TEST_F(UtilitiesTest, BitOperationsRefuseNullAndOverlongShifts) {
  unsigned char src[2] = {0x81, 0x00}, dst[2] = {};
  EXPECT_EQ(U::BufferBitShift(3, dst, nullptr, 2, U::kTowardsEnd), 0);
  EXPECT_EQ(U::BufferBitShift(3, nullptr, src, 2, U::kTowardsEnd), 0);
  // Two bytes hold 16 bits, so shifts from 0 to 16 are accepted and 17 and -1 are refused.
  EXPECT_EQ(U::BufferBitShift(17, dst, src, 2, U::kTowardsEnd), 0);
  EXPECT_EQ(U::BufferBitShift(-1, dst, src, 2, U::kTowardsEnd), 0);
  EXPECT_EQ(U::BufferBitShift(16, dst, src, 2, U::kTowardsEnd), 1);
  EXPECT_EQ(dst[0], 0x81);
  // The results show each byte being complemented, as 0x81 gives 0x7E and 0x00 gives 0xFF, with
  // the source also allowed as the destination.
  EXPECT_EQ(U::BufferBitReverse(src, src, 2), 1) << "in place";
  EXPECT_EQ(src[0], 0x7E);
  EXPECT_EQ(src[1], 0xFF);
  EXPECT_EQ(U::BufferBitReverse(dst, nullptr, 2), 0);
  EXPECT_EQ(U::BufferBitReverse(nullptr, src, 2), 0);
}

// ---- Pakkel ----

class PakkelTest : public UtilitiesTest {
 protected:
  void SetUp() override {
    UtilitiesTest::SetUp();
    const char* old = std::getenv("VEK_MODULE_PATH");
    // The old value is saved before it is overwritten, so TearDown can restore it.
    saved_ = old ? old : "";
    setenv("VEK_MODULE_PATH", FAKE_PAKKEL_DIR, 1);
    // Held open here, so the counters live on while the library under test loads and frees it.
    fake_ = platform::LoadModule(std::string(FAKE_PAKKEL_DIR) + "/libPakkel.so");
    ASSERT_NE(fake_, nullptr) << platform::ModuleError();
    // Going by the tests, set_ sets the results of the next compress and uncompress calls, calls_
    // reports how often each has run, and last_ gives the arguments of the last call joined by
    // "|".
    set_ = platform::GetFunctionAs<void (*)(int, int)>(fake_, "FakePakkelSet");
    calls_ = platform::GetFunctionAs<void (*)(int*, int*)>(fake_, "FakePakkelCalls");
    last_ = platform::GetFunctionAs<const char* (*)()>(fake_, "FakePakkelLast");
    mkdir((dir / "work").c_str(), 0755);
    mkdir((dir / "work/Image").c_str(), 0755);
    testing_support::WriteRaw(dir / "work/OvDBInfo.ini", "x");
    testing_support::WriteRaw(dir / "work/Image/P0001.jpg", "y");
  }
  void TearDown() override {
    // fake_ can be null when the ASSERT in SetUp stopped the test.
    if (fake_) platform::FreeModule(fake_);
    setenv("VEK_MODULE_PATH", saved_.c_str(), 1);
    UtilitiesTest::TearDown();
  }
  int CompressCalls() {
    int c = 0, u = 0;
    calls_(&c, &u);
    return c;
  }
  int UncompressCalls() {
    int c = 0, u = 0;
    calls_(&c, &u);
    return u;
  }

  std::string saved_;
  platform::ModuleHandle fake_ = nullptr;
  void (*set_)(int, int) = nullptr;
  void (*calls_)(int*, int*) = nullptr;
  const char* (*last_)() = nullptr;
};

TEST_F(PakkelTest, CompressHandsTheListedFilesOver) {
  set_(1, 1);
  EXPECT_EQ(U::CompressFile(dir / "work/*", dir / "out.cab"), 1);
  EXPECT_EQ(CompressCalls(), 1);
  // The text records the count of files, the folder, the cabinet and the files found by recursion,
  // listed as absolute paths.
  EXPECT_EQ(std::string(last_()), "2|" + dir / "work" + "|" + dir / "out.cab" + "|" + dir / "work/Image/P0001.jpg" +
                                      "|" + dir / "work/OvDBInfo.ini");
  // When no files match or the cabinet folder is missing, the library is never called, so the
  // count stays at 1.
  EXPECT_EQ(U::CompressFile(dir / "work/*.none", dir / "out.cab"), 0) << "nothing matches";
  EXPECT_EQ(U::CompressFile(dir / "work/*", dir / "none/out.cab"), 0) << "no cabinet folder";
  EXPECT_EQ(CompressCalls(), 1);
}

TEST_F(PakkelTest, CompressRetriesAsSetAndSleepsBeforeEachRepeat) {
  struct Case {
    const char* name;
    int retries, interval;
    int calls;
    std::vector<unsigned> sleeps;
  } cases[] = {
      {"Default", 0, 0, 1, {}},
      {"TwoRetries", 2, 500, 3, {500, 500}},
  };
  for (const Case& c : cases) {
    dorvik_test::ClockScope clock;
    set_(0, 1);
    ZkGetSettings().compressRetryCount = c.retries;
    ZkGetSettings().compressRetryInterval = c.interval;
    // Compression fails on every call. With N retries it is called N + 1 times, with a sleep of
    // the interval before each repeat; with 0 it is called once and never sleeps.
    EXPECT_EQ(U::CompressFile(dir / "work/*", dir / "out.cab"), 0) << c.name;
    EXPECT_EQ(CompressCalls(), c.calls) << c.name;
    EXPECT_EQ(clock.clock.sleeps, c.sleeps) << c.name;
  }
}

TEST_F(PakkelTest, Uncompress) {
  testing_support::WriteRaw(dir / "in.cab", "MSCF");
  set_(1, 1);
  // Blanks and the trailing separator are removed from the folder before the call, as last_ shows.
  EXPECT_EQ(U::UncompressFile(" " + dir / "work/ ", dir / "in.cab"), 1);
  EXPECT_EQ(std::string(last_()), dir / "in.cab" + "|" + dir / "work");
  set_(1, 0);
  EXPECT_EQ(U::UncompressFile(dir / "work", dir / "in.cab"), 0);
  // A failed uncompress is not retried; a missing cabinet or folder stops it before any call.
  EXPECT_EQ(UncompressCalls(), 1) << "no retry";
  EXPECT_EQ(U::UncompressFile(dir / "work", dir / "none.cab"), 0);
  EXPECT_EQ(U::UncompressFile(dir / "nowhere", dir / "in.cab"), 0);
  EXPECT_EQ(UncompressCalls(), 1);
}

// Without the fake held open: a loaded library of the same name would be found by its name.
class PakkelMissingTest : public UtilitiesTest {
 protected:
  void SetUp() override {
    UtilitiesTest::SetUp();
    const char* old = std::getenv("VEK_MODULE_PATH");
    saved_ = old ? old : "";
    mkdir((dir / "work").c_str(), 0755);
    testing_support::WriteRaw(dir / "work/a.ini", "x");
    testing_support::WriteRaw(dir / "in.cab", "MSCF");
    // Retries are switched on, so any retry would show up as sleeps.
    ZkGetSettings().compressRetryCount = 3;
    ZkGetSettings().compressRetryInterval = 100;
  }
  void TearDown() override {
    setenv("VEK_MODULE_PATH", saved_.c_str(), 1);
    UtilitiesTest::TearDown();
  }
  std::string saved_;
};

TEST_F(PakkelMissingTest, WithoutItsFunctionsNothingIsCalled) {
  // This folder's library has none of the functions, so both calls give 0 without sleeping.
  setenv("VEK_MODULE_PATH", FAKE_PAKKEL_BARE_DIR, 1);
  dorvik_test::ClockScope clock;
  EXPECT_EQ(U::CompressFile(dir / "work/*", dir / "out.cab"), 0);
  EXPECT_EQ(U::UncompressFile(dir / "work", dir / "in.cab"), 0);
  EXPECT_TRUE(clock.clock.sleeps.empty());
}

// Whichever folders the loader would search: the module cannot be had.
TEST_F(PakkelMissingTest, WithoutPakkelNothingIsRetried) {
  // Every module load fails. Once loads are allowed again, the real library is found and
  // compression succeeds.
  platform::FailModuleLoads(true);
  dorvik_test::ClockScope clock;
  EXPECT_EQ(U::CompressFile(dir / "work/*", dir / "out.cab"), 0);
  EXPECT_EQ(U::UncompressFile(dir / "work", dir / "in.cab"), 0);
  EXPECT_TRUE(clock.clock.sleeps.empty());
  // Beside the platform library stands the real one, which packs.
  platform::FailModuleLoads(false);
  EXPECT_EQ(U::CompressFile(dir / "work/*", dir / "out.cab"), 1) << "the module is there again";
}

}  // namespace
