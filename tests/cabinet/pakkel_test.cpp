// Pakkel and Lunnet, loaded by name as their callers load them, checked against cabextract and gcab.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "Pakkel.h"
#include "cab_test_support.h"
#include "fakes.h"
#include "platform/attributes.h"
#include "platform/clock.h"
#include "platform/fault.h"
#include "platform/module.h"
#include "platform/path.h"
#include "test_support.h"

namespace {

using cabtest::Quote;
using cabtest::Shell;
using testing_support::ReadRaw;
using testing_support::TempFolder;
using testing_support::Utf8;
using testing_support::WriteRaw;

// Loads both modules by name before each test and resolves their exported CompressFile and
// UncompressFile. TearDown clears any injected file faults and unloads both modules, so faults do
// not carry into the next test.
class Pakkel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Local times in the cabinet are those of this zone; cabextract is run with it too.
    setenv("TZ", "Asia/Tokyo", 1);
    // tzset makes the C library read the TZ just set; it holds for the whole process, and so for
    // every test of the suite.
    tzset();
  }

  void SetUp() override {
    pakkel_ = platform::LoadModule("Pakkel.dll");
    lunnet_ = platform::LoadModule("Lunnet.dll");
    // An ASSERT in SetUp stops the test before its body runs.
    ASSERT_TRUE(pakkel_ && lunnet_) << platform::ModuleError();
    // Both modules export the same names, but Pakkel's compressor takes a base folder and Lunnet's
    // does not, hence two function types.
    compress_ = platform::GetFunctionAs<PakkelCompressFileFn>(pakkel_, "CompressFile");
    uncompress_ = platform::GetFunctionAs<UncompressFileFn>(pakkel_, "UncompressFile");
    lunnetCompress_ = platform::GetFunctionAs<LunnetCompressFileFn>(lunnet_, "CompressFile");
    lunnetUncompress_ = platform::GetFunctionAs<UncompressFileFn>(lunnet_, "UncompressFile");
    ASSERT_TRUE(compress_ && uncompress_ && lunnetCompress_ && lunnetUncompress_);
  }
  void TearDown() override {
    // Faults left by a test that stopped early would otherwise fail the file calls of the next
    // test.
    platform::ClearFaults();
    if (pakkel_) platform::FreeModule(pakkel_);
    if (lunnet_) platform::FreeModule(lunnet_);
  }

  // Files (CP932 paths) under root, written with their contents.
  std::vector<std::string> Write(const std::string& root, const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> paths;
    // Paths are joined and returned in CP932, the form the modules take; only the file system
    // calls get the UTF-8 form through Utf8.
    for (const auto& [name, bytes] : files) {
      std::string path = root + "/" + name;
      std::filesystem::create_directories(std::filesystem::path(Utf8(path)).parent_path());
      WriteRaw(Utf8(path), bytes);
      paths.push_back(path);
    }
    return paths;
  }

  // paths is taken by value, so data() gives the char* the C interface wants, and the strings live
  // until compress_ returns.
  int Compress(const std::string& base, std::vector<std::string> paths, const std::string& cab) {
    std::vector<char*> argv;
    for (std::string& p : paths) argv.push_back(p.data());
    // Passes on the module's result; the tests treat 1 as success and 0 as failure.
    return compress_(static_cast<int>(argv.size()), base.c_str(), argv.data(), cab.c_str());
  }

  platform::ModuleHandle pakkel_ = nullptr, lunnet_ = nullptr;
  PakkelCompressFileFn compress_ = nullptr;
  UncompressFileFn uncompress_ = nullptr;
  LunnetCompressFileFn lunnetCompress_ = nullptr;
  UncompressFileFn lunnetUncompress_ = nullptr;
};

std::vector<std::pair<std::string, std::string>> Digests(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::pair<std::string, std::string>> out;
  // Names are turned into UTF-8 and the list is sorted by name, the form that the comparisons with
  // TreeOf of the output expect.
  for (const auto& [name, bytes] : files) out.emplace_back(Utf8(name), cabtest::Digest(bytes));
  std::sort(out.begin(), out.end());
  return out;
}

const std::vector<std::pair<std::string, std::string>>& WorkFolder() {
  // Built once and shared by the tests. The order matters: tests refer to HeaderDt.ini as index 0
  // and to the CP932 folder's file as index 2. block.bin fills exactly 32768 bytes, one data block
  // of the format.
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"HeaderDt.ini", "[General]\r\nSignature=HEADERDT\r\n"},
      {"Image/P0001.jpg", "\xFF\xD8" + cabtest::RandomBytes(90000, 1) + "\xFF\xD9"},
      {"表/ソ.txt", "表ソ"},  // trail bytes 0x5C in folder and file name
      {"empty.dat", ""},
      {"block.bin", cabtest::RandomBytes(32768, 2)},
      {"a/b/c/d/e/f/g/h/i/j/deep.txt", cabtest::Text(5000, 3)},
  };
  return files;
}

