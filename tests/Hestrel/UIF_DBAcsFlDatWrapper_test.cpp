/*
 * Checks TDBAcsFlDatWrapper, which loads a library from a folder, binds its functions in the
 * constructor and has Finalize called when it is destroyed. FakeDorvik provides such a library:
 * the calls it receives come back from Calls(), and its failures, codes and texts are chosen
 * through Fail and SetText. The cases cover argument checks that raise TOvException before any
 * library call, result codes copied back into the caller's string, two-step text queries, and the
 * start, end and abnormal-end lines the wrapper writes to the logs.
 */
#include "UIF_DBAcsFlDatWrapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "UBL_OvException.h"
#include "hestrel_test_support.h"
#include "platform/folders.h"

namespace {

using hestrel::TDBAcsFlDatWrapper;
using hestrel::TOvException;
using hestrel_test::FakeDorvik;
using testing_support::Show;
using testing_support::WriteRaw;

class WrapperTest : public hestrel_test::HestrelTest {
 protected:
  // The raised TOvException's error id ("" when none or another kind was raised).
  template <class F>
  std::string RaisedId(F f, std::string* message = nullptr) {
    try {
      f();
    } catch (const TOvException& e) {
      // message is filled only for a TOvException; "other" marks any other kind of exception.
      if (message) *message = e.what();
      return e.ErrorID;
    } catch (...) {
      return "other";
    }
    return "";
  }
  // Maps E00127 and E00087 to texts with %s, so the cases can check which name appears in what().
  void WriteMessages() {
    platform::MakeFolder(root / "host/Msg");
    WriteRaw(root / "host/Msg/OvErrID.ini", "[ErrorID]\r\nE00127=M127\r\nE00087=M087\r\n");
    WriteRaw(root / "host/Msg/OvMsgStr.ini",
             "[MessageID]\r\nM127='関数がありません: %s',mtError,[mbOK],mbOK\r\n"
             "M087='引数がありません: %s',mtError,[mbOK],mbOK\r\n");
  }
};

TEST_F(WrapperTest, FolderWithOrWithoutDelimiterBindsTheSameLibrary) {
  FakeDorvik fake;
  LoadWithDebugLog(3);
  // Both spellings of the folder must bind the same library. Reset clears the recorded calls
  // between the two rounds.
  for (const std::string& folder : {fake.folder, fake.folder + "/"}) {
    fake.Reset();
    {
      TDBAcsFlDatWrapper wrapper(folder.c_str());
      std::string code = "kept";
      // On success Initialize returns 0 and leaves code untouched.
      EXPECT_EQ(wrapper.Initialize(0, nullptr, nullptr, 0, "", code), 0);
      EXPECT_EQ(code, "kept");
    }
    // Leaving the scope destroys the wrapper, which adds Finalize after Initialize; null pointers
    // are recorded as <null>.
    EXPECT_EQ(fake.Calls(), "Initialize(0,<null>,<null>,0,)|Finalize") << folder;
  }
  std::string log = DebugLogText();
  // Each call writes a start line and an end line at its own level: 1 for Create and Destroy, 2
  // for Initialize.
  for (const std::string& text :
       {"],[1], Create開始 DllFolderPath=" + fake.folder + "\n", std::string("],[1], Create終了\n"),
        std::string("],[2], Initialize開始 Mode=0, LogPath=, LogLevel=0, MsgFilePath=\n"),
        std::string("],[2], Initialize終了\n"), std::string("],[1], Destroy開始\n"),
        std::string("],[1], Destroy終了\n")}) {
    EXPECT_NE(log.find(text), std::string::npos) << Show(text) << "\n" << Show(log);
  }
  EXPECT_NE(log.find("[UIF_DBAcsFlDatWrapper.cpp TDBAcsFlDatWrapper.Create("), std::string::npos);
}

TEST_F(WrapperTest, InitializeFailureKeepsTheCode) {
  FakeDorvik fake;
  // The failure is set with an empty code, so the result is -1 and code keeps its earlier text.
  fake.Fail("Initialize", "", 0);
  TDBAcsFlDatWrapper wrapper(fake.folder.c_str());
  std::string code = "kept";
  EXPECT_EQ(wrapper.Initialize(0, nullptr, nullptr, 0, "", code), -1);
  EXPECT_EQ(code, "kept");
}

TEST_F(WrapperTest, MissingLibrary) {
  LoadWithDebugLog(0);
  // A folder without the library raises E00126. It is logged to Error.log with its GLE and, at
  // level 0, as Create's OvLogAbnormalEnd line.
  EXPECT_EQ(RaisedId([&] { TDBAcsFlDatWrapper w((root / "none").c_str()); }), "E00126");
  std::regex error(R"(\],\[TDBAcsFlDatWrapper\.Create\(\d+\)\],\[E00126 GLE=\d+\], )");
  EXPECT_TRUE(std::regex_search(ErrorLogText(), error)) << Show(ErrorLogText());
  EXPECT_NE(DebugLogText().find("],[0], Create【異常終了】"), std::string::npos) << Show(DebugLogText());
}

TEST_F(WrapperTest, LibraryThatCannotBeLoadedRaisesAPlainException) {
  LoadWithDebugLog(0);
  platform::MakeFolder(root / "bad");
  // A file that exists but is not a library raises an exception with a non-empty message that is
  // not a TOvException, logged under the label for other exceptions.
  WriteRaw(root / "bad/libDorvik.so", "not a library");
  bool plain = false;
  try {
    TDBAcsFlDatWrapper w((root / "bad").c_str());
  } catch (const TOvException&) {
  } catch (const std::exception& e) {
    plain = std::string(e.what()).size() > 0;
  }
  EXPECT_TRUE(plain);
  std::regex error(R"(\],\[TDBAcsFlDatWrapper\.Create\(\d+\)\],\[通常例外\], .+)");
  EXPECT_TRUE(std::regex_search(ErrorLogText(), error)) << Show(ErrorLogText());
}

TEST_F(WrapperTest, MissingExportStopsTheBinding) {
  WriteMessages();
  LoadWithDebugLog(1);
  {
    // This library lacks FeedbackMailLinkImageFile. The message names that function, and Finalize,
    // bound earlier, is still called as the partly built wrapper is destroyed.
    FakeDorvik fake("fakedorvik-nofeedback");
    std::string message;
    EXPECT_EQ(RaisedId([&] { TDBAcsFlDatWrapper w(fake.folder.c_str()); }, &message), "E00127");
    EXPECT_EQ(message, "関数がありません: FeedbackMailLinkImageFile");
    EXPECT_EQ(fake.Calls(), "Finalize");  // bound before the missing one
  }
  {
    // With Initialize missing, the calls stay empty, so the binding stops before it reaches
    // Finalize.
    FakeDorvik fake("fakedorvik-noinit");
    std::string message;
    EXPECT_EQ(RaisedId([&] { TDBAcsFlDatWrapper w(fake.folder.c_str()); }, &message), "E00127");
    EXPECT_EQ(message, "関数がありません: Initialize");
    EXPECT_EQ(fake.Calls(), "");  // Finalize never bound
  }
  std::string log = DebugLogText();
  std::size_t abnormal = log.find("Create【異常終了】 関数がありません: FeedbackMailLinkImageFile");
  // Destroy's start is searched for only after the abnormal-end line, so the log must show the
  // cleanup following the failed Create.
  std::size_t destroy = log.find("Destroy開始", abnormal == std::string::npos ? 0 : abnormal);
  EXPECT_NE(abnormal, std::string::npos) << Show(log);
  EXPECT_NE(destroy, std::string::npos);
  EXPECT_NE(log.find("Destroy終了", destroy), std::string::npos);
}

TEST_F(WrapperTest, ArgumentChecks) {
  WriteMessages();
  Load();
  FakeDorvik fake;
  TDBAcsFlDatWrapper w(fake.folder.c_str());
  hestrel::HeaderData data;
  hestrel::HeaderInfo info;
  std::string code, text, message;
  std::string file = root / "a.vek", work = root / "w";
  WriteRaw(file, "x");
  platform::MakeFolder(work);
  const char* missing = "/none/x.vek";
  // A null name gives E00087 and a missing file gives E00002. A file passed where a work or image
  // folder is expected gives E00003.
  EXPECT_EQ(RaisedId([&] { w.ReadFileHeaderData(nullptr, data, code); }), "E00087");
  EXPECT_EQ(RaisedId([&] { w.ReadFileHeaderData(missing, data, code); }), "E00002");
  EXPECT_EQ(RaisedId([&] { w.ReadFileHeaderInfo(nullptr, info, code); }), "E00087");
  EXPECT_EQ(RaisedId([&] { w.ReadFileHeaderInfo(missing, info, code); }), "E00002");
  EXPECT_EQ(RaisedId([&] { w.OpenVekFile(file.c_str(), file.c_str(), code); }), "E00003");
  EXPECT_EQ(RaisedId([&] { w.GetImagePathName(nullptr, text, code); }, &message), "E00087");
  EXPECT_EQ(message, "引数がありません: WorkPathName");
  EXPECT_EQ(RaisedId([&] { w.GetImagePathName(file.c_str(), text, code); }), "E00003");
  EXPECT_EQ(RaisedId([&] { w.GetVistrelLinkFileName(nullptr, file.c_str(), text, code); }, &message), "E00087");
  EXPECT_EQ(message, "引数がありません: WorkPathName");
  EXPECT_EQ(RaisedId([&] { w.GetVistrelLinkFileName(work.c_str(), nullptr, text, code); }, &message), "E00087");
  EXPECT_EQ(message, "引数がありません: VekFileName");
  EXPECT_EQ(RaisedId([&] { w.GetVistrelLinkFileName(file.c_str(), file.c_str(), text, code); }), "E00003");
  EXPECT_EQ(RaisedId([&] { w.DeleteAllImageData(nullptr, code); }), "E00087");
  EXPECT_EQ(RaisedId([&] { w.DeleteAllImageData(file.c_str(), code); }), "E00003");
  EXPECT_EQ(RaisedId([&] { w.SaveVekFileEx(nullptr, file.c_str(), code); }), "E00087");
  EXPECT_EQ(RaisedId([&] { w.SaveVekFileEx(work.c_str(), nullptr, code); }), "E00087");
  EXPECT_EQ(RaisedId([&] { w.SaveVekFileEx(file.c_str(), file.c_str(), code); }), "E00003");
  EXPECT_EQ(fake.Calls(), "") << "no call reached the library";
}

TEST_F(WrapperTest, OpenOfAMissingFileFailsQuietly) {
  FakeDorvik fake;
  TDBAcsFlDatWrapper w(fake.folder.c_str());
  std::string code = "";
  // A missing or null file makes OpenVekFile return -1 without raising and leaves code as it was.
  EXPECT_EQ(w.OpenVekFile((root / "none.vek").c_str(), root.path().c_str(), code), -1);
  EXPECT_EQ(w.OpenVekFile(nullptr, root.path().c_str(), code), -1);
  EXPECT_EQ(code, "");
  EXPECT_EQ(fake.Calls(), "");
}

TEST_F(WrapperTest, ResultsAndCodes) {
  FakeDorvik fake;
  TDBAcsFlDatWrapper w(fake.folder.c_str());
  std::string file = root / "a.vek", work = root / "w", code;
  WriteRaw(file, "x");
  platform::MakeFolder(work);

  hestrel::HeaderData data;
  // Filling with 0x55 makes visible which bytes the call wrote; signature and length must come
  // back from the library.
  std::memset(&data, 0x55, sizeof data);
  EXPECT_EQ(w.ReadFileHeaderData(file.c_str(), data, code), 0);
  EXPECT_EQ(std::string(data.Signature, 4), "VEK3");
  EXPECT_EQ(data.HeaderInfoLength, 305);

  fake.Fail("ReadFileHeaderInfo", "E03000004");
  hestrel::HeaderInfo info;
  // Prefilled with 0x55, so a zero first byte after a failing call can only come from the wrapper.
  std::memset(&info, 0x55, sizeof info);
  EXPECT_EQ(w.ReadFileHeaderInfo(file.c_str(), info, code), -1);
  EXPECT_EQ(code, "E03000004");
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&info)[0], 0) << "cleared before the call";

  fake.Fail("OpenVekFile", "E04000015");
  EXPECT_EQ(w.OpenVekFile(file.c_str(), work.c_str(), code), -1);
  EXPECT_EQ(code, "E04000015");
  fake.Fail("SaveVekFileEx", "E0400001412");  // longer than the buffer: at most 10 characters come back
  EXPECT_EQ(w.SaveVekFileEx(work.c_str(), file.c_str(), code), -1);
  // The 11-character code is cut to its first 10 characters, so E0400001412 becomes E040000141.
  EXPECT_EQ(code, "E040000141");
}

