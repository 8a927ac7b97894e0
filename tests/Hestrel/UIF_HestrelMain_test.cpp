/*
 * Tests the three exports ZkGetHeader, ZkGetImgData and ZkDivImgData against a fake library whose
 * failures, header records and archive content each case sets. The ExportsTest fixture writes a
 * source estimate and an image folder. RunSteps drives a table of setups through one export and
 * restores the fixture between rows, so each row meets a single fault. The remaining tests trace
 * how the header buffer is sized and laid out, which archive entries come out and which stay, and
 * when a call saved over its own source is refused. They also check how the work folder is named,
 * protected and deleted.
 */
#include "UIF_HestrelMain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "URC_GlobalData.h"
#include "hestrel_test_support.h"
#include "platform/attributes.h"
#include "platform/files.h"
#include "platform/folder_search.h"
#include "platform/folders.h"

namespace {

using hestrel_test::FakeDorvik;
using testing_support::ReadRaw;
using testing_support::Show;
using testing_support::WriteRaw;

// The work folder's name under the fake clock (1 May, 09:30, 123 ms).
constexpr const char* kWorkName = "VsTemp05010930123";

class ExportsTest : public hestrel_test::HestrelTest {
 public:
  // The source holds the text "estimate" so later checks can tell whether it was rewritten; Load
  // runs only once the source and the image folder exist.
  ExportsTest() {
    WriteRaw(src, "estimate");
    platform::MakeFolder(images);
    Load();
  }
  std::string Work() const { return env.tempFolder + "/" + kWorkName; }
  // Fills 600 bytes with 0x55 but reports only size bytes, so any write past the reported size
  // shows as a changed byte above it; bufSize receives what the export writes back.
  int GetHeader(std::int32_t mode = 0, std::int32_t size = 512) {
    buffer.assign(600, 0x55);
    bufSize = size;
    return ZkGetHeader(dll.c_str(), src.c_str(), buffer.data(), &bufSize, mode);
  }
  // Takes no arguments so that RunSteps can hold it as a pointer to member.
  int GetHeaderLong() { return GetHeader(); }
  int GetImg() { return ZkGetImgData(dll.c_str(), src.c_str(), dst.c_str(), images.c_str()); }
  int DivImg() { return ZkDivImgData(dll.c_str(), src.c_str(), dst.c_str()); }