TEST_F(Pakkel, WorkFolderRoundTripsWithTimesAndAttributes) {
  TempFolder t;
  const auto& files = WorkFolder();
  std::vector<std::string> paths = Write(t / "Work", files);
  // 2024-03-15 09:26:40 local time (even seconds: a DOS time holds two-second steps).
  platform::FileTime when;
  ASSERT_TRUE(platform::LocalToFileTime({2024, 3, 15, 9, 26, 40, 0, 0}, when));
  // Only the last-write time is set (creation is null), yet after unpacking both the creation and
  // the last-write time must equal it.
  for (const std::string& p : paths) ASSERT_TRUE(platform::SetFileTimes(p, nullptr, &when));
  ASSERT_TRUE(platform::SetAttributes(paths[0], platform::kAttrHidden | platform::kAttrArchive));
  ASSERT_TRUE(platform::SetAttributes(paths[2], platform::kAttrReadOnly | platform::kAttrSystem));

  const std::string cab = t / "EstimateData.cab";
  ASSERT_EQ(Compress(t / "Work", paths, cab), 1);

  std::string log;
  // -t checks every file of the cabinet without writing any.
  EXPECT_EQ(Shell("cabextract -t " + Quote(cab), &log), 0) << log;
  // -e CP932 tells cabextract how the stored names are encoded. P0001.jpg is listed as 2 + 90000 +
  // 2 = 90004 bytes, and the CP932 file as 4 bytes, two double-byte characters.
  ASSERT_EQ(Shell("TZ=Asia/Tokyo cabextract -l -e CP932 " + Quote(cab), &log), 0) << log;
  // cabextract shows the names as it would write them.
  EXPECT_NE(log.find("     90004 | 15.03.2024 09:26:40 | Image/P0001.jpg"), std::string::npos) << log;
  EXPECT_NE(log.find("         4 | 15.03.2024 09:26:40 | " + Utf8("表/ソ.txt")), std::string::npos) << log;
  ASSERT_EQ(Shell("gcab -l " + Quote(cab), &log), 0) << log;
  EXPECT_NE(log.find("\\HeaderDt.ini"), std::string::npos) << log;
  EXPECT_NE(log.find("\\Image\\P0001.jpg"), std::string::npos) << log;
  EXPECT_NE(log.find("\\表\\ソ.txt"), std::string::npos) << testing_support::Show(log);  // the CP932 bytes
  cabtest::RawCabinet raw;
  ASSERT_TRUE(cabtest::ReadRawCabinet(cab, raw));
  ASSERT_EQ(raw.entries.size(), files.size());
  EXPECT_EQ(raw.entries[2].name, "\\表\\ソ.txt");  // CP932 bytes, not flagged as UTF-8
  // These are the cabinet's attribute bits for the hidden and archive flags set on HeaderDt.ini,
  // and for the read-only and system flags set on the CP932 file.
  EXPECT_EQ(raw.entries[0].attribs, 0x22);
  EXPECT_EQ(raw.entries[2].attribs, 0x05);

  // The destination is given with and without a trailing slash; both must give the same tree.
  for (const char* dest : {"Out", "Out/"}) {
    SCOPED_TRACE(dest);
    // Each round starts from an empty Out.
    std::filesystem::remove_all(t / "Out");
    std::filesystem::create_directories(t / "Out");
    ASSERT_EQ(uncompress_(cab.c_str(), (t / dest).c_str()), 1);
    EXPECT_EQ(cabtest::TreeOf(Utf8(t / "Out")), Digests(files));
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::string target = t / ("Out/" + files[i].first);
      platform::FileTime creation, lastWrite;
      ASSERT_TRUE(platform::GetFileTimes(target, &creation, &lastWrite));
      EXPECT_EQ(lastWrite.seconds, when.seconds) << testing_support::Show(target);
      EXPECT_EQ(creation.seconds, when.seconds) << testing_support::Show(target);
    }
    EXPECT_EQ(platform::GetAttributes(t / "Out/HeaderDt.ini"), platform::kAttrHidden | platform::kAttrArchive);
    EXPECT_EQ(platform::GetAttributes(t / "Out/表/ソ.txt"), platform::kAttrReadOnly | platform::kAttrSystem);
    EXPECT_EQ(platform::GetAttributes(t / "Out/empty.dat"), platform::kAttrNormal);
    // Read-only is cleared so that the next round's remove_all, and the temporary folder's
    // cleanup, can delete the file.
    platform::SetAttributes(t / "Out/表/ソ.txt", platform::kAttrNormal);
  }
}

