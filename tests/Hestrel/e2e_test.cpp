// The exports of the built libHestrel.so over the real libDorvik.so, on estimates made by the fixture
// generator.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "hestrel_test_support.h"
#include "platform/files.h"
#include "platform/folder_search.h"
#include "platform/folders.h"

namespace {

using testing_support::BinaryDir;
using testing_support::SourceDir;
using testing_support::WriteRaw;

using ZkGetHeaderFn = std::int32_t (*)(const char*, const char*, char*, std::int32_t*, std::int32_t);
using ZkGetImgDataFn = std::int32_t (*)(const char*, const char*, const char*, const char*);
using ZkDivImgDataFn = std::int32_t (*)(const char*, const char*, const char*);

// Runs a command through the shell and returns its standard output; a command that cannot start
// gives an empty string, and the exit status is ignored.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class EndToEndTest : public ::testing::Test {
 protected:
  // Loads libHestrel.so from the build's lib folder, and that folder is the first argument of
  // every export called. A load failure is recorded and leaves hestrel_ null.
  EndToEndTest() : libs(BinaryDir() + "/lib") {
    hestrel_ = platform::LoadModuleFrom(libs + "/libHestrel.so", nullptr);
    if (!hestrel_) ADD_FAILURE() << platform::ModuleError();
  }
  ~EndToEndTest() override {
    if (hestrel_) platform::FreeModule(hestrel_);
  }
  template <class F>
  F Export(const char* name) {
    return platform::GetFunctionAs<F>(hestrel_, name);
  }
  // An estimate file from a JSON field set (UTF-8).
  // tail: a cabinet file for the archive part.
  std::string MakeVek(const std::string& name, const std::string& json, const std::string& tail = {}) {
    std::string vek = root / name;
    EXPECT_TRUE(testing_support::MakeVek(json, vek, tail));
    return vek;
  }
  int GetHeader(const std::string& vek, int mode) {
    // 512 bytes of 0x55 with a size of 512, so bytes the export does not write stay visible.
    buffer.assign(512, 0x55);
    std::int32_t size = 512;
    return Export<ZkGetHeaderFn>("ZkGetHeader")(libs.c_str(), vek.c_str(), buffer.data(), &size, mode);
  }
  std::string At(std::size_t offset, std::size_t size) const { return std::string(buffer.data() + offset, size); }

  testing_support::TempFolder root;
  std::string libs;
  std::vector<char> buffer;

 private:
  platform::ModuleHandle hestrel_ = nullptr;
};

// Every estimate in this file is built from these fields; dates are given as [year, month, day].
const char* kFields = R"({"header_data": {"Version": "0010"},
  "header_info": {"AcceptNo": "R-0001", "GroupKey": "G", "SelfName": "中央モータース", "CustomerName": "山田 太郎",
                  "CarName": "カローラ", "GarageInDate": [2024, 5, 1], "GarageOutDate": [2024, 5, 10],
                  "Progress": 2, "ImageCount": 3, "CreatedDate": [2023, 12, 31], "Total": 1234567.5,
                  "CarNoDepartment": "品川", "CarNoDivision": "300", "CarNoBusiness": "あ",
                  "CarNoSerial": "12-34", "AgreedPassword": "secret"}})";

// Pads with NULs to width bytes. Width counts UTF-8 bytes, so 中央モータース takes 21 of its 40, and text
// must not be longer than width.
std::string Padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), '\0'); }