  FakeDorvik fake;
  // dll starts as the fake library's folder; rows reassign it and the paths below, so RunSteps
  // resets them before every row.
  std::string dll = fake.folder;
  std::string src = root / "src.vek", dst = root / "dst.vek", images = root / "images";
  std::vector<char> buffer;
  std::int32_t bufSize = 0;
};

// One table row: a label for failure messages, a setup that plants one fault, and the code the
// export must return.
struct StepCase {
  const char* name;
  std::function<void(ExportsTest&)> setUp;
  int expected;
};

// Each row starts from a reset fake, the default paths and no work folder, because earlier setups
// overwrite them. After the call, injected file faults are cleared and the image folder and source
// are rebuilt, because a row may have deleted or filled them.
void RunSteps(ExportsTest& t, const std::vector<StepCase>& cases, int (ExportsTest::*call)()) {
  for (const StepCase& c : cases) {
    t.fake.Reset();
    t.dll = t.fake.folder;
    t.images = t.root / "images";
    t.dst = t.root / "dst.vek";
    platform::DeleteTree(t.Work());
    c.setUp(t);
    // The fake's call log is printed on failure, so a wrong code shows which library step was
    // reached.
    EXPECT_EQ((t.*call)(), c.expected) << c.name << "; calls: " << t.fake.Calls();
    platform::ClearFaults();
    platform::DeleteTree(t.root / "images");
    platform::MakeFolder(t.root / "images");
    WriteRaw(t.src, "estimate");
  }
}

void Nothing(ExportsTest&) {}
auto Fails(const char* name) {
  return [name](ExportsTest& t) { t.fake.Fail(name); };
}
// A signature record with that signature (up to four bytes) and the usual rest.
auto Signature(const char* signature) {
  return [signature](ExportsTest& t) {
    hestrel::HeaderData data{};
    // strnlen caps the copy at four bytes, so "VE" leaves the last two signature bytes zero and
    // still fails the check.
    std::memcpy(data.Signature, signature, strnlen(signature, 4));
    std::memcpy(data.Version, "0010", 4);
    data.HeaderInfoLength = 305;
    t.fake.SetHeader(&data, nullptr);
  };
}
auto NoDorvik = [](ExportsTest& t) { t.dll = t.root / "none"; };
auto NoSource = [](ExportsTest& t) { platform::DeleteFile(t.src); };
// Only the first folder creation after setup fails; the expected codes place that failure at the
// work-folder step.
auto WorkFolderCannotBeMade = [](ExportsTest&) { platform::FailNthCall(platform::FileOp::MakeFolder, 1); };

// Codes run from -1 to -4 in step order: source and library, then signature record, signature
// check and header information.
TEST_F(ExportsTest, GetHeaderStepCodes) {
  RunSteps(*this,
           {
               {"estimate file missing", NoSource, -1},
               {"library missing", NoDorvik, -1},
               {"Initialize fails", Fails("Initialize"), -1},
               {"signature record unreadable", Fails("ReadFileHeaderData"), -2},
               {"signature not VEK3", Signature("VEK4"), -3},
               {"signature shorter than four bytes", Signature("VE"), -3},
               {"header information unreadable", Fails("ReadFileHeaderInfo"), -4},
               {"read", Nothing, 0},
           },
           &ExportsTest::GetHeaderLong);
  // Modes outside 0 and 1, above or negative, give -5.
  EXPECT_EQ(GetHeader(2), -5);
  EXPECT_EQ(GetHeader(-1), -5);
}

// The source and the image folder are checked first: a missing source is -1 and any unusable image
// folder is -2. Loading the library and making the work folder share -3, and each library step
// after that has a code of its own.
TEST_F(ExportsTest, GetImgDataStepCodes) {
  RunSteps(*this,
           {
               {"source missing", NoSource, -1},
               {"image folder is a file", [](ExportsTest& t) { t.images = t.src; }, -2},
               {"image folder missing", [](ExportsTest& t) { t.images = t.root / "none"; }, -2},
               {"image folder beyond 255 bytes",
                [](ExportsTest& t) {
                  // root, a slash and 250 characters pass 255 bytes, so a folder that exists is
                  // still refused with -2.
                  t.images = t.root / std::string(250, 'i');
                  platform::MakeFolder(t.images);
                },
                -2},
               {"library missing", NoDorvik, -3},
               {"library lacks an export",
                [](ExportsTest& t) { t.dll = std::string(FAKE_DORVIK_DIR) + "/fakedorvik-nofeedback"; }, -3},
               {"work folder cannot be made", WorkFolderCannotBeMade, -3},
               {"Initialize fails", Fails("Initialize"), -4},
               {"OpenVekFile fails", Fails("OpenVekFile"), -5},
               {"GetImagePathName fails", Fails("GetImagePathName"), -6},
               {"image path of size 0", [](ExportsTest& t) { t.fake.SetText("GetImagePathName", "", 0); }, -6},
               {"GetVistrelLinkFileName fails", Fails("GetVistrelLinkFileName"), -7},
               {"DeleteAllImageData fails", Fails("DeleteAllImageData"), -8},
               {"SaveVekFileEx fails", Fails("SaveVekFileEx"), -9},
               {"image copy fails",
                [](ExportsTest& t) {
                  // With one image in the archive, failing its first write makes the copy step
                  // fail after every library step before it succeeded.
                  t.fake.SetContent("Image/a.jpg=AAA\n");
                  platform::FailNthCall(platform::FileOp::Write, 1);
                },
                hestrel::kCopyFailed},
               {"done", Nothing, 0},
           },
           &ExportsTest::GetImg);
  fake.Reset();
  // The source given as image folder is a file, and the call log stays empty: the folder is judged
  // before the library loads.
  EXPECT_EQ(ZkGetImgData(dll.c_str(), src.c_str(), dst.c_str(), src.c_str()), -2);
  EXPECT_EQ(fake.Calls(), "") << "the library was not loaded";
  EXPECT_EQ(ZkGetImgData(dll.c_str(), src.c_str(), nullptr, images.c_str()), -9);  // raised inside: its step
  // A null source is -1 and a null image folder -2, the same codes as when they are missing.
  EXPECT_EQ(ZkGetImgData(dll.c_str(), nullptr, dst.c_str(), images.c_str()), -1);
  EXPECT_EQ(ZkGetImgData(dll.c_str(), src.c_str(), dst.c_str(), nullptr), -2);
}

// ZkDivImgData takes no image folder, so after the source every code is one less negative than in
// ZkGetImgData: library and work folder -2, then one code per step.
TEST_F(ExportsTest, DivImgDataStepCodes) {
  RunSteps(*this,
           {
               {"source missing", NoSource, -1},
               {"library missing", NoDorvik, -2},
               {"work folder cannot be made", WorkFolderCannotBeMade, -2},
               {"Initialize fails", Fails("Initialize"), -3},
               {"OpenVekFile fails", Fails("OpenVekFile"), -4},
               {"DeleteAllImageData fails", Fails("DeleteAllImageData"), -5},
               {"SaveVekFileEx fails", Fails("SaveVekFileEx"), -6},
               {"done", Nothing, 0},
           },
           &ExportsTest::DivImg);
  // A null destination only fails at the save step, -6.
  EXPECT_EQ(ZkDivImgData(dll.c_str(), src.c_str(), nullptr), -6);
}

TEST_F(ExportsTest, GetHeaderSizeAndBuffer) {
  // 511 is one short of the 512 the header needs, so 1 comes back with 512 written to bufSize and
  // no library call made.
  EXPECT_EQ(GetHeader(0, 511), 1);
  EXPECT_EQ(bufSize, 512);
  EXPECT_EQ(buffer[0], 0x55) << "nothing else touched";
  EXPECT_EQ(fake.Calls(), "");

  EXPECT_EQ(GetHeader(2, 512), -5);
  // -5 still clears the first 512 bytes while byte 512 keeps its fill value.
  EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + 512, 0), 512) << "zeroed over the size given";
  EXPECT_EQ(buffer[512], 0x55);

  platform::DeleteFile(src);
  // The missing file is found before the size is judged, so bufSize keeps 10.
  EXPECT_EQ(GetHeader(0, 10), -1) << "missing file before the size";
  EXPECT_EQ(bufSize, 10);

  WriteRaw(src, "estimate");
  // A null size pointer and a null buffer both give -1.
  EXPECT_EQ(ZkGetHeader(dll.c_str(), src.c_str(), buffer.data(), nullptr, 0), -1);
  std::int32_t size = 512;
  EXPECT_EQ(ZkGetHeader(dll.c_str(), src.c_str(), nullptr, &size, 0), -1);
}