// Each kept bit with and without read-only goes into the cabinet and comes out on the unpacked file, for an
// ordinary user as for root.
TEST_F(Pakkel, EveryAttributeBitRoundTrips) {
  using platform::kAttrArchive;
  using platform::kAttrHidden;
  using platform::kAttrReadOnly;
  using platform::kAttrSystem;
  // Three single bits, each also paired with read-only, so that read-only is checked together with
  // every other kept bit.
  const std::uint32_t bits[] = {kAttrHidden, kAttrSystem, kAttrArchive, kAttrReadOnly | kAttrHidden,
                                kAttrReadOnly | kAttrSystem, kAttrReadOnly | kAttrArchive};
  TempFolder t;
  std::vector<std::pair<std::string, std::string>> files;
  for (std::uint32_t b : bits) files.emplace_back("a" + std::to_string(b) + ".txt", std::to_string(b));
  std::vector<std::string> paths = Write(t / "Work", files);
  // A platform that cannot store the attributes would fail every case, so the test is skipped
  // there after a probe on the first file.
  if (!platform::SetAttributes(paths[0], kAttrHidden) || platform::GetAttributes(paths[0]) != kAttrHidden) {
    GTEST_SKIP() << "extended attributes not kept here";
  }
  for (std::size_t i = 0; i < paths.size(); ++i) ASSERT_TRUE(platform::SetAttributes(paths[i], bits[i]));
  const std::string cab = t / "a.cab";
  ASSERT_EQ(Compress(t / "Work", paths, cab), 1);
  cabtest::RawCabinet raw;
  ASSERT_TRUE(cabtest::ReadRawCabinet(cab, raw));
  ASSERT_EQ(raw.entries.size(), files.size());
  // Out is not made beforehand; the unpacking creates it.
  ASSERT_EQ(uncompress_(cab.c_str(), (t / "Out").c_str()), 1);
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].first);
    // Entry i is compared with file i, so the records must follow the order in which the paths
    // were given.
    EXPECT_EQ(raw.entries[i].attribs, bits[i]);
    const std::string out = t / ("Out/" + files[i].first);
    EXPECT_EQ(platform::GetAttributes(out), bits[i]);
    EXPECT_EQ(ReadRaw(Utf8(out)), files[i].second);
  }
  // Attributes are reset so the read-only files in both folders can be removed.
  for (const std::string& dir : {t / "Work", t / "Out"}) {
    for (const auto& file : files) platform::SetAttributes(dir + "/" + file.first, platform::kAttrNormal);
  }
}