TEST_F(WrapperTest, TextQueries) {
  FakeDorvik fake;
  TDBAcsFlDatWrapper w(fake.folder.c_str());
  std::string work = root / "w", text, code = "x";
  platform::MakeFolder(work);
  // Each query asks the library first for the size, then for the text into a buffer of that size.
  // The returned text keeps its terminating NUL.
  ASSERT_EQ(w.GetImagePathName(work.c_str(), text, code), 0);
  EXPECT_EQ(text, work + "/Image" + std::string(1, '\0'));
  ASSERT_EQ(w.GetVistrelLinkFileName(work.c_str(), "/d/Est1.vek", text, code), 0);
  EXPECT_EQ(text, work + "/Est1.xml" + std::string(1, '\0'));
  EXPECT_EQ(fake.Calls(),
            "GetImagePathName(size)|GetImagePathName(buffer)|GetVistrelLinkFileName(size,/d/Est1.vek)|"
            "GetVistrelLinkFileName(buffer,/d/Est1.vek)");

  // A reported size of 0 gives -1 with an empty code.
  fake.SetText("GetImagePathName", "", 0);  // size 0 reported
  EXPECT_EQ(w.GetImagePathName(work.c_str(), text, code), -1);
  EXPECT_EQ(code, "");
  // When the buffer call refuses the size, its error code E01000001 comes back in code.
  fake.SetText("GetImagePathName", "abc", 2);  // a size that the second call refuses
  EXPECT_EQ(w.GetImagePathName(work.c_str(), text, code), -1);
  EXPECT_EQ(code, "E01000001");
  fake.Fail("GetVistrelLinkFileName", "E04000001");
  EXPECT_EQ(w.GetVistrelLinkFileName(work.c_str(), "/d/Est1.vek", text, code), -1);
  EXPECT_EQ(code, "E04000001");
}