// The fake's header information fills chosen fields. Mode 0 is traced up to 253, then zeros to the
// end of all 600 bytes; mode 1 up to 146, then zeros up to the reported 512.
TEST_F(ExportsTest, GetHeaderForms) {
  hestrel::HeaderInfo info{};
  std::memcpy(info.AcceptNo, "A-1", 3);
  std::memcpy(info.CustomerName, "顧客", 4);
  std::memcpy(info.CarName, std::string(50, 'c').data(), 50);  // full width, no NUL
  std::memcpy(info.CarNoSerial, "12-34", 5);
  info.ImageCount = 3;
  fake.SetHeader(nullptr, &info);

  ASSERT_EQ(GetHeader(0, 600), 0);
  EXPECT_EQ(std::string(buffer.data(), 10), std::string("VEK30010\x31\x01", 10));
  EXPECT_EQ(std::string(buffer.data() + 10, 3), "A-1");
  // A 50-byte name with no terminator is still copied in full.
  EXPECT_EQ(std::string(buffer.data() + 147, 50), std::string(50, 'c'));
  EXPECT_EQ(buffer[210], 3);
  // The serial sits 18 bytes after the registration parts start, behind their 8, 6 and 4 byte
  // parts.
  EXPECT_EQ(std::string(buffer.data() + 234, 5), "12-34");
  EXPECT_EQ(buffer[252], 0);
  EXPECT_EQ(buffer[253], 1);
  EXPECT_EQ(std::count(buffer.begin() + 254, buffer.end(), 0), 600 - 254);

  // Mode 1 drops the signature record and packs the customer at 37, the car at 67 and the
  // registration parts from 117.
  ASSERT_EQ(GetHeader(1, 512), 0);
  EXPECT_EQ(std::string(buffer.data() + 37, 4), "顧客");
  EXPECT_EQ(std::string(buffer.data() + 67, 50), std::string(50, 'c'));
  EXPECT_EQ(std::count(buffer.begin() + 117, buffer.begin() + 135, 0), 18) << "empty registration parts";
  EXPECT_EQ(std::string(buffer.data() + 135, 5), "12-34");
  EXPECT_EQ(buffer[145], 0);
  EXPECT_EQ(buffer[146], 1);
  EXPECT_EQ(std::count(buffer.begin() + 147, buffer.begin() + 512, 0), 512 - 147);
  // The log must begin with Initialize and the two reads, in that order, with the source path.
  EXPECT_EQ(fake.Calls().find("Initialize(0,<null>,<null>,0,)|ReadFileHeaderData(" + src + ")|ReadFileHeaderInfo("),
            0u);
}