TEST_F(Pakkel, StoredNames) {
  struct Case {
    const char* why;
    std::string base;  // relative to the test folder; "" as given
    std::string file;  // relative to the test folder
    std::string stored;
    bool lunnet = false;
  } cases[] = {
      {"inside the work folder", "Work", "Work/HeaderDt.ini", "\\HeaderDt.ini"},
      {"in a sub-folder", "Work", "Work/Image/P0001.jpg", "\\Image\\P0001.jpg"},
      {"prefix not in the path", "Elsewhere", "Work/Image/P0001.jpg", "P0001.jpg"},
      {"first occurrence", "W", "Work/W/x.txt", "ork\\W\\x.txt"},
      {"Lunnet stores the base name", "", "Work/Image/P0001.jpg", "P0001.jpg", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder t;
    std::vector<std::string> paths = Write(t.path(), {{c.file, "x"}});
    std::string cab = t / "n.cab";
    // The base is the test folder joined with the case's relative base, except in the bare case
    // just below.
    std::string base = t / c.base;
    if (c.base == "W") base = "W";  // a bare text, found inside the test folder's path too
    std::vector<char*> argv = {paths[0].data()};
    // Lunnet's compressor takes no base argument.
    int r = c.lunnet ? lunnetCompress_(1, argv.data(), cab.c_str()) : compress_(1, base.c_str(), argv.data(), cab.c_str());
    ASSERT_EQ(r, 1);
    cabtest::RawCabinet raw;
    ASSERT_TRUE(cabtest::ReadRawCabinet(cab, raw));
    ASSERT_EQ(raw.entries.size(), 1u);
    if (c.base == "W") {
      // The first "W" of the whole path decides, wherever it is.
      std::string full = paths[0];
      // The expected name is everything after the first 'W' of the full path, in stored form; with
      // Work/W/x.txt and no earlier W, that gives ork\W\x.txt.
      EXPECT_EQ(raw.entries[0].name, platform::PathToStored(full.substr(full.find('W') + 1)));
    } else {
      EXPECT_EQ(raw.entries[0].name, c.stored);
    }
  }
}

TEST_F(Pakkel, EmptyBasePrefixStoresTheWholePath) {
  TempFolder t;
  std::vector<std::string> paths = Write(t.path(), {{"a.txt", "x"}});
  // With an empty base nothing is cut off the path.
  ASSERT_EQ(Compress("", paths, t / "w.cab"), 1);
  cabtest::RawCabinet raw;
  ASSERT_TRUE(cabtest::ReadRawCabinet(t / "w.cab", raw));
  EXPECT_EQ(raw.entries[0].name, platform::PathToStored(paths[0]));
}

TEST_F(Pakkel, LargeSetsRoundTrip) {
  struct Case {
    const char* why;
    std::function<std::vector<std::pair<std::string, std::string>>()> files;
    int minFolders;
  } cases[] = {
      {"more than 2 MB of text: several folders",
       [] {
         std::vector<std::pair<std::string, std::string>> f;
         // Six files of 500000 bytes of text, 3000000 in all, must go into at least two folders.
         for (int i = 0; i < 6; ++i) f.emplace_back("db/t" + std::to_string(i) + ".txt", cabtest::Text(500000, 10 + i));
         return f;
       },
       2},
      {"1000 files",
       [] {
         std::vector<std::pair<std::string, std::string>> f;
         for (int i = 0; i < 1000; ++i) {
           // Sizes run i * 7 % 3000: 0 for the first file, 7 for the second and 3003 % 3000 = 3 at
           // i = 429, so empty and tiny files are mixed in.
           f.emplace_back("Image/P" + std::to_string(1000 + i) + ".jpg", cabtest::RandomBytes(i * 7 % 3000, i));
         }
         return f;
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder t;
    auto files = c.files();
    ASSERT_EQ(Compress(t / "Work", Write(t / "Work", files), t / "big.cab"), 1);
    cabtest::RawCabinet raw;
    ASSERT_TRUE(cabtest::ReadRawCabinet(t / "big.cab", raw));
    EXPECT_GE(raw.folderCount, c.minFolders);
    std::string log;
    // The listing is dropped; only cabextract's exit code counts.
    EXPECT_EQ(Shell("cabextract -t " + Quote(t / "big.cab") + " > /dev/null", &log), 0) << log;
    ASSERT_EQ(uncompress_((t / "big.cab").c_str(), (t / "Out").c_str()), 1);
    EXPECT_EQ(cabtest::TreeOf(t / "Out"), Digests(files));
  }
}

TEST_F(Pakkel, UnpackingOverALongerFileLeavesNoOldBytes) {
  TempFolder t;
  std::vector<std::string> paths = Write(t / "Work", {{"HeaderDt.ini", "short"}});
  ASSERT_EQ(Compress(t / "Work", paths, t / "s.cab"), 1);
  // A 100000-byte file already stands at the target name; after unpacking only the 5 packed bytes
  // remain, so the old tail must not survive.
  Write(t / "Out", {{"HeaderDt.ini", std::string(100000, 'o')}});
  ASSERT_EQ(uncompress_((t / "s.cab").c_str(), (t / "Out").c_str()), 1);
  EXPECT_EQ(ReadRaw(t / "Out/HeaderDt.ini"), "short");
}

// Links that stand in the destination at the names of unpacked files and folders are replaced, never followed:
// nothing outside the destination changes.
TEST_F(Pakkel, UnpackingWritesNothingThroughLinks) {
  TempFolder t, outside;
  WriteRaw(outside / "victim.txt", "outside");
  std::vector<std::string> paths =
      Write(t / "Work", {{"HeaderDt.ini", "header"}, {"Image/P0001.jpg", "jpeg"}, {"Image/Sub/x.txt", "x"}});
  ASSERT_EQ(Compress(t / "Work", paths, t / "s.cab"), 1);
  std::filesystem::create_directories(t / "Out");
  // One link stands at a file's name and one at a folder's name, both pointing outside t.
  std::filesystem::create_symlink(outside / "victim.txt", t / "Out/HeaderDt.ini");
  std::filesystem::create_symlink(outside.path(), t / "Out/Image");
  ASSERT_EQ(uncompress_((t / "s.cab").c_str(), (t / "Out").c_str()), 1);
  EXPECT_EQ(ReadRaw(outside / "victim.txt"), "outside");
  // The outside folder still holds only the victim with its old contents, so nothing was written
  // through the folder link either.
  EXPECT_EQ(cabtest::TreeOf(outside.path()), (std::vector<std::pair<std::string, std::string>>{
                                                  {"victim.txt", cabtest::Digest("outside")}}));
  EXPECT_FALSE(std::filesystem::is_symlink(t / "Out/HeaderDt.ini"));
  EXPECT_FALSE(std::filesystem::is_symlink(t / "Out/Image"));
  EXPECT_EQ(ReadRaw(t / "Out/Image/Sub/x.txt"), "x");
  EXPECT_EQ(ReadRaw(t / "Out/HeaderDt.ini"), "header");
}

// A file of the destination that is another name of a file elsewhere (a hard link) is replaced by the unpacked
// one: the file elsewhere keeps its bytes.
TEST_F(Pakkel, UnpackingOverAHardLinkLeavesTheLinkedFileUnchanged) {
  TempFolder t;
  std::vector<std::string> paths = Write(t / "Work", {{"Image/P0001.jpg", "jpeg"}});
  ASSERT_EQ(Compress(t / "Work", paths, t / "s.cab"), 1);
  WriteRaw(t / "elsewhere.jpg", "the photo elsewhere");
  std::filesystem::create_directories(t / "Out/Image");
  // Before unpacking, the target name is a second name of elsewhere.jpg.
  std::filesystem::create_hard_link(t / "elsewhere.jpg", t / "Out/Image/P0001.jpg");
  ASSERT_EQ(uncompress_((t / "s.cab").c_str(), (t / "Out").c_str()), 1);
  EXPECT_EQ(ReadRaw(t / "Out/Image/P0001.jpg"), "jpeg");
  EXPECT_EQ(ReadRaw(t / "elsewhere.jpg"), "the photo elsewhere");
  // A link count of 1 shows the target was replaced by a new file rather than written through the
  // shared one.
  EXPECT_EQ(std::filesystem::hard_link_count(t / "elsewhere.jpg"), 1u);
}

// The temporary files of a packing are the owner's only, locked while it works, named after its process, and
// those of a packing whose process ended are removed by the next one.
TEST_F(Pakkel, PackingRemovesTheTemporaryFilesOfAGoneOwner) {
  TempFolder t;
  std::filesystem::create_directories(t / "tmp");
  // A process id that no longer runs, so files named after it belong to a gone owner.
  const std::string dead = std::to_string(testing_support::DeadProcessId());
  WriteRaw(t / ("tmp/xxvek." + dead + ".tmp"), "debris");
  // Both the plain name and one with a suffix after the id must be recognised.
  WriteRaw(t / ("tmp/xxvek." + dead + "-7.tmp"), "debris");
  WriteRaw(t / "tmp/xx12.tmp", "someone else's");
  // TMPDIR points at t/tmp for the rest of the test, so the packing's temporary files land there.
  testing_support::EnvVarScope tmpdir("TMPDIR", (t / "tmp").c_str());
  std::vector<std::string> paths = Write(t / "Work", {{"a.txt", cabtest::Text(5000, 1)}});
  ASSERT_EQ(Compress(t / "Work", paths, t / "f.cab"), 1);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(t / "tmp")) left.push_back(e.path().filename());
  // Only xx12.tmp remains: the gone owner's two files are removed, and the packing leaves none of
  // its own.
  EXPECT_EQ(left, std::vector<std::string>{"xx12.tmp"});
}

// A file whose archived DOS date or time is no day or time of the calendar keeps the time it was written at.
TEST_F(Pakkel, AnImpossibleArchivedDateLeavesTheTimeAsWritten) {
  struct Case {
    const char* name;
    std::uint16_t date, time;
  } cases[] = {{"month 13", (44 << 9) | (13 << 5) | 1, 9 << 11},
               {"month 0", (44 << 9) | (0 << 5) | 1, 9 << 11},
               {"30 February", (44 << 9) | (2 << 5) | 30, 9 << 11},
               {"hour 24", (44 << 9) | (5 << 5) | 1, 24 << 11}};
  // A DOS date keeps the day in bits 0–4 and the month in bits 5–8, and a DOS time the hour in
  // bits 11–15; so 13 << 5 is month 13, day 30 with month 2 is 30 February, and 24 << 11 is hour
  // 24.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    std::vector<std::string> paths = Write(t / "Work", {{"a.txt", "abc"}});
    ASSERT_EQ(Compress(t / "Work", paths, t / "d.cab"), 1);
    // The first file record: its date and time, after the size, offset and folder index.
    std::string cab = ReadRaw(t / "d.cab");
    std::uint32_t files = 0;
    // Bytes 16–19 of the header give the offset of the first file record.
    std::memcpy(&files, cab.data() + 16, 4);
    std::memcpy(cab.data() + files + 10, &c.date, 2);
    std::memcpy(cab.data() + files + 12, &c.time, 2);
    WriteRaw(t / "d.cab", cab);
    // The file's time is expected within five seconds of the unpacking, read from the clock on
    // both sides of it.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(uncompress_((t / "d.cab").c_str(), (t / "Out").c_str()), 1);
    platform::FileTime lastWrite;
    ASSERT_TRUE(platform::GetFileTimes(t / "Out/a.txt", nullptr, &lastWrite));
    EXPECT_GE(lastWrite.seconds, before - 5);
    EXPECT_LE(lastWrite.seconds, std::time(nullptr) + 5);
    EXPECT_EQ(ReadRaw(t / "Out/a.txt"), "abc");
  }
}

TEST_F(Pakkel, UnpacksCabinetsOfGcab) {
  const auto& files = WorkFolder();
  // With -z gcab compresses the data; without it the blocks are stored, so both the decoding and
  // the copying paths are covered.
  for (const char* flags : {"-c -z", "-c"}) {
    SCOPED_TRACE(flags);
    TempFolder t;
    Write(t / "in", files);
    std::string list;
    for (const auto& f : files) list += " " + Quote(Utf8(f.first));
    std::string log;
    // gcab runs inside in/, so it records the relative names.
    ASSERT_EQ(Shell("cd " + Quote(t / "in") + " && gcab " + flags + " ../g.cab" + list, &log), 0) << log;
    ASSERT_EQ(uncompress_((t / "g.cab").c_str(), (t / "Out").c_str()), 1);
    EXPECT_EQ(cabtest::TreeOf(t / "Out"), Digests(files));
  }
}

TEST_F(Pakkel, EmptyCabinetPacksAndUnpacksToNothing) {
  TempFolder t;
  // No files at all: a count of 0 with a null list must still give a cabinet.
  ASSERT_EQ(compress_(0, (t / "Work").c_str(), nullptr, (t / "e.cab").c_str()), 1);
  ASSERT_EQ(uncompress_((t / "e.cab").c_str(), (t / "Out").c_str()), 1);
  EXPECT_TRUE(cabtest::TreeOf(t / "Out").empty());
  // Unpacking an empty cabinet does not even create the destination folder.
  EXPECT_FALSE(std::filesystem::exists(t / "Out"));
}

TEST_F(Pakkel, BadCabinetsGiveZeroAndCreateNothing) {
  struct Case {
    const char* why;
    // make spoils the packed cabinet in place or, in the missing case, points cab at a file that
    // is not there.
    std::function<void(const TempFolder&, std::string& cab)> make;
  } cases[] = {
      {"a flipped byte in a data block",
       [](const TempFolder&, std::string& cab) {
         std::string b = ReadRaw(cab);
         b[b.size() - 5000] ^= 0x20;
         WriteRaw(cab, b);
       }},
      {"truncated", [](const TempFolder&, std::string& cab) { WriteRaw(cab, ReadRaw(cab).substr(0, 30000)); }},
      {"not a cabinet", [](const TempFolder&, std::string& cab) { WriteRaw(cab, "[General]\r\nSignature=X\r\n"); }},
      {"missing", [](const TempFolder& t, std::string& cab) { cab = t / "none.cab"; }},
      {"a name with ..\\",
       [](const TempFolder&, std::string& cab) {
         std::string b = ReadRaw(cab);
         std::size_t at = b.find("\\Image\\");
         // Each name case replaces seven bytes with seven, so the record keeps its length and only
         // the name's content is spoiled; find meets the first \Image\, in the file records ahead
         // of the data.
         b.replace(at, 7, "\\..\\..\\");
         WriteRaw(cab, b);
       }},
      {"a name with a double quote",
       [](const TempFolder&, std::string& cab) {
         std::string b = ReadRaw(cab);
         b.replace(b.find("\\Image\\"), 7, "\\Im\"ge\\");
         WriteRaw(cab, b);
       }},
      {"a name with CR LF",
       [](const TempFolder&, std::string& cab) {
         std::string b = ReadRaw(cab);
         b.replace(b.find("\\Image\\"), 7, "\\I\r\nge\\");
         WriteRaw(cab, b);
       }},
      {"a name rooted at a share",
       [](const TempFolder&, std::string& cab) {
         std::string b = ReadRaw(cab);
         std::size_t at = b.find("\\Image\\");
         b.replace(at, 7, "\\\\Imag\\");
         WriteRaw(cab, b);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder t;
    // Each case packs afresh, since make may have spoiled the cabinet.
    ASSERT_EQ(Compress(t / "Work", Write(t / "Work", WorkFolder()), t / "b.cab"), 1);
    std::string cab = t / "b.cab";
    c.make(t, cab);
    std::filesystem::create_directories(t / "Out");
    EXPECT_EQ(uncompress_(cab.c_str(), (t / "Out").c_str()), 0);
    // Both modules must refuse the cabinet, and neither may leave anything in Out.
    EXPECT_EQ(lunnetUncompress_(cab.c_str(), (t / "Out").c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_empty(t / "Out"));
  }
}

TEST_F(Pakkel, ArgumentsThatCannotWork) {
  TempFolder t;
  std::vector<std::string> paths = Write(t / "Work", {{"a", "1"}});
  ASSERT_EQ(Compress(t / "Work", paths, t / "a.cab"), 1);
  // A null or empty destination and a null cabinet path each give 0.
  EXPECT_EQ(uncompress_((t / "a.cab").c_str(), nullptr), 0);
  EXPECT_EQ(uncompress_((t / "a.cab").c_str(), ""), 0);
  EXPECT_EQ(uncompress_(nullptr, (t / "Out").c_str()), 0);
  // A count of 1 with no list, and a list whose one entry is null, both give 0 and create no
  // cabinet.
  EXPECT_EQ(compress_(1, (t / "Work").c_str(), nullptr, (t / "x.cab").c_str()), 0);
  std::vector<char*> none = {nullptr};
  EXPECT_EQ(compress_(1, (t / "Work").c_str(), none.data(), (t / "x.cab").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(t / "x.cab"));
}

TEST_F(Pakkel, FailuresLeaveNoCabinetAndNoTemporaryFile) {
  struct Case {
    const char* why;
    std::function<void()> arrange;
    bool packing;
  } cases[] = {
      {"a file to pack is missing", [] {}, true},
      {"a write fails while packing", [] { platform::FailNthCall(platform::FileOp::Write, 3); }, true},
      {"opens fail while packing", [] { platform::FailFromCall(platform::FileOp::Open, 2); }, true},
      {"a write fails while unpacking", [] { platform::FailNthCall(platform::FileOp::Write, 1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder t;
    std::vector<std::string> paths = Write(t / "Work", {{"a.txt", cabtest::Text(100000, 1)}, {"b", "2"}});
    std::filesystem::create_directories(t / "tmp");
    // TMPDIR is saved and restored by hand around each case, and unset again if it was unset
    // before.
    const char* old = getenv("TMPDIR");
    std::string saved = old ? old : "";
    setenv("TMPDIR", (t / "tmp").c_str(), 1);
    int r;
    if (c.packing) {
      // The missing-file case is recognised by its text and adds a path that was never written.
      if (std::string(c.why).find("missing") != std::string::npos) paths.push_back(t / "Work/none");
      c.arrange();
      r = Compress(t / "Work", paths, t / "f.cab");
      // Faults are cleared right after the call, so the checks and the next case run without them.
      platform::ClearFaults();
      EXPECT_FALSE(std::filesystem::exists(t / "f.cab"));
    } else {
      ASSERT_EQ(Compress(t / "Work", paths, t / "f.cab"), 1);
      // The fault is armed only after the cabinet has been packed, so only the unpacking meets it.
      c.arrange();
      r = uncompress_((t / "f.cab").c_str(), (t / "Out").c_str());
      platform::ClearFaults();
    }
    if (old) {
      setenv("TMPDIR", saved.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    EXPECT_EQ(r, 0);
    // Whether packing or unpacking failed, nothing stays in the temporary folder.
    EXPECT_TRUE(std::filesystem::is_empty(t / "tmp"));
  }
}

// A file system that fills up, or a disk that fails, in the middle of an unpacking: every open, read and write of
// it failing in turn (stored blocks copied as they are, compressed ones decoded). The call gives 0 and the file
// that was being written is gone; the files already whole stay.
TEST_F(Pakkel, AFileThatFailsHalfWayIsRemoved) {
  TempFolder t;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.txt", cabtest::Text(1000, 1)},
      {"Image/P0001.jpg", cabtest::RandomBytes(1 << 20, 2)},
      {"text.txt", cabtest::Text(700000, 3)}};
  const std::vector<std::string> paths = Write(t / "Work", files);
  ASSERT_EQ(Compress(t / "Work", paths, t / "f.cab"), 1);
  const auto whole = Digests(files);
  // The unpackers of both modules run the same series of failures.
  for (const auto& [name, uncompress] : {std::pair{"Pakkel", uncompress_}, std::pair{"Lunnet", lunnetUncompress_}}) {
    for (platform::FileOp op : {platform::FileOp::Open, platform::FileOp::Read, platform::FileOp::Write}) {
      std::filesystem::remove_all(t / "Out");
      platform::ClearFaults();
      // A clean run first counts the calls of this kind, which gives the range of n to fail one by
      // one.
      ASSERT_EQ(uncompress((t / "f.cab").c_str(), (t / "Out").c_str()), 1);
      const int calls = platform::CallCount(op);
      int partly = 0;  // failures after some file was whole
      for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE(std::string(name) + ", call " + std::to_string(n) + " of kind " + std::to_string(int(op)));
        std::filesystem::remove_all(t / "Out");
        platform::ClearFaults();
        platform::FailNthCall(op, n);
        const int r = uncompress((t / "f.cab").c_str(), (t / "Out").c_str());
        platform::ClearFaults();
        const auto left = cabtest::TreeOf(t / "Out");
        // A fault that the unpacker survives must still leave the whole tree.
        if (r == 1) {
          EXPECT_EQ(left, whole);
          continue;
        }
        // On failure fewer files remain than were packed, and each one left is whole; a
        // half-written file would match no digest.
        EXPECT_LT(left.size(), whole.size());
        for (const auto& entry : left) {
          EXPECT_TRUE(std::find(whole.begin(), whole.end(), entry) != whole.end()) << entry.first << " is not whole";
        }
        // Counts the failures after which at least one file was already complete.
        partly += !left.empty();
      }
      if (op == platform::FileOp::Write) {
        // For writes, at least two such runs must occur, showing that files finished before the
        // fault are kept.
        EXPECT_GE(partly, 2);
      }
    }
  }
}

// The close of a file may be where the file system reports that it lost the data: that file goes too, even when
// the attributes it was given before the close made it read-only.
TEST_F(Pakkel, AFileWhoseCloseFailsIsRemovedReadOnlyOrNot) {
  TempFolder t;
  const std::vector<std::pair<std::string, std::string>> files = {{"a.txt", cabtest::Text(1000, 1)},
                                                                  {"b.txt", cabtest::Text(1000, 2)}};
  for (std::uint32_t attributes : {platform::kAttrReadOnly, platform::kAttrNormal}) {
    std::filesystem::remove_all(t / "Work");
    const std::vector<std::string> paths = Write(t / "Work", files);
    // The attribute is packed into the cabinet, so the first unpacked file receives it.
    ASSERT_TRUE(platform::SetAttributes(paths[0], attributes));
    ASSERT_EQ(Compress(t / "Work", paths, t / "f.cab"), 1);
    // The source is made writable again so the next round's remove_all can delete it.
    platform::SetAttributes(paths[0], platform::kAttrNormal);
    for (const auto& [name, uncompress] : {std::pair{"Pakkel", uncompress_}, std::pair{"Lunnet", lunnetUncompress_}}) {
      SCOPED_TRACE(std::string(name) + ", attributes " + std::to_string(attributes));
      std::filesystem::remove_all(t / "Out");
      platform::ClearFaults();
      // Closes of the files written while unpacking fail, so the first file already fails and
      // nothing may remain.
      platform::FailWrittenFileCloses(true);
      const int r = uncompress((t / "f.cab").c_str(), (t / "Out").c_str());
      platform::ClearFaults();
      EXPECT_EQ(r, 0);
      EXPECT_TRUE(cabtest::TreeOf(t / "Out").empty()) << "the first file failed at its close";
    }
  }
}

// Pakkel copied with the platform layer into a folder without the cabinet library (or with a library
// of that name that lacks its functions), run in a child process that finds nothing else.
TEST_F(Pakkel, WithoutTheCabinetLibraryBothFunctionsGiveZero) {
  for (bool impostor : {false, true}) {
    SCOPED_TRACE(impostor ? "a library without the functions" : "no library");
    TempFolder t;
    // bin and lib are separate folders holding only copies from the build, so the probe can load
    // nothing else.
    std::string bin = t / "bin", lib = t / "lib", build = testing_support::BinaryDir();
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(lib);
    std::filesystem::copy_file(build + "/bin/pakkel_probe", bin + "/pakkel_probe");
    for (const char* f : {"libPakkel.so", "libLunnet.so", "libvekplatform.so"}) {
      std::filesystem::copy_file(build + "/lib/" + f, lib + "/" + f);
    }
    // The impostor is the Lunnet library under the cabinet library's file name, so a library of
    // that name loads but lacks the functions.
    if (impostor) std::filesystem::copy_file(build + "/lib/libLunnet.so", lib + "/libCABINET.so");
    Write(t / "Work", {{"a", "1"}});
    std::string log;
    // The child runs without VEK_MODULE_PATH and with an empty LD_LIBRARY_PATH, leaving the lib
    // folder it is given as the only place to find modules.
    int rc = Shell("env -u VEK_MODULE_PATH LD_LIBRARY_PATH= " + Quote(bin + "/pakkel_probe") + " " +
                       Quote(lib) + " " + Quote(t / "Work") + " " + Quote(t / "Work/a") + " " + Quote(t / "x.cab"),
                   &log);
    EXPECT_EQ(rc, 0) << log;
    // The probe prints the results of both functions for each module; all four must be 0.
    EXPECT_EQ(log, "Pakkel 0 0 Lunnet 0 0\n");
  }
}

}  // namespace