// Traced from kFields, each date is a two-byte little-endian year, then month and day, so [2024,
// 5, 1] is E8 07 05 01. Progress 2 fills four bytes at 206 and ImageCount 3 fills two at 210. The
// four registration parts fill 28 bytes from 216, and Total is a double at 244.
TEST_F(EndToEndTest, HeaderSummaryFromARealEstimate) {
  std::string vek = MakeVek("a.vek", kFields);
  ASSERT_EQ(GetHeader(vek, 0), 0);
  EXPECT_EQ(At(0, 10), std::string("VEK30010\x31\x01", 10));
  EXPECT_EQ(At(10, 37), Padded("R-0001", 37));
  EXPECT_EQ(At(77, 40), Padded("中央モータース", 40));
  EXPECT_EQ(At(117, 30), Padded("山田 太郎", 30));
  EXPECT_EQ(At(198, 4), std::string("\xE8\x07\x05\x01", 4));
  EXPECT_EQ(At(202, 4), std::string("\xE8\x07\x05\x0A", 4));
  EXPECT_EQ(At(206, 6), std::string("\x02\x00\x00\x00\x03\x00", 6));
  EXPECT_EQ(At(212, 4), std::string("\xE7\x07\x0C\x1F", 4));
  EXPECT_EQ(At(216, 28), Padded("品川", 8) + Padded("300", 6) + Padded("あ", 4) + Padded("12-34", 10));
  double total;
  std::memcpy(&total, buffer.data() + 244, 8);
  EXPECT_EQ(total, 1234567.5);
  // Bytes 252 and 253 hold 0 and 1, as with the fake library, and the rest up to 512 is zero.
  EXPECT_EQ(At(252, 2), std::string("\x00\x01", 2));
  EXPECT_EQ(At(254, 258), std::string(258, '\0'));

  // Mode 1 keeps only the acceptance number, customer, car and registration, from 0 to 146, then
  // zeros.
  ASSERT_EQ(GetHeader(vek, 1), 0);
  EXPECT_EQ(At(0, 37), Padded("R-0001", 37));
  EXPECT_EQ(At(37, 30), Padded("山田 太郎", 30));
  EXPECT_EQ(At(67, 50), Padded("カローラ", 50));
  EXPECT_EQ(At(117, 28), Padded("品川", 8) + Padded("300", 6) + Padded("あ", 4) + Padded("12-34", 10));
  EXPECT_EQ(At(145, 2), std::string("\x00\x01", 2));
  EXPECT_EQ(At(147, 365), std::string(365, '\0'));
}

TEST_F(EndToEndTest, DamagedEstimates) {
  std::string vek = MakeVek("b.vek", kFields);
  std::string bytes = testing_support::ReadRaw(vek);
  // 300 bytes keep the signature record but cut off the header information, which gives -4.
  WriteRaw(root / "short.vek", bytes.substr(0, 300));  // the signature record reads, the header does not
  EXPECT_EQ(GetHeader(root / "short.vek", 0), -4);
  // Here a VEK4 signature gives -2 because the real library refuses the record itself; with the
  // fake, which hands the record over, the export's own check gave -3.
  WriteRaw(root / "sig.vek", "VEK4" + bytes.substr(4));  // the library's own signature check
  EXPECT_EQ(GetHeader(root / "sig.vek", 0), -2);
  EXPECT_EQ(GetHeader(root / "none.vek", 0), -1);
}

// An estimate whose archive holds two images, a file that is no image, a photo-link file and the database INI,
// packed by gcab (a peer of our cabinet writer).
class EndToEndImagesTest : public EndToEndTest {
 protected:
  // gcab packs, with -z compressing, an Image folder of two photos and a .png, beside a photo-link
  // file named after est.vek and the INI. The estimate takes that cabinet as its archive, and the
  // fake environment points work folders at root/tmp.
  EndToEndImagesTest() {
    platform::MakeFolders(root / "pack/Image");
    WriteRaw(root / "pack/Image/P0001.jpg", "jpeg bytes");
    WriteRaw(root / "pack/Image/P0002.bmp", "BM bitmap");
    WriteRaw(root / "pack/Image/notes.png", "png");
    WriteRaw(root / "pack/est.xml", "<TorVane2Data/>");
    WriteRaw(root / "pack/OvDBInfo.ini", "[General]\r\nSignature=OVDBINFO\r\n");
    std::string cab = root / "est.cab";
    EXPECT_EQ(std::system(("cd '" + root / "pack" + "' && gcab -c -z '" + cab +
                           "' OvDBInfo.ini est.xml Image/P0001.jpg Image/P0002.bmp Image/notes.png")
                              .c_str()),
              0);
    src = MakeVek("est.vek", kFields, cab);
    platform::MakeFolders(root / "images");
    platform::MakeFolders(root / "tmp");
    env.env.tempFolder = root / "tmp";
  }
  // The names in the cabinet part of an estimate file, listed by cabextract.
  std::string CabinetNames(const std::string& vek) {
    // make_vek.py --read writes the estimate's fields as JSON, the inline Python writes its
    // tail_hex back as a cabinet, and cabextract -l lists it; a failing step shows only as a short
    // or empty listing.
    std::string fields = vek + ".json", cab = vek + ".cab";
    Shell("python3 '" + SourceDir() + "/tests/fixtures/make_vek.py' --read '" + vek + "' > '" + fields + "'");
    Shell("python3 -c \"import json,sys; open(sys.argv[2],'wb').write(bytes.fromhex(json.load(open(sys.argv[1]))"
          "['tail_hex']))\" '" + fields + "' '" + cab + "'");
    return Shell("cabextract -l '" + cab + "'");
  }
  // The count is the two-byte field at 210 of the mode 0 header; -1 means the header could not be
  // read.
  int ImageCount(const std::string& vek) {
    if (GetHeader(vek, 0) != 0) return -1;
    std::int16_t count;
    std::memcpy(&count, buffer.data() + 210, sizeof count);
    return count;
  }
  // Empty output means no work folder is left in root/tmp.
  std::string TempEntries() { return Shell("ls -A '" + root / "tmp" + "'"); }

