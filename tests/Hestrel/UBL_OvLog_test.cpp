/*
 * Exercises the log reached through GetOvLog. Load finds DebugLog and LogSize in OvOption.ini and
 * picks the log folder. RollOver moves an oversized log to its .bak, and WriteLine lays out a line
 * and retries it. OvDebug, OvDebugFormat, WriteError and OvLogAbnormalEnd send lines to Debug.log
 * or Error.log by level. Each case sets up the fixture's env, registry, files or injected faults
 * and then calls Load, which starts the log afresh on what it finds. The concurrency cases run
 * several processes or threads at once and require every line to arrive whole, in order and
 * exactly once.
 */
#include "UBL_OvLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "UBL_ComFileCtrl.h"
#include "UBL_OvException.h"
#include "hestrel_test_support.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace {

using testing_support::ReadRaw;
using testing_support::Show;
using testing_support::WriteRaw;

class OvLogTest : public hestrel_test::HestrelTest {
 public:
  // Every case reads and changes the shared log's fields through this reference, so a field set
  // here holds until the next Load.
  hestrel::TOvLog& Log() { return *hestrel::GetOvLog(); }
  // Puts OvOption.ini under app/Data, which the registry cases reach by pointing the application
  // path at root/app.
  void WriteAppOptions(const std::string& body) {
    platform::MakeFolders(root / "app/Data");
    WriteRaw(root / "app/Data/OvOption.ini", body);
  }
};

TEST_F(OvLogTest, SettingsAreFoundAndRead) {
  struct Case {
    const char* name;
    std::function<void(OvLogTest&)> setUp;
    int debugLog, logSize;
  } cases[] = {
      {"documents folder", [](OvLogTest& t) { t.WriteOptions("[System]\r\nDebugLog=3\r\nLogSize=50\r\n"); }, 3, 50},
      {"registry path", [](OvLogTest& t) {
         t.WriteAppOptions("[System]\r\nDebugLog=2\r\n");
         // Only DebugLog is given here, so LogSize falls back to its default of 2000.
         t.SetApplicationPath(t.root / "app");
       }, 2, 2000},
      {"registry path with delimiter", [](OvLogTest& t) {
         // Lower-case section and key names still match, and the trailing delimiter on the path
         // below must not double up.
         t.WriteAppOptions("[system]\r\ndebuglog=4\r\n");
         t.SetApplicationPath(t.root / "app/");
       }, 4, 2000},
      {"no settings at all", [](OvLogTest&) {}, -1, 2000},
      {"registry folder missing", [](OvLogTest& t) { t.SetApplicationPath(t.root / "none"); }, -1, 2000},
      {"registry folder without the file", [](OvLogTest& t) {
         // The folder exists but holds no OvOption.ini, which gives DebugLog 0, unlike the -1 seen
         // when nothing is configured or the folder is missing.
         platform::MakeFolder(t.root / "app");
         t.SetApplicationPath(t.root / "app");
       }, 0, 2000},
      {"LogSize 0", [](OvLogTest& t) { t.WriteOptions("[System]\r\nLogSize=0\r\n"); }, 0, 2000},
      {"LogSize negative", [](OvLogTest& t) { t.WriteOptions("[System]\r\nLogSize=-5\r\n"); }, 0, 2000},
      {"before Vista: ../Data", [](OvLogTest& t) {
         // Version 5.2 selects the older lookup: the documents-folder file is ignored and Data
         // beside the current folder is read instead, giving DebugLog 1 and LogSize 7.
         t.env.osMajor = 5;
         t.env.osMinor = 2;
         t.WriteOptions("[System]\r\nDebugLog=3\r\n");  // not read on this system
         platform::MakeFolder(t.root / "Data");
         WriteRaw(t.root / "Data/OvOption.ini", "[System]\r\nDebugLog=1\r\nLogSize=7\r\n");
       }, 1, 7},
  };
  for (const Case& c : cases) {
    // The registry is cleared first so that an application path set by an earlier case cannot leak
    // into this one.
    env.registry.clear();
    c.setUp(*this);
    Load();
    EXPECT_EQ(Log().DebugLog, c.debugLog) << c.name;
    EXPECT_EQ(Log().LogSize, c.logSize) << c.name;
    // Settings files are removed and the system version reset to 10.0 after each case, so the next
    // case starts with no settings at all.
    platform::DeleteTree(root / "app");
    platform::DeleteTree(root / "Data");
    platform::DeleteTree(Documents() + "/Kelmora");
    env.osMajor = 10;
    env.osMinor = 0;
  }
}