TEST_F(ExportsTest, GetImgDataTakesOutImagesAndTheLinkFile) {
  // Content lines are name=bytes, and a trailing slash makes a folder entry. The .jpg and
  // upper-case .BMP files come out; the .png and the folder do not. src.xml, named after the
  // source, comes out as the link file, while OvDBInfo.ini stays in the archive.
  fake.SetContent("Image/a.jpg=AAA\nImage/b.BMP=BBB\nImage/c.png=CCC\nImage/d.jpg/\nsrc.xml=<x/>\nOvDBInfo.ini=db\n");
  WriteRaw(images + "/a.jpg", "mine");
  ASSERT_EQ(GetImg(), 0);
  EXPECT_EQ(ReadRaw(images + "/a.jpg"), "mine") << "an existing file is left unchanged";
  EXPECT_EQ(ReadRaw(images + "/b.BMP"), "BBB");
  EXPECT_EQ(ReadRaw(images + "/src.xml"), "<x/>");
  EXPECT_FALSE(platform::Exists(images + "/c.png"));
  EXPECT_FALSE(platform::Exists(images + "/d.jpg"));
  // Saved lists what the stripped archive kept.
  EXPECT_EQ(fake.Saved(), "OvDBInfo.ini\nsrc.xml\n");
  // Each name query asks for the size before reading into a buffer, and Finalize closes the run.
  EXPECT_EQ(fake.Calls(), "Initialize(0,<null>,<null>,0,)|OpenVekFile(" + src +
                              ")|GetImagePathName(size)|GetImagePathName(buffer)|GetVistrelLinkFileName(size," + src +
                              ")|GetVistrelLinkFileName(buffer," + src + ")|DeleteAllImageData|SaveVekFileEx(" + dst +
                              ")|Finalize");
  EXPECT_FALSE(platform::Exists(Work())) << "work folder deleted";
  EXPECT_EQ(ReadRaw(src), "estimate");
}