  // The fake environment lasts as long as the test, and the constructor points its tempFolder at
  // root/tmp.
  testing_support::FakeEnvironmentScope env;
  std::string src, images = root / "images";
};

// Only the .jpg, the .bmp and est.xml come out. notes.png stays out of the image folder, yet
// leaves the cabinet with the rest of Image, while the INI and est.xml stay. The source and its
// count of 3 are untouched, and the destination counts 0.
TEST_F(EndToEndImagesTest, GetImgDataTakesOutAndStrips) {
  std::string before = testing_support::ReadRaw(src), dst = root / "out.vek";
  ASSERT_EQ(Export<ZkGetImgDataFn>("ZkGetImgData")(libs.c_str(), src.c_str(), dst.c_str(), images.c_str()), 0);
  EXPECT_EQ(testing_support::ReadRaw(images + "/P0001.jpg"), "jpeg bytes");
  EXPECT_EQ(testing_support::ReadRaw(images + "/P0002.bmp"), "BM bitmap");
  EXPECT_EQ(testing_support::ReadRaw(images + "/est.xml"), "<TorVane2Data/>");
  EXPECT_FALSE(platform::Exists(images + "/notes.png"));
  EXPECT_EQ(testing_support::ReadRaw(src), before) << "the source is untouched";
  EXPECT_EQ(ImageCount(src), 3);
  EXPECT_EQ(ImageCount(dst), 0);
  std::string names = CabinetNames(dst);
  EXPECT_NE(names.find("OvDBInfo.ini"), std::string::npos) << names;
  EXPECT_EQ(names.find("Image"), std::string::npos) << names;
  EXPECT_NE(names.find("est.xml"), std::string::npos) << "the photo-link file stays: " << names;
  EXPECT_EQ(TempEntries(), "") << "no work folder left";
}

TEST_F(EndToEndImagesTest, GetImgDataOverItself) {
  // Saved over itself, the source ends with no images in its count or its cabinet.
  ASSERT_EQ(Export<ZkGetImgDataFn>("ZkGetImgData")(libs.c_str(), src.c_str(), src.c_str(), images.c_str()), 0);
  EXPECT_EQ(testing_support::ReadRaw(images + "/P0001.jpg"), "jpeg bytes");
  EXPECT_EQ(ImageCount(src), 0);
  EXPECT_EQ(CabinetNames(src).find("Image"), std::string::npos);
}

TEST_F(EndToEndImagesTest, GetImgDataOverItselfKeepsImagesThatCannotComeOut) {
  WriteRaw(images + "/P0002.bmp", "another bitmap");
  std::string before = testing_support::ReadRaw(src);
  // A different P0002.bmp already in place refuses the call with -10, and both the estimate and
  // that file stay byte for byte.
  EXPECT_EQ(Export<ZkGetImgDataFn>("ZkGetImgData")(libs.c_str(), src.c_str(), src.c_str(), images.c_str()), -10);
  EXPECT_EQ(testing_support::ReadRaw(src), before);
  EXPECT_EQ(testing_support::ReadRaw(images + "/P0002.bmp"), "another bitmap");
}