TEST_F(OvLogTest, LogFolderBeforeVistaIsRelative) {
  env.osMajor = 5;
  env.osMinor = 2;
  Load();
  // On the older system the log folder is relative, so lines land in Log under the current folder,
  // which the fixture sets to root/cwd.
  EXPECT_EQ(Log().LogFolder, "./Log/");
  platform::MakeFolder("Log");
  hestrel::OvDebug("T", "M", 0, "x");  // DebugLog -1: nothing
  EXPECT_EQ(ReadRaw(root / "cwd/Log/Debug.log"), "");
  try {
    throw std::runtime_error("boom");
  } catch (...) {
    hestrel::OvLogAbnormalEnd("T", "M", 0);
  }
  // The error line is still written at DebugLog -1 and carries the caught exception's text.
  EXPECT_NE(ReadRaw(root / "cwd/Log/Error.log").find("boom"), std::string::npos);
}

TEST_F(OvLogTest, RollOverBeyondTheLimitOnly) {
  struct Case {
    const char* name;
    int logSize;
    std::size_t fileSize;
    bool rolled;
  } cases[] = {
      {"exactly the limit", 1, 1000, false},
      {"one byte more", 1, 1001, true},
      {"default limit exactly", 2000, 2000000, false},
      {"default limit exceeded", 2000, 2000001, true},
      {"large LogSize does not overflow", 2147483647, 5000, false},
  };
  Load();
  std::string file = root / "r.log";
  for (const Case& c : cases) {
    // LogSize counts thousands of bytes, so 1 allows 1000 bytes and 2000 allows 2000000. A file
    // rolls only when it is strictly larger, and a roll replaces the older .bak.
    WriteRaw(file, std::string(c.fileSize, 'x'));
    WriteRaw(file + ".bak", "old");
    // With 2147483647 the byte limit 2147483647000 is far beyond int range, and a 5000-byte file
    // must still stay in place.
    Log().LogSize = c.logSize;
    Log().RollOver(file);
    EXPECT_EQ(platform::IsFile(file), !c.rolled) << c.name;
    // After a roll the .bak is as large as the rolled file; otherwise it keeps the 3 bytes of
    // "old".
    EXPECT_EQ(ReadRaw(file + ".bak").size(), c.rolled ? c.fileSize : 3) << c.name;
  }
  // LogSize 0 and -5 read as the default limit of 2 000 000 bytes.
  for (const char* value : {"0", "-5"}) {
    // A LogSize of 0 or below read from the file is replaced by the default, so 2000000 bytes stay
    // and 2000001 bytes roll.
    WriteOptions(std::string("[System]\r\nLogSize=") + value + "\r\n");
    Load();
    WriteRaw(file, std::string(2000000, 'x'));
    Log().RollOver(file);
    EXPECT_TRUE(platform::IsFile(file)) << value;
    WriteRaw(file, std::string(2000001, 'x'));
    Log().RollOver(file);
    EXPECT_FALSE(platform::IsFile(file)) << value;
  }
}