TEST_F(WrapperTest, SaveRemovesALeftoverCabinetFirst) {
  FakeDorvik fake;
  TDBAcsFlDatWrapper w(fake.folder.c_str());
  std::string work = root / "w", code;
  platform::MakeFolder(work);
  WriteRaw(work + "/EstimateData.cab", "old");
  WriteRaw(work + "/OvDBInfo.ini", "x");
  // A leftover EstimateData.cab in the work folder is removed before saving, so the library sees
  // only OvDBInfo.ini.
  ASSERT_EQ(w.SaveVekFileEx(work.c_str(), (root / "out.vek").c_str(), code), 0);
  EXPECT_EQ(fake.Saved(), "OvDBInfo.ini\n");
}

TEST_F(WrapperTest, AbnormalEndLevelOfTheTextQueries) {
  // At DebugLog 2 the GetImagePathName abnormal-end line, written at level 3, is left out, while
  // SaveVekFileEx's at level 0 is written; Error.log receives the error either way.
  LoadWithDebugLog(2);
  FakeDorvik fake;
  TDBAcsFlDatWrapper w(fake.folder.c_str());
  std::string text, code;
  RaisedId([&] { w.GetImagePathName(nullptr, text, code); });
  RaisedId([&] { w.OpenVekFile("/none", root.path().c_str(), code); });
  RaisedId([&] { w.SaveVekFileEx(nullptr, "x", code); });
  EXPECT_EQ(DebugLogText().find("GetImagePathName【異常終了】"), std::string::npos);  // level 3
  EXPECT_NE(DebugLogText().find("],[0], SaveVekFileEx【異常終了】"), std::string::npos) << Show(DebugLogText());
  EXPECT_NE(ErrorLogText().find("[TDBAcsFlDatWrapper.GetImagePathName("), std::string::npos);
}

}  // namespace