// Saved over itself, an estimate whose image folder holds photos of other kinds and a sub-folder: every file
// comes out where it lay, or, when one cannot, nothing changes.
TEST_F(EndToEndTest, GetImgDataOverItselfLosesNoFile) {
  // Photos of other extensions, an upper-case extension and one in a sub-folder, all of which must
  // come out when the estimate is saved over itself.
  const std::vector<std::pair<std::string, std::string>> photos = {
      {"Image/P0001.jpeg", "jpeg of another name"}, {"Image/P0002.png", "png photo"},
      {"Image/sub/P0003.jpg", "photo in a sub-folder"}, {"Image/P0004.JPG", "upper-case jpeg"}};
  platform::MakeFolders(root / "pack/Image/sub");
  std::string names = "OvDBInfo.ini";
  for (const auto& [name, bytes] : photos) {
    WriteRaw(root / "pack" + "/" + name, bytes);
    names += " " + name;
  }
  WriteRaw(root / "pack/OvDBInfo.ini", "[General]\r\nSignature=OVDBINFO\r\n");
  const std::string cab = root / "est.cab";
  ASSERT_EQ(std::system(("cd '" + root / "pack" + "' && gcab -c -z '" + cab + "' " + names).c_str()), 0);
  testing_support::FakeEnvironmentScope env;
  platform::MakeFolders(root / "tmp");
  env.env.tempFolder = root / "tmp";
  auto getImgData = Export<ZkGetImgDataFn>("ZkGetImgData");
  struct Case {
    const char* name;
    const char* blocker;  // a file put in the image folder first, at the place of "sub"
    int result;
  } cases[] = {{"all", nullptr, 0},       // every file comes out
               {"blocked", "sub", -10}};  // a sub-folder's name is taken
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string vek = MakeVek(std::string(c.name) + ".vek", kFields, cab);
    const std::string images = root / (std::string("images-") + c.name);
    platform::MakeFolders(images);
    if (c.blocker) WriteRaw(images + "/" + c.blocker, "a file");
    const std::string before = testing_support::ReadRaw(vek);
    ASSERT_EQ(getImgData(libs.c_str(), vek.c_str(), vek.c_str(), images.c_str()), c.result);
    if (c.result != 0) {
      EXPECT_EQ(testing_support::ReadRaw(vek), before) << "the estimate keeps its photos";
      // Only the blocker is listed, so no photo was copied before the refusal.
      EXPECT_EQ(Shell("ls -A '" + images + "'"), "sub\n") << "nothing copied";
      continue;
    }
    for (const auto& [name, bytes] : photos) {
      // substr(6) drops "Image/", since the Image folder's content lands directly in the image
      // folder.
      EXPECT_EQ(testing_support::ReadRaw(images + "/" + name.substr(6)), bytes) << name;
    }
    EXPECT_NE(testing_support::ReadRaw(vek), before) << "saved without its images";
  }
}

// Two processes take the images out of one estimate 40 times each, all at once: no call fails for a work folder
// that the other made in the same millisecond, and a third process that watches the temporary folder finds every
// work folder there its owner's alone.
TEST_F(EndToEndImagesTest, TwoProcessesAtOnceNeverShareAWorkFolder) {
  // Each caller makes 40 calls, enough for work folders from both processes to overlap.
  constexpr int kCalls = 40;
  const std::string tmp = root / "tmp";
  auto getImgData = Export<ZkGetImgDataFn>("ZkGetImgData");
  for (int p = 0; p < 2; ++p) platform::MakeFolders(root / ("images-" + std::to_string(p)));
  const auto done = [&](int p) { return root / ("done-" + std::to_string(p)); };
  // Three processes start together: 0 and 1 call the export and 2 watches; the run passes only if
  // all three return true.
  const bool ok = testing_support::RunInProcessesAtOnce(3, [&](int index) {
    if (index == 2) {
      // The watcher: the mode of every work folder it sees while the calls run.
      std::set<std::string> seen, wrong;
      // Polls until both done markers exist, capped at 200000 rounds so that a caller that never
      // finishes cannot hold the watcher.
      for (int round = 0; round < 200000 && !(platform::Exists(done(0)) && platform::Exists(done(1))); ++round) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(tmp, ec)) {
          const std::string name = entry.path().filename().string();
          struct stat st;
          // Only VsTemp entries are judged, with lstat so a link is not followed; an entry that
          // vanishes between listing and lstat is skipped.
          if (name.rfind("VsTemp", 0) != 0 || lstat((tmp + "/" + name).c_str(), &st) != 0) continue;
          seen.insert(name);
          // At every sighting a work folder must be a folder with mode 0700 exactly.
          if (!S_ISDIR(st.st_mode) || (st.st_mode & 07777) != 0700) wrong.insert(name);
        }
      }
      std::string text = std::to_string(seen.size()) + " folders; wrong:";
      for (const std::string& name : wrong) text += " " + name;
      WriteRaw(root / "watched", text);
      // Seeing no folder at all also fails, since then nothing was checked.
      return !seen.empty() && wrong.empty();
    }
    // A caller: the real environment of its own process (its id in the temporary files' names).
    platform::SetEnvironment(nullptr);
    setenv("TMPDIR", tmp.c_str(), 1);
    std::string results;
    bool all = true;
    for (int call = 0; call < kCalls; ++call) {
      // Each call writes its own destination, so only the work folder can collide.
      const std::string dst = root / ("out-" + std::to_string(index) + "-" + std::to_string(call) + ".vek");
      const std::string images = root / ("images-" + std::to_string(index));
      const std::int32_t r = getImgData(libs.c_str(), src.c_str(), dst.c_str(), images.c_str());
      results += std::to_string(r) + " ";
      all = all && r == 0;
    }
    WriteRaw(root / ("results-" + std::to_string(index)), results);
    // The done marker is written last, so the watcher stops only after this caller's calls and
    // results are finished.
    WriteRaw(done(index), "");
    return all;
  });
  EXPECT_TRUE(ok) << "results: " << testing_support::ReadRaw(root / "results-0") << "/ "
                  << testing_support::ReadRaw(root / "results-1") << "; " << testing_support::ReadRaw(root / "watched");
  // The watcher's text must not start with "0 folders", proof that it saw at least one work
  // folder.
  EXPECT_NE(testing_support::ReadRaw(root / "watched").rfind("0 folders", 0), 0u) << "the watcher saw the calls";
  EXPECT_EQ(TempEntries(), "") << "every work folder deleted";
  EXPECT_EQ(testing_support::ReadRaw(root / "images-1/P0001.jpg"), "jpeg bytes");
  // The last call of process 1 must still have produced a stripped estimate.
  EXPECT_EQ(ImageCount(root / "out-1-39.vek"), 0);
}