// Two to four processes write one log that has just grown beyond LogSize, all at once, many times over: the log
// is rolled once, so the backup is always that whole log, and every line of every process is in the new log, in
// its order. Error lines and debug lines alike.
TEST_F(OvLogTest, ProcessesSharingALogRollItOnce) {
  constexpr int kRounds = 15, kLines = 30;
  LoadWithDebugLog(5);
  Log().LogSize = 20;  // room for every line of a round
  std::string full;
  // Builds an old log just over 20000 bytes, already past LogSize 20 (20000 bytes), so the first
  // write of any process has to roll it.
  for (int i = 0; full.size() <= 20000; ++i) full += "[old line " + std::to_string(i) + "]\n";
  struct Case {
    const char* log;
    std::function<void(int index, int line)> write;
  } cases[] = {
      {"Debug.log",
       [](int index, int line) { hestrel::OvDebugFormat("T", "M", 1, "process %d line %d", {index, line}); }},
      {"Error.log",
       [this](int index, int line) {
         Log().WriteError("T", "M", std::runtime_error("process " + std::to_string(index) + " line " +
                                                       std::to_string(line)));
       }},
  };
  for (const Case& c : cases) {
    const std::string file = LogFolder() + c.log;
    for (int processes = 2; processes <= 4; ++processes) {
      for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(std::string(c.log) + ", " + std::to_string(processes) + " processes, round " +
                     std::to_string(round));
        WriteRaw(file, full);
        // A single roll replaces this stale backup with full; a second roll would instead back up
        // some of the new lines and fail the check below.
        WriteRaw(file + ".bak", "an older backup\n");
        ASSERT_TRUE(testing_support::RunInProcessesAtOnce(processes, [&](int index) {
          platform::SetClock(nullptr);  // waits for another process's lock take real time
          for (int line = 0; line < kLines; ++line) c.write(index, line);
          return true;
        }));
        ASSERT_TRUE(ReadRaw(file + ".bak") == full) << "the backup is the whole log that was rolled";
        const std::string log = ReadRaw(file);
        std::vector<int> next(processes, 0);
        int lines = 0;
        // Walks each "process" occurrence. For each process, next holds the line number it must
        // show next, so a gap or a reordering within that process's lines fails.
        for (std::size_t at = log.find("process "); at != std::string::npos; at = log.find("process ", at + 1)) {
          int index = -1, n = -1;
          ASSERT_EQ(std::sscanf(log.c_str() + at, "process %d line %d", &index, &n), 2);
          ASSERT_TRUE(index >= 0 && index < processes);
          EXPECT_EQ(n, next[index]++);
          ++lines;
        }
        // The total must be 30 lines per process, 90 for three processes, so no line was lost to a
        // second roll.
        EXPECT_EQ(lines, processes * kLines);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), processes * kLines) << "whole lines only";
      }
    }
  }
}

// Without the log's lock (another process holds it beyond the wait) nothing is rolled: a line goes to a log
// below the limit, and a full log takes none.
TEST_F(OvLogTest, WithoutTheLockNothingIsRolled) {
  LoadWithDebugLog(5);
  // LogSize 1 puts the limit at 1000 bytes, which lies between the two case sizes of 100 and 1001.
  Log().LogSize = 1;
  const std::string file = LogFolder() + "Debug.log";
  struct Case {
    const char* name;
    std::size_t size;
    bool appended;
  } cases[] = {{"below the limit", 100, true}, {"full", 1001, false}};
  for (const Case& c : cases) {
    WriteRaw(file, std::string(c.size, 'a'));
    WriteRaw(file + ".bak", "old");
    // With the first lock call failing, this one write goes ahead without the log's lock.
    platform::FailNthCall(platform::FileOp::Lock, 1);
    hestrel::OvDebug("T", "M", 1, "line");
    EXPECT_EQ(ReadRaw(file + ".bak"), "old") << c.name;
    // "Appended" is read as the file having grown past its starting size.
    EXPECT_EQ(ReadRaw(file).size() > c.size, c.appended) << c.name;
  }
}