TEST_F(ExportsTest, LinkFileFallsBackToTheFirstXmlOrIsAbsent) {
  // With no src.xml, alpha.xml is taken although zeta.xml comes first in the content, so the
  // earlier name wins, not the earlier entry.
  fake.SetContent("Image/a.jpg=A\nzeta.xml=Z\nalpha.xml=X\n");
  ASSERT_EQ(GetImg(), 0);
  EXPECT_EQ(ReadRaw(images + "/alpha.xml"), "X");
  EXPECT_FALSE(platform::Exists(images + "/zeta.xml"));

  fake.Reset();
  fake.SetContent("Image/a.jpg=A\n");
  platform::DeleteTree(images);
  platform::MakeFolder(images);
  // An estimate without any xml still succeeds with its images out.
  EXPECT_EQ(GetImg(), 0) << "an estimate without a photo-link file";
  EXPECT_EQ(ReadRaw(images + "/a.jpg"), "A");
}

TEST_F(ExportsTest, FailedCopyStripsNothing) {
  fake.SetContent("Image/a.jpg=AAA\nImage/b.jpg=BBB\n");
  platform::FailNthCall(platform::FileOp::Write, 2);  // the second image
  EXPECT_EQ(GetImg(), hestrel::kCopyFailed);
  platform::ClearFaults();
  EXPECT_EQ(ReadRaw(images + "/a.jpg"), "AAA");
  EXPECT_FALSE(platform::Exists(images + "/b.jpg")) << "no half copy left behind";
  // The failed copy stops the call before DeleteAllImageData, so nothing is stripped.
  EXPECT_EQ(fake.Calls().find("DeleteAllImageData"), std::string::npos);
  EXPECT_TRUE(platform::IsFolder(Work())) << "a failed call keeps its work folder";
}

TEST_F(ExportsTest, SavedOverItselfTheImagesMustBeOutFirst) {
  fake.SetContent("Image/a.jpg=AAA\n");
  WriteRaw(images + "/a.jpg", "other");
  // Saved over itself, an image folder already holding a different a.jpg is refused, and the
  // source and that file stay as they were.
  EXPECT_EQ(ZkGetImgData(dll.c_str(), src.c_str(), src.c_str(), images.c_str()), hestrel::kCopyFailed)
      << "a different file of that name would leave the image nowhere";
  EXPECT_EQ(ReadRaw(src), "estimate");
  EXPECT_EQ(ReadRaw(images + "/a.jpg"), "other");

  fake.Reset();
  fake.SetContent("Image/a.jpg=AAA\n");
  platform::DeleteTree(Work());
  WriteRaw(images + "/a.jpg", "AAA");  // already out, byte for byte
  EXPECT_EQ(ZkGetImgData(dll.c_str(), src.c_str(), src.c_str(), images.c_str()), 0);
  // The fake's saved output begins with "saved\n", which shows the source itself was rewritten.
  EXPECT_EQ(ReadRaw(src).rfind("saved\n", 0), 0u);
}