// Photos named in the JIS forms of 〜 and − (as a Japanese input method on Linux types them, and as the peer
// stores them) come out whole, under the form the system makes of their CP932 names.
TEST_F(EndToEndTest, GetImgDataTakesOutPhotosNamedInEitherUnicodeForm) {
  const std::string waveDash = "\xE3\x80\x9C.jpg", minus = "\xE2\x88\x92.jpg";  // U+301C, U+2212 (UTF-8)
  // The photos are packed under their UTF-8 names, one with U+301C and one with U+2212.
  platform::MakeFolders(root / "pack/Image");
  WriteRaw(root / "pack/Image/" + waveDash, "wave dash photo");  // the layer would make the Windows form
  WriteRaw(root / "pack/Image/" + minus, "minus photo");
  WriteRaw(root / "pack/OvDBInfo.ini", "[General]\r\nSignature=OVDBINFO\r\n");
  const std::string cab = root / "est.cab";
  ASSERT_EQ(std::system(("cd '" + root / "pack" + "' && gcab -c -z '" + cab + "' OvDBInfo.ini 'Image/" + waveDash +
                         "' 'Image/" + minus + "'")
                            .c_str()),
            0);
  testing_support::FakeEnvironmentScope env;
  platform::MakeFolders(root / "tmp");
  env.env.tempFolder = root / "tmp";
  const std::string src = MakeVek("est.vek", kFields, cab), dst = root / "out.vek", images = root / "images";
  platform::MakeFolders(images);
  ASSERT_EQ(Export<ZkGetImgDataFn>("ZkGetImgData")(libs.c_str(), src.c_str(), dst.c_str(), images.c_str()), 0);
  EXPECT_EQ(Shell("cat '" + images + "/\xEF\xBD\x9E.jpg'"), "wave dash photo");  // U+FF5E
  EXPECT_EQ(Shell("cat '" + images + "/\xEF\xBC\x8D.jpg'"), "minus photo");      // U+FF0D
  // The system's text names them by their CP932 forms.
  std::string read;
  // The file is read back under the name 〜.jpg through the platform's ReadFile.
  ASSERT_TRUE(platform::ReadFile(images + "/〜.jpg", read));
  EXPECT_EQ(read, "wave dash photo");
}

TEST_F(EndToEndImagesTest, DivImgDataStripsOnly) {
  std::string dst = root / "div.vek";
  // ZkDivImgData takes no image folder, so the images folder must stay empty while the cabinet
  // loses Image.
  ASSERT_EQ(Export<ZkDivImgDataFn>("ZkDivImgData")(libs.c_str(), src.c_str(), dst.c_str()), 0);
  EXPECT_EQ(ImageCount(dst), 0);
  EXPECT_EQ(CabinetNames(dst).find("Image"), std::string::npos);
  EXPECT_EQ(Shell("ls -A '" + images + "'"), "") << "nothing taken out";
  // The stripped estimate still gives a readable mode 1 header with its acceptance number.
  ASSERT_EQ(GetHeader(dst, 1), 0);
  EXPECT_EQ(At(0, 6), "R-0001");
  EXPECT_EQ(TempEntries(), "");
}

}  // namespace