TEST_F(OvLogTest, LineLayoutAndLineBreaks) {
  Load();
  std::string file = root / "l.log";
  // A line break inside the text becomes one space. "A\r\nB" gives "A B"; in the second call " A "
  // is trimmed to "A" while the last part " B" keeps its space, giving "A  B".
  ASSERT_TRUE(Log().WriteLine(file, "A\r\nB", 1));
  ASSERT_TRUE(Log().WriteLine(file, " A \r\n B", 1));  // the last part is kept as it is
  // Each line is the stamp, a bracketed field and the text, ending in LF only.
  EXPECT_EQ(ReadRaw(file), "[24/05/01 09:30:15.123],[4321],A B\n[24/05/01 09:30:15.123],[4321],A  B\n");
}

TEST_F(OvLogTest, WriteLineRetriesOnce) {
  Load();
  std::string file = root / "l.log";
  // Only the first write fails, so the single retry writes the line and WriteLine returns true.
  platform::FailNthCall(platform::FileOp::Write, 1);
  EXPECT_TRUE(Log().WriteLine(file, "kept", 1));
  EXPECT_EQ(ReadRaw(file), "[24/05/01 09:30:15.123],[4321],kept\n");
  // Every write fails from here on, so the retry fails too and no part of the line reaches the
  // file.
  platform::FailFromCall(platform::FileOp::Write, 1);
  EXPECT_FALSE(Log().WriteLine(file, "lost", 1));
  platform::ClearFaults();
  EXPECT_EQ(ReadRaw(file).find("lost"), std::string::npos);
}

TEST_F(OvLogTest, DebugLevelsAndLayout) {
  // DebugLog 3 admits lines up to level 3, so the two helper calls below show the level each of
  // them logs at.
  LoadWithDebugLog(3);
  hestrel::OvForceFileDelete(root / "missing");  // level 3
  hestrel::OvFileExists(root / "missing");       // level 5: not written
  hestrel::OvDebugFormat("TClass", "Method", 2, "Method開始 a=%s, n=%d", {"x", 7});
  std::string log = DebugLogText();
  // Lines from the file helpers name their own source file and the label shown here, ahead of the
  // function name.
  EXPECT_NE(log.find("[UBL_ComFileCtrl.cpp 共通関数.OvForceFileDelete("), std::string::npos) << Show(log);
  EXPECT_NE(log.find("],[3], OvForceFileDelete開始 sDelFileName=" + (root / "missing")), std::string::npos);
  EXPECT_EQ(log.find("OvFileExists"), std::string::npos);
  // The regex accepts any line number but fixes the source file, class, method and level, and the
  // values substituted for %s and %d.
  std::regex line(R"(\[24/05/01 09:30:15\.123\],\[4321\],\[UBL_OvLog_test\.cpp TClass\.Method\(\d+\)\],\[2\], )"
                  "Method開始 a=x, n=7\n");
  EXPECT_TRUE(std::regex_search(log, line)) << Show(log);
  // Debug lines never spill into Error.log.
  EXPECT_EQ(ErrorLogText(), "");
}

TEST_F(OvLogTest, DebugFormatThatDoesNotFitIsWrittenUnformatted) {
  LoadWithDebugLog(5);
  // A string given for %d does not fit the format, so the format text itself is logged instead of
  // an exception being thrown.
  hestrel::OvDebugFormat("T", "M", 1, "n=%d", {"text"});
  // OvDebug takes its text literally, so a lone % is kept.
  hestrel::OvDebug("T", "M", 1, "100% kept");
  std::string log = DebugLogText();
  EXPECT_NE(log.find("],[1], n=%d\n"), std::string::npos) << Show(log);
  EXPECT_NE(log.find("],[1], 100% kept\n"), std::string::npos) << Show(log);
}

