/*
 * Tests of the log that Initialize, Finalize and the library's calls write: the shape of each
 * line, where the log lands for given arguments, how the level filters lines, the roll-over to a
 * backup at 2 MiB (also under injected file faults and with several processes at once), and the
 * settings Initialize and SetCompressRetry leave. Lines and Normalize turn the log's raw text into
 * lines comparable with fixed expectations. The fixture resets the shared settings around each
 * test and clears injected faults in TearDown, so neither a failing file operation nor a log
 * setting leaks into the next test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Dorvik.h"
#include "ZkLog.h"
#include "ZkSettings.h"
#include "dorvik_test_support.h"
#include "platform/fault.h"

using testing_support::ReadRaw;
using testing_support::Show;

namespace {

// Splits on '\n' only; the loop stops once start passes the end, so a final newline adds no empty
// line ("a\n" gives {"a"}), while "a\n\nb" gives {"a", "", "b"} and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Time, process id, source line and pointer values vary from run to run.
std::string Normalize(const std::string& line) {
  // The time is the first bracket and the process id the second, so "[time],[123],[4],…" becomes
  // "[T],[P],[4],…"; pidEnd points at the ']' that closes the id, and the text kept starts at the
  // comma after it.
  std::size_t timeEnd = line.find("],[");
  std::size_t pidEnd = timeEnd == std::string::npos ? timeEnd : line.find("],", timeEnd + 3);
  // A line that does not start with '[' or lacks both separators is returned unchanged, so the
  // mismatch shows in the failure message.
  if (line.rfind("[", 0) != 0 || pidEnd == std::string::npos) return line;
  std::string s = "[T],[P]" + line.substr(pidEnd + 1);
  // Only the first ")]," counts: it closes the source location, so "Initialize(57)]," becomes
  // "Initialize(L)]," and parentheses in the message after it stay as they are.
  std::size_t close = s.find(")],");
  std::size_t open = close == std::string::npos ? close : s.rfind('(', close);
  if (open != std::string::npos) s.replace(open + 1, close - open - 1, "L");
  // Each pointer value after "Address:" up to the next comma or quote becomes "A"; the search
  // resumes 9 characters on, just past the "Address:A" it wrote.
  for (std::size_t at = s.find("Address:"); at != std::string::npos; at = s.find("Address:", at + 9)) {
    std::size_t end = s.find_first_of(",\"", at + 8);
    s.replace(at + 8, end - at - 8, "A");
  }
  return s;
}

// "YYYY/MM/DD hh:mm:ss.mmm"
bool IsTimeStamp(const std::string& s) {
  // A 'd' in the shape must be a digit and every other character must match exactly, so the string
  // has 23 characters.
  const std::string shape = "dddd/dd/dd dd:dd:dd.ddd";
  if (s.size() != shape.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != shape[i]) return false;
  }
  return true;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { dorvik_test::ResetSettings(); }
  // Faults injected by FailNthCall or FailFromCall stay active until cleared, so they are cleared
  // before the settings are reset.
  void TearDown() override {
    platform::ClearFaults();
    dorvik_test::ResetSettings();
  }
  // WhereTheLogGoes reads an empty result as "no log was written".
  std::string Log() { return ReadRaw(dir / "x.log"); }
  testing_support::TempFolder dir;
};

// At level 4 every call logs a level-1 heading, a level-4 parameter line and level-2 start and end
// lines, nested in call order through each layer it goes through.
TEST_F(LogTest, WholeSequenceAtLevel4) {
  std::string vek = dir / "a.vek";
  ASSERT_TRUE(dorvik_test::MakeVek(R"({"header_info": {"AcceptNo": "見積001"}})", vek));
  ASSERT_EQ(Initialize(0, dir.path().c_str(), "x.log", 4, "msg.ini"), 1);
  HeaderInfo info{};
  char code[10] = {};
  ASSERT_EQ(ReadFileHeaderInfo(vek.c_str(), &info, code), 1);
  Finalize();
  const std::string d = dir.path();
  const std::vector<std::string> expected = {
      "[T],[P],[1],【Dorvik】,[Dorvik.cpp:Initialize(L)],◆*** 初期処理 ***",
      "[T],[P],[4],【Dorvik】,[Dorvik.cpp:Initialize(L)],　[Param],\"nMode->0, pLogFilePath->" + d +
          ", pLogFileName->x.log, nLogWriteLevel->4, pMsgFileName->msg.ini\"",
      "[T],[P],[2],【Dorvik】,[Dorvik.cpp:Initialize(L)],・初期処理開始",
      "[T],[P],[2],【Dorvik】,[Dorvik.cpp:Initialize(L)],・初期処理終了",
      "[T],[P],[1],【Dorvik】,[Dorvik.cpp:ReadFileHeaderInfo(L)],◆*** ファイルヘッダ情報読み込み ***",
      "[T],[P],[4],【Dorvik】,[Dorvik.cpp:ReadFileHeaderInfo(L)],　[Param],\"pVekFileName->" + vek +
          ", pDest->Address:A, pErrorCode->Address:A\"",
      "[T],[P],[2],【Dorvik】,[Dorvik.cpp:ReadFileHeaderInfo(L)],・ファイルヘッダ情報読み込み開始",
      "[T],[P],[1],【Dorvik】,[ZkVekFileAccess.cpp:CZkVekFileAccess::ReadFileHeaderInfo(L)],◆*** "
      "見積保存ファイルヘッダ情報読み込み ***",
      "[T],[P],[4],【Dorvik】,[ZkVekFileAccess.cpp:CZkVekFileAccess::ReadFileHeaderInfo(L)],　[Param],\"pDest->"
      "Address:A, pErrorCode->Address:A\"",
      "[T],[P],[2],【Dorvik】,[ZkVekFileAccess.cpp:CZkVekFileAccess::ReadFileHeaderInfo(L)],・"
      "見積保存ファイルヘッダ情報読み込み開始",
      "[T],[P],[1],【Dorvik】,[ZkVekBufferAccess.cpp:CZkVekBufferAccess::SettingBuffer(L)],◆*** バッファ設定 ***",
      "[T],[P],[4],【Dorvik】,[ZkVekBufferAccess.cpp:CZkVekBufferAccess::SettingBuffer(L)],　[Param],\"pBinaryData->"
      "Address:A, nByteSize->321, pErrorCode->Address:A, nFirstSection->0, nLastSection->1\"",
      "[T],[P],[2],【Dorvik】,[ZkVekBufferAccess.cpp:CZkVekBufferAccess::SettingBuffer(L)],・バッファ設定開始",
      "[T],[P],[1],【Dorvik】,[ZkVekBufferAccess.cpp:CZkVekBufferAccess::BinaryDecode(L)],◆*** 復号化処理 ***",
      "[T],[P],[4],【Dorvik】,[ZkVekBufferAccess.cpp:CZkVekBufferAccess::BinaryDecode(L)],　[Param],\"pDest->"
      "Address:A, pSource->Address:A, nByteSize->305, nDecodeType->1\"",
      "[T],[P],[2],【Dorvik】,[ZkVekBufferAccess.cpp:CZkVekBufferAccess::BinaryDecode(L)],・復号化処理開始",
      "[T],[P],[2],【Dorvik】,[ZkVekBufferAccess.cpp:CZkVekBufferAccess::BinaryDecode(L)],・復号化処理正常終了",
      "[T],[P],[2],【Dorvik】,[ZkVekBufferAccess.cpp:CZkVekBufferAccess::SettingBuffer(L)],・バッファ設定正常終了",
      "[T],[P],[1],【Dorvik】,[ZkVekBufferAccess.cpp:CZkVekBufferAccess::ReadHeaderInfo(L)],◆*** "
      "ファイルヘッダ情報取得（Delphi連携用構造体イメージ） ***",
      "[T],[P],[4],【Dorvik】,[ZkVekBufferAccess.cpp:CZkVekBufferAccess::ReadHeaderInfo(L)],　[Param],\"pDest->"
      "Address:A, pErrorCode->Address:A\"",
      "[T],[P],[2],【Dorvik】,[ZkVekBufferAccess.cpp:CZkVekBufferAccess::ReadHeaderInfo(L)],・"
      "ファイルヘッダ情報取得（Delphi連携用構造体イメージ）開始",
      "[T],[P],[2],【Dorvik】,[ZkVekBufferAccess.cpp:CZkVekBufferAccess::ReadHeaderInfo(L)],・"
      "ファイルヘッダ情報取得（Delphi連携用構造体イメージ）正常終了",
      "[T],[P],[2],【Dorvik】,[ZkVekFileAccess.cpp:CZkVekFileAccess::ReadFileHeaderInfo(L)],・"
      "見積保存ファイルヘッダ情報読み込み正常終了",
      "[T],[P],[2],【Dorvik】,[Dorvik.cpp:ReadFileHeaderInfo(L)],・ファイルヘッダ情報読み込み終了",
      "[T],[P],[1],【Dorvik】,[Dorvik.cpp:Finalize(L)],◆*** 終了処理 ***",
      "[T],[P],[2],【Dorvik】,[Dorvik.cpp:Finalize(L)],・終了処理開始",
      "[T],[P],[2],【Dorvik】,[Dorvik.cpp:Finalize(L)],・終了処理終了",
  };
  std::string log = Log();
  // The log must end with a newline, so Lines yields no partial final line.
  ASSERT_EQ(log.back(), '\n');
  std::vector<std::string> lines = Lines(log);
  ASSERT_EQ(lines.size(), expected.size()) << Show(log);
  std::string pid = "[" + std::to_string(getpid()) + "],";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(Normalize(lines[i]), expected[i]) << "line " << i << ": " << Show(lines[i]);
    // '[' plus a 23-character time stamp plus "]," is 26 characters, so the process id's bracket
    // starts at offset 26.
    EXPECT_EQ(lines[i].substr(26, pid.size()), pid) << "line " << i;
    EXPECT_TRUE(IsTimeStamp(lines[i].substr(1, 23))) << "line " << i;
  }
  EXPECT_EQ(ZkGetSettings().messageFileName, "msg.ini");
  // The backup's path is the log's path with its extension replaced: x.log gives x.bak.
  EXPECT_EQ(ZkGetSettings().logBackupPath, dir / "x.bak");
}

// Every case reads dir/x.log, so in the two cases that log, the log must land directly in dir even
// though the folder names a file or is quoted and the name holds "sub/".
TEST_F(LogTest, WhereTheLogGoes) {
  struct Case {
    const char* name;
    std::string folder;
    const char* file;
    int level;
    bool logs;
  } cases[] = {
      {"NoArguments", "", nullptr, 0, false},
      {"MissingFolder", dir / "none", "x.log", 4, false},
      {"NameWithoutDot", dir.path(), "xlog", 4, false},
      {"LevelAbove4", dir.path(), "x.log", 5, false},
      {"LevelNegative", dir.path(), "x.log", -1, false},
      {"FolderWithFileName", dir / "ignored.txt", "x.log", 4, true},
      {"QuotedFolder", "\"" + dir.path() + "/\"", "sub/x.log", 4, true},
  };
  for (const Case& c : cases) {
    // Each case starts from reset settings and no log file, so an earlier case's log cannot make
    // this one look logged.
    dorvik_test::ResetSettings();
    unlink((dir / "x.log").c_str());
    Initialize(0, c.folder.empty() ? nullptr : c.folder.c_str(), c.file, c.level, "");
    Finalize();
    EXPECT_EQ(!Log().empty(), c.logs) << c.name;
  }
}

// With an empty folder the settings keep the bare name, which resolves against the current folder;
// the original folder is restored before the checks.
TEST_F(LogTest, BareFileNameLogsInTheCurrentFolder) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  Initialize(0, "", "x.log", 4, nullptr);
  Finalize();
  EXPECT_EQ(ZkGetSettings().logFilePath, "x.log");
  EXPECT_EQ(ZkGetSettings().logBackupPath, "x.bak");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_NE(Log().find("終了処理終了"), std::string::npos);
}

// Levels 2 and 3 give the same count, so none of these calls writes a line at level 3.
TEST_F(LogTest, LevelsFilterLines) {
  struct Case {
    int level;
    int lines;  // of Initialize and a GetErrorMessage on a missing message file
  } cases[] = {{0, 2}, {1, 5}, {2, 11}, {3, 11}, {4, 15}};
  for (const Case& c : cases) {
    unlink((dir / "x.log").c_str());
    Initialize(0, dir.path().c_str(), "x.log", c.level, "");
    char text[16];
    EXPECT_EQ(GetErrorMessage("E03000001", text, sizeof text), 0);
    EXPECT_EQ(Lines(Log()).size(), static_cast<std::size_t>(c.lines)) << "level " << c.level << "\n" << Show(Log());
  }
}

// Without the log's lock (another process holds it beyond the wait) nothing is rolled: a line goes to a log
// below the limit, and a full log takes none.
TEST_F(LogTest, RollsOverAt2MiB) {
  Initialize(0, dir.path().c_str(), "x.log", 1, "");  // Finalize then writes one line
  struct Case {
    const char* name;
    std::size_t size;
    bool locked;  // the lock is had
    bool rolls, appended;
  } cases[] = {{"JustBelow", 2097151, true, false, true},
               {"AtTheLimit", 2097152, true, true, true},
               {"BelowWithoutTheLock", 100, false, false, true},
               {"FullWithoutTheLock", 2097152, false, false, false}};
  for (const Case& c : cases) {
    // 2097151 is one byte below 2 MiB (2097152); the log rolls only once its size has reached the
    // limit.
    testing_support::WriteRaw(dir / "x.log", std::string(c.size, 'a'));
    testing_support::WriteRaw(dir / "x.bak", "old backup");
    // Failing the first Lock call stands for another process holding the lock beyond the wait.
    if (!c.locked) platform::FailNthCall(platform::FileOp::Lock, 1);
    Finalize();
    std::string log = Log();
    // A rolled log holds only Finalize's new line, so it is smaller than before, and the backup is
    // then the whole old log of c.size bytes.
    EXPECT_EQ(log.size() < c.size, c.rolls) << c.name;
    EXPECT_EQ(ReadRaw(dir / "x.bak").size() == c.size, c.rolls) << c.name;
    if (c.rolls) {
      EXPECT_EQ(log.rfind("[", 0), 0u) << "the new log starts with the line";
    } else {
      EXPECT_EQ(ReadRaw(dir / "x.bak"), "old backup") << c.name;
      EXPECT_EQ(log.size() > c.size, c.appended) << c.name;
    }
  }
}

TEST_F(LogTest, RollOverThatCannotMoveTheLogNeverLetsItGrow) {
  Initialize(0, dir.path().c_str(), "x.log", 4, "");
  const std::string full(2097152, 'a');
  testing_support::WriteRaw(dir / "x.log", full);
  // The Rename fault stays active until ClearFaults below, so in the second Finalize both rename
  // and delete fail.
  platform::FailFromCall(platform::FileOp::Rename, 1);
  Finalize();
  EXPECT_LT(Log().size(), full.size()) << "the log is started anew";
  testing_support::WriteRaw(dir / "x.log", full);
  platform::FailFromCall(platform::FileOp::Delete, 1);
  Finalize();
  EXPECT_EQ(Log().size(), full.size()) << "lines are dropped rather than appended";
  platform::ClearFaults();
  // A log whose backup is itself.
  Initialize(0, dir.path().c_str(), "x.bak", 4, "");
  testing_support::WriteRaw(dir / "x.bak", full);
  Finalize();
  EXPECT_LT(ReadRaw(dir / "x.bak").size(), full.size());
}

// Two to four processes write one log that has just reached the roll-over size, all at once, many times over:
// the log is rolled once, so the backup is always that whole log, and every line of every process is in the new
// log, whole and in its order.
TEST_F(LogTest, ProcessesSharingALogRollItOnce) {
  constexpr int kRounds = 20, kLines = 40;
  Initialize(0, dir.path().c_str(), "x.log", 4, "");
  std::string full;
  // Whole "old line" lines are added until the limit is reached; cutting to one byte below and
  // adding '\n' leaves a log of exactly kRollOverSize bytes ending in a newline.
  for (int i = 0; full.size() < CZkLog::kRollOverSize; ++i) full += "old line " + std::to_string(i) + "\n";
  full.resize(CZkLog::kRollOverSize - 1);
  full += '\n';
  for (int processes = 2; processes <= 4; ++processes) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::to_string(processes) + " processes, round " + std::to_string(round));
      testing_support::WriteRaw(dir / "x.log", full);
      testing_support::WriteRaw(dir / "x.bak", "an older backup\n");
      // Each process writes kLines level-0 lines at once, all of them competing to roll the full
      // log.
      ASSERT_TRUE(testing_support::RunInProcessesAtOnce(processes, [](int index) {
        for (int line = 0; line < kLines; ++line) ZK_LOG(0, "process %d line %d", index, line);
        return true;
      }));
      const std::string backup = ReadRaw(dir / "x.bak");
      ASSERT_EQ(backup.size(), full.size());
      // Had a process appended before the roll, or had a second roll happened, the backup would
      // differ from full.
      ASSERT_TRUE(backup == full) << "the backup is the whole log that was rolled";
      const std::vector<std::string> lines = Lines(Log());
      ASSERT_EQ(lines.size(), static_cast<std::size_t>(processes * kLines));
      std::vector<int> next(processes, 0);
      for (const std::string& line : lines) {
        int index = -1, n = -1;
        // Each line's message follows the "！" marker; with the line count checked above,
        // next[index] proves each process's lines arrive whole, without gaps, and in order.
        std::size_t at = line.find("！process ");
        ASSERT_NE(at, std::string::npos) << Show(line);
        ASSERT_EQ(std::sscanf(line.c_str() + at + std::string("！process ").size(), "%d line %d", &index, &n), 2);
        ASSERT_TRUE(index >= 0 && index < processes);
        EXPECT_EQ(n, next[index]++) << Show(line);
      }
    }
  }
}

TEST_F(LogTest, SettingsOfInitializeAndSetCompressRetry) {
  // Negative count and interval are clamped to 0.
  SetCompressRetry(-3, -100);
  EXPECT_EQ(ZkGetSettings().compressRetryCount, 0);
  EXPECT_EQ(ZkGetSettings().compressRetryInterval, 0);
  SetCompressRetry(2, 500);
  // The message file name loses its surrounding spaces and quotes, giving "/m/msg.ini"; with no
  // log file the threshold is -1 while level 7 is kept as given.
  Initialize(1, nullptr, nullptr, 7, "  \"" "/m/msg.ini\" ");
  Finalize();
  const ZkSettings& s = ZkGetSettings();
  EXPECT_EQ(s.compressRetryCount, 2) << "survives Initialize and Finalize";
  EXPECT_EQ(s.compressRetryInterval, 500);
  EXPECT_EQ(s.logLevel, 7) << "kept unclamped";
  EXPECT_EQ(s.logThreshold, -1);
  EXPECT_EQ(s.moduleName, "Dorvik");
  EXPECT_EQ(s.processId, getpid());
  EXPECT_EQ(s.messageFileName, "/m/msg.ini");
}

// FunctionName drops the return type, parameters, a lambda suffix and "{anonymous}::", keeping the
// class qualifier.
TEST(LogNames, FunctionNamesAreClassQualified) {
  EXPECT_EQ(CZkLog::FunctionName("int CZkMessage::GetMessage(const char*, char*, int)"), "CZkMessage::GetMessage");
  EXPECT_EQ(CZkLog::FunctionName("void Finalize()"), "Finalize");
  EXPECT_EQ(CZkLog::FunctionName("Initialize(int, const char*)::<lambda()>"), "Initialize");
  EXPECT_EQ(CZkLog::FunctionName("const char* CZkLog::Mark(int)"), "CZkLog::Mark");
  EXPECT_EQ(CZkLog::FunctionName("int {anonymous}::Transform(void*)"), "Transform");
}

}  // namespace