// Saved over itself, a tree the call cannot list whole is refused, never stripped with photos left unlisted.
TEST_F(ExportsTest, SavedOverItselfTheWholeTreeIsListedOrNothingHappens) {
  // Builds "Image/", then levels parts of "d/", then "P.jpg".
  auto nested = [](int levels) {
    std::string path = "Image/";
    for (int i = 0; i < levels; ++i) path += "d/";
    return path + "P.jpg";
  };
  const struct {
    const char* name;
    std::string content;
    std::string photo;  // below the image folder, when it comes out
    int result;
  } cases[] = {
      {"DeepestTree", nested(64) + "=deep\n", nested(64).substr(6), 0},
      {"DeeperStill", nested(65) + "=deeper\n", "", hestrel::kCopyFailed},
      {"NoImageFolder", "OvDBInfo.ini=db\n", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.Reset();
    fake.SetContent(c.content.c_str());
    platform::DeleteTree(Work());
    platform::DeleteTree(images);
    platform::MakeFolder(images);
    WriteRaw(src, "estimate");
    // The source doubles as destination, so a refusal must leave it byte for byte.
    ASSERT_EQ(ZkGetImgData(dll.c_str(), src.c_str(), src.c_str(), images.c_str()), c.result);
    // A refused tree leaves the archive unstripped, the source unchanged and nothing copied under
    // the image folder.
    if (c.result != 0) {
      EXPECT_EQ(fake.Calls().find("DeleteAllImageData"), std::string::npos);
      EXPECT_EQ(ReadRaw(src), "estimate");
      EXPECT_FALSE(platform::Exists(images + "/d")) << "nothing copied";
    } else if (!c.photo.empty()) {
      // At 64 levels the photo comes out at its own depth below the image folder.
      EXPECT_EQ(ReadRaw(images + "/" + c.photo), "deep");
    }
  }
}

TEST_F(ExportsTest, TemporaryFolderTooLongForItsBuffer) {
  // A 255-character folder name leaves no room for the work folder's path.
  env.tempFolder = root / std::string(255, 't');
  platform::MakeFolder(env.tempFolder);
  // GetImg reports the long path as -3 and DivImg as -2, their work-folder step codes.
  EXPECT_EQ(GetImg(), -3);
  EXPECT_EQ(DivImg(), -2);
}

TEST_F(ExportsTest, DivImgDataStripsAndSaves) {
  fake.SetContent("Image/a.jpg=AAA\nsrc.xml=x\nOvDBInfo.ini=db\n");
  ASSERT_EQ(DivImg(), 0);
  EXPECT_EQ(fake.Saved(), "OvDBInfo.ini\nsrc.xml\n");
  EXPECT_EQ(fake.Calls(), "Initialize(0,<null>,<null>,0,)|OpenVekFile(" + src + ")|DeleteAllImageData|SaveVekFileEx(" +
                              dst + ")|Finalize");
  EXPECT_FALSE(platform::Exists(Work()));
}

// The work folder's name is taken (by an earlier call in the same millisecond, or made in advance by someone
// else, as a folder, a link or a file): the call takes the next free suffix, in a folder of its own that only its
// owner may enter, and leaves what it found alone. A failed call leaves its folder.
TEST_F(ExportsTest, WorkFolderTakesTheNextFreeNameForItsOwnerAlone) {
  // The fake clock gives every call the same base name. Work(), _1 and _2 are taken by a folder, a
  // link and a file, so the call must make _3 as a real folder with mode 0700.
  testing_support::TempFolder elsewhere;
  ASSERT_TRUE(platform::MakeFolder(Work()));
  ASSERT_EQ(symlink(elsewhere.path().c_str(), (Work() + "_1").c_str()), 0);
  WriteRaw(Work() + "_2", "a file");
  fake.Fail("OpenVekFile");
  ASSERT_EQ(GetImg(), -5);
  const std::string made = Work() + "_3";
  struct stat st;
  // lstat reports a link as a link, not as its target.
  ASSERT_EQ(lstat(made.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(platform::IsFolder(Work()));
  EXPECT_TRUE(platform::IsSymbolicLink(Work() + "_1"));
  EXPECT_EQ(ReadRaw(Work() + "_2"), "a file");
  // grep -q . exits with 1 on empty input, so the link's target stays empty.
  EXPECT_EQ(testing_support::RunShell("ls -A '" + elsewhere.path() + "' | grep -q ."), 1) << "nothing made there";

  fake.Reset();
  // _3 survives the failed call, so this call takes _4 and deletes it on success.
  ASSERT_EQ(DivImg(), 0);
  EXPECT_FALSE(platform::Exists(Work() + "_4")) << "made and deleted";
}

TEST_F(ExportsTest, WorkFolderDeletionPurgesWhatTheTreeDeleteLeft) {
  // A read-only file and a first delete that fails leave the tree delete incomplete;
  // DeleteWorkFolder must still remove the folder.
  std::string work = root / "w";
  platform::MakeFolder(work);
  WriteRaw(work + "/a", "a");
  platform::SetAttributes(work + "/a", platform::kAttrReadOnly);
  platform::FailNthCall(platform::FileOp::Delete, 1);  // the tree delete fails at once
  hestrel::DeleteWorkFolder(work);
  EXPECT_FALSE(platform::Exists(work));
}

}  // namespace