TEST_F(OvLogTest, NoDebugLinesAtMinusOneButErrorLines) {
  LoadWithDebugLog(-1);
  hestrel::OvDebug("T", "M", 0, "never");
  // The last error set before the throw appears as GLE=13 in the TOvException's error line.
  platform::SetLastError(13);
  try {
    throw hestrel::TOvException("TClass", " detail ", {"a"}, "E00002", "Method");
  } catch (...) {
    hestrel::OvLogAbnormalEnd("TClass", "Method", 0);
  }
  try {
    // The spaces and CR LF around this exception text do not appear in the log, which reads "boom"
    // right after the separator.
    throw std::runtime_error(" boom\r\n");
  } catch (...) {
    hestrel::OvLogAbnormalEnd("TClass", "Other", 0);
  }
  EXPECT_EQ(DebugLogText(), "");
  // Error lines leave out the source file. Their second field holds the ErrorID with GLE for a
  // TOvException, or a fixed label for any other exception.
  std::regex lines(R"(^\[24/05/01 09:30:15\.123\],\[4321\],\[TClass\.Method\(\d+\)\],\[E00002 GLE=13\],   detail
\[24/05/01 09:30:15\.123\],\[4321\],\[TClass\.Other\(\d+\)\],\[)"
                   "通常例外"
                   R"(\], boom
$)");
  EXPECT_TRUE(std::regex_match(ErrorLogText(), lines)) << Show(ErrorLogText());
}

TEST_F(OvLogTest, AbnormalEndLine) {
  // At DebugLog 0 the OvLogAbnormalEnd line, logged at level 0, still reaches Debug.log with the
  // exception text after the method name.
  LoadWithDebugLog(0);
  try {
    throw std::runtime_error("gone");
  } catch (...) {
    hestrel::OvLogAbnormalEnd("TClass", "Create", 0);
  }
  EXPECT_NE(DebugLogText().find("],[0], Create【異常終了】 gone\n"), std::string::npos) << Show(DebugLogText());
}

// Each line is written at the file and line of its own call; an exception keeps where it was raised, and its
// error line tells where it was logged.
TEST_F(OvLogTest, LinesAndExceptionsCarryTheirCallersPlace) {
  LoadWithDebugLog(5);
  const std::string stamp = "[24/05/01 09:30:15.123],[4321],";
  auto At = [](const char* layout, int line) {
    char text[160];
    std::snprintf(text, sizeof text, layout, line);
    return std::string(text);
  };
  struct Case {
    const char* name;
    std::function<int()> write;  // the line it wrote from
    bool errorLog;
    const char* layout;  // %d: that line
  } cases[] = {
      {"debug line", [] { hestrel::OvDebug("T", "M", 1, "plain"); return __LINE__; }, false,
       "[UBL_OvLog_test.cpp T.M(%d)],[1], plain\n"},
      {"debug line with arguments", [] { hestrel::OvDebugFormat("T", "M", 2, "n=%d", {7}); return __LINE__; }, false,
       "[UBL_OvLog_test.cpp T.M(%d)],[2], n=7\n"},
      {"error line", [this] { Log().WriteError("T", "M", std::runtime_error("boom")); return __LINE__; }, true,
       "[T.M(%d)],[通常例外], boom\n"},
  };
  for (const Case& c : cases) {
    // Both logs are removed before each case so that each log holds only that case's output.
    for (const char* log : {"Debug.log", "Error.log"}) platform::DeleteTree(LogFolder() + log);
    const int line = c.write();
    // The whole log must equal one stamped line, which shows nothing else was written and the line
    // number is the case's own.
    EXPECT_EQ(c.errorLog ? ErrorLogText() : DebugLogText(), stamp + At(c.layout, line)) << c.name;
    EXPECT_EQ(c.errorLog ? DebugLogText() : ErrorLogText(), "") << c.name;
  }

  for (const char* log : {"Debug.log", "Error.log"}) platform::DeleteTree(LogFolder() + log);
  platform::SetLastError(0);
  int raisedAt = 0, loggedAt = 0;
  try {
    // Set on the line just above the throw, so adding 1 gives the throw's own line.
    raisedAt = __LINE__ + 1;
    throw hestrel::TOvException("T", "detail", {}, "E00002", "M");
  } catch (const hestrel::TOvException& e) {
    EXPECT_EQ(e.UnitFile, "UBL_OvLog_test.cpp");
    EXPECT_EQ(e.Line, raisedAt);
    loggedAt = __LINE__ + 1;
    hestrel::OvLogAbnormalEnd("T", "M", 1);
  }
  // The error line carries the line of the logging call, while e.Line kept the line of the throw.
  EXPECT_EQ(ErrorLogText(), stamp + At("[T.M(%d)],[E00002 GLE=0],   detail\n", loggedAt));
  EXPECT_EQ(DebugLogText(), stamp + At("[UBL_OvLog_test.cpp T.M(%d)],[1], M【異常終了】\n", loggedAt));
}

// Two threads logging at once each write the place of their own call.
TEST_F(OvLogTest, ThreadsLoggingAtOnceWriteTheirOwnPlaces) {
  constexpr int kLines = 300;
  LoadWithDebugLog(5);
  std::atomic<int> ready{0};
  // Each thread waits here until both have started, so that their writes overlap.
  auto together = [&ready] {
    ++ready;
    while (ready < 2) std::this_thread::yield();
  };
  std::thread a([&] { together(); for (int i = 0; i < kLines; ++i) hestrel::OvDebug("T", "M", 1, "a"); });
  // Subtracting 1 gives the line that starts thread a, where its OvDebug call is written.
  const int lineA = __LINE__ - 1;
  std::thread b([&] { together(); for (int i = 0; i < kLines; ++i) hestrel::OvDebug("T", "M", 1, "b"); });
  const int lineB = __LINE__ - 1;
  a.join();
  b.join();
  const std::string log = DebugLogText();
  std::regex line(R"(\[UBL_OvLog_test\.cpp T\.M\((\d+)\)\],\[1\], ([ab])\n)");
  int counts[2] = {0, 0}, misplaced = 0;
  for (auto m = std::sregex_iterator(log.begin(), log.end(), line); m != std::sregex_iterator(); ++m) {
    const bool fromA = (*m)[2] == "a";
    ++counts[fromA ? 0 : 1];
    // A line with a's text but b's source line, or the other way round, counts as misplaced, which
    // catches call-place data shared between threads.
    if (std::stoi((*m)[1]) != (fromA ? lineA : lineB)) ++misplaced;
  }
  EXPECT_EQ(counts[0], kLines);
  EXPECT_EQ(counts[1], kLines);
  EXPECT_EQ(misplaced, 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2 * kLines) << "whole lines only";
}

TEST_F(OvLogTest, MissingLogFolderNeedsTheHostProgram) {
  WriteOptions("[System]\r\nDebugLog=5\r\n");
  Load();
  // With neither the log folder nor the host program file in the current folder, the line is
  // dropped, no folder is made and HostTestAllowed becomes false.
  hestrel::OvDebug("T", "M", 0, "dropped");
  EXPECT_FALSE(platform::IsFolder(LogFolder()));
  EXPECT_FALSE(Log().HostTestAllowed);
  WriteRaw(root / "cwd/TorvMain.exe", "");
  hestrel::OvDebug("T", "M", 0, "still dropped");  // the test failed once: false for good
  EXPECT_FALSE(platform::IsFolder(LogFolder()));

  Load();  // a new start with the host program present
  hestrel::OvDebug("T", "M", 0, "written");
  // With the host file present at this Load, the missing log folder is created and the line is
  // written.
  EXPECT_TRUE(Log().HostTestAllowed);
  EXPECT_NE(DebugLogText().find("written"), std::string::npos);
}

}  // namespace
