// The version check against the recording fakes of the checker and the back-ends (built in outside/fakes/).
#include "ZkVersionOperation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dorvik_test_support.h"
#include "platform/folders.h"

#ifdef VEK_OUTSIDE_FAKES_DIR
#include "fake_outside.h"

using testing_support::WriteRaw;

namespace {

// Keeps at most 10 bytes and stops at the first NUL, so a code buffer with no terminator still
// gives a bounded string.
std::string Code(const char* code) { return std::string(code, strnlen(code, 10)); }

class VersionCheckTest : public ::testing::Test {
 protected:
  // Settings are reset first so no earlier test's values leak in; log level 4 then shows up as the
  // third argument of each recorded back-end Initialize call.
  void SetUp() override {
    dorvik_test::ResetSettings();
    ZkGetSettings().logLevel = 4;
    work = dir / "w";
    // If the work folder cannot be made, SetUp stops here and the test body does not run.
    ASSERT_TRUE(platform::MakeFolder(work));
  }
  testing_support::TempFolder dir;
  std::string work;
};

// Passed to every CZkVersionOperation and expected verbatim as the second argument of Initialize
// in the recorded calls.
constexpr char kLog[] = "/l/x.log";

// A call text with its "(W" (the work folder as the first argument) filled in.
std::string WithWork(std::string line, const std::string& work) {
  // Only the first "(W" is rewritten, and only its W. For example, "CheckDBVer(W, 1)" becomes
  // "CheckDBVer(<work>, 1)" and "Initialize(W/OvSvEm0001.sld" becomes "<work>/OvSvEm0001.sld".
  // Lines without "(W", such as ExecuteSQL, come back unchanged.
  std::size_t at = line.find("(W");
  if (at != std::string::npos) line.replace(at + 1, 1, work);
  return line;
}

// One table drives the whole check against the recording fakes. Each case picks a fake variant
// that lacks one function, or the normal one, and may script results. Each case then states the
// return value, the code left in the buffer and the exact calls in their order.
TEST_F(VersionCheckTest, CallsMadeAndCodeLeft) {
  using Setup = std::function<void(fake_outside::Scenario&, const std::string& work)>;
  // variant is handed to the Scenario to choose which fake build is loaded. setup may be nullptr,
  // and then the fakes keep their defaults.
  struct Case {
    const char* name;
    const char* variant;
    Setup setup;
    int result;
    const char* code;  // "" when the buffer stays as it was
    std::vector<std::string> calls;  // "W" stands for the work folder
  };
  // CheckDBVer is asked for databases 1, 2 and 3 in that order. A result of 0 means nothing is
  // fetched or run for that database.
  const std::vector<std::string> nothingDue = {"ZkDBFlVerChk.CheckDBVer(W, 1) = 0", "ZkDBFlVerChk.CheckDBVer(W, 2) = 0",
                                               "ZkDBFlVerChk.CheckDBVer(W, 3) = 0"};
  // Database 2 is given two statements. In twoDue the count that CheckDBVer returns (2) becomes
  // the third argument of GetConvertSQL. The statements run on the DorvikSqlEm back-end against
  // the default file OvSvEm0001.sld. The version is written before database 3 is checked.
  auto twoOnEstimate = [](fake_outside::Scenario& f, const std::string&) {
    f.SetConversion(2, {"UPDATE a SET b = 1", "UPDATE c SET d = 2"});
  };
  const std::vector<std::string> twoDue = {
      "ZkDBFlVerChk.CheckDBVer(W, 1) = 0",
      "ZkDBFlVerChk.CheckDBVer(W, 2) = 2",
      "ZkDBFlVerChk.GetConvertSQL(2, buffer, 2) = 1",
      "DorvikSqlEm.Initialize(W/OvSvEm0001.sld, /l/x.log, 4) = 1",
      "DorvikSqlEm.ExecuteSQL(UPDATE a SET b = 1) = 1",
      "DorvikSqlEm.ExecuteSQL(UPDATE c SET d = 2) = 1",
      "DorvikSqlEm.Finalize() = 1",
      "ZkDBFlVerChk.WriteDBVersionINI(W, 2) = 1",
      "ZkDBFlVerChk.CheckDBVer(W, 3) = 0",
  };
  // In the failure cases the buffer holds E06000001 even where the fake back-end reports its own
  // code (E09990001), and no later database is checked.
  const Case cases[] = {
      {"no checker passes and touches nothing", "no-checker", nullptr, 1, "", {}},
      {"nothing due", "normal", nullptr, 1, "", nothingDue},
      {"two statements due on the estimate database", "normal", twoOnEstimate, 1, "", twoDue},
      {"the database name comes from OvDBInfo.ini", "normal",
       [](fake_outside::Scenario& f, const std::string& w) {
         f.SetConversion(3, {"DROP TABLE x"});
         WriteRaw(w + "/OvDBInfo.ini",
                  "[General]\r\nSignature=OVDBINFO\r\n[LatestDatabaseFile]\r\nImageDB=OvSvIg0007.sld\r\n");
       },
       1, "",
       {"ZkDBFlVerChk.CheckDBVer(W, 1) = 0", "ZkDBFlVerChk.CheckDBVer(W, 2) = 0", "ZkDBFlVerChk.CheckDBVer(W, 3) = 1",
        "ZkDBFlVerChk.GetConvertSQL(3, buffer, 1) = 1", "DorvikSqlIg.Initialize(W/OvSvIg0007.sld, /l/x.log, 4) = 1",
        "DorvikSqlIg.ExecuteSQL(DROP TABLE x) = 1", "DorvikSqlIg.Finalize() = 1",
        "ZkDBFlVerChk.WriteDBVersionINI(W, 3) = 1"}},
      {"a failing second statement stops the run; the back-end is finalised", "normal",
       [&](fake_outside::Scenario& f, const std::string& w) {
         twoOnEstimate(f, w);
         f.SetResultOfCall("DorvikSqlEm", "ExecuteSQL", 2, 0, "E09990001");
       },
       0, "E06000001",
       {"ZkDBFlVerChk.CheckDBVer(W, 1) = 0", "ZkDBFlVerChk.CheckDBVer(W, 2) = 2",
        "ZkDBFlVerChk.GetConvertSQL(2, buffer, 2) = 1", "DorvikSqlEm.Initialize(W/OvSvEm0001.sld, /l/x.log, 4) = 1",
        "DorvikSqlEm.ExecuteSQL(UPDATE a SET b = 1) = 1", "DorvikSqlEm.ExecuteSQL(UPDATE c SET d = 2) = 0",
        "DorvikSqlEm.Finalize() = 1"}},
      {"a failing Initialize: no statement, no Finalize", "normal",
       [&](fake_outside::Scenario& f, const std::string& w) {
         twoOnEstimate(f, w);
         f.SetResult("DorvikSqlEm", "Initialize", 0);
       },
       0, "E06000001",
       {"ZkDBFlVerChk.CheckDBVer(W, 1) = 0", "ZkDBFlVerChk.CheckDBVer(W, 2) = 2",
        "ZkDBFlVerChk.GetConvertSQL(2, buffer, 2) = 1", "DorvikSqlEm.Initialize(W/OvSvEm0001.sld, /l/x.log, 4) = 0"}},
      {"a back-end without ExecuteSQL is never initialised", "without-ExecuteSQL", twoOnEstimate, 0, "E06000001",
       {"ZkDBFlVerChk.CheckDBVer(W, 1) = 0", "ZkDBFlVerChk.CheckDBVer(W, 2) = 2",
        "ZkDBFlVerChk.GetConvertSQL(2, buffer, 2) = 1"}},
      {"a checker without CheckDBVer", "without-CheckDBVer", nullptr, 0, "E06000001", {}},
      {"a checker without GetConvertSQL passes while nothing is due", "without-GetConvertSQL", nullptr, 1, "",
       nothingDue},
      {"a checker without GetConvertSQL fails once something is due", "without-GetConvertSQL", twoOnEstimate, 0,
       "E06000001", {"ZkDBFlVerChk.CheckDBVer(W, 1) = 0", "ZkDBFlVerChk.CheckDBVer(W, 2) = 2"}},
      {"a checker without WriteDBVersionINI fails after the conversion", "without-WriteDBVersionINI", twoOnEstimate,
       0, "E06000001",
       {"ZkDBFlVerChk.CheckDBVer(W, 1) = 0", "ZkDBFlVerChk.CheckDBVer(W, 2) = 2",
        "ZkDBFlVerChk.GetConvertSQL(2, buffer, 2) = 1", "DorvikSqlEm.Initialize(W/OvSvEm0001.sld, /l/x.log, 4) = 1",
        "DorvikSqlEm.ExecuteSQL(UPDATE a SET b = 1) = 1", "DorvikSqlEm.ExecuteSQL(UPDATE c SET d = 2) = 1",
        "DorvikSqlEm.Finalize() = 1"}},
      {"GetConvertSQL failing", "normal",
       [&](fake_outside::Scenario& f, const std::string& w) {
         twoOnEstimate(f, w);
         f.SetResult("ZkDBFlVerChk", "GetConvertSQL", 0);
       },
       0, "E06000001",
       {"ZkDBFlVerChk.CheckDBVer(W, 1) = 0", "ZkDBFlVerChk.CheckDBVer(W, 2) = 2",
        "ZkDBFlVerChk.GetConvertSQL(2, buffer, 2) = 0"}},
      {"WriteDBVersionINI failing", "normal",
       [&](fake_outside::Scenario& f, const std::string&) {
         f.SetConversion(1, {"UPDATE a SET b = 1"});
         f.SetResult("ZkDBFlVerChk", "WriteDBVersionINI", 0);
       },
       0, "E06000001",
       {"ZkDBFlVerChk.CheckDBVer(W, 1) = 1", "ZkDBFlVerChk.GetConvertSQL(1, buffer, 1) = 1",
        "DorvikSqlIf.Initialize(W/OvSvIf0001.sld, /l/x.log, 4) = 1", "DorvikSqlIf.ExecuteSQL(UPDATE a SET b = 1) = 1",
        "DorvikSqlIf.Finalize() = 1", "ZkDBFlVerChk.WriteDBVersionINI(W, 1) = 0"}},
      {"more statements than the block may hold are refused before any is fetched", "normal",
       [](fake_outside::Scenario& f, const std::string&) { f.Set("ZkDBFlVerChk", "CheckDBVer.1", "100000"); }, 0,
       "E06000001", {"ZkDBFlVerChk.CheckDBVer(W, 1) = 100000"}},
      {"an OvDBInfo.ini of another format stops the check before the checker", "normal",
       [](fake_outside::Scenario&, const std::string& w) {
         WriteRaw(w + "/OvDBInfo.ini", "[General]\r\nSignature=HEADERDT\r\n");
       },
       0, "E04000009", {}},
  };
  // Each case gets a fresh Scenario, so recorded calls and scripted results never carry over
  // between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_outside::Scenario fakes(dir / "fakes", c.variant);
    // A case that wrote OvDBInfo.ini must not change the database names or the format check of the
    // cases after it.
    std::remove((work + "/OvDBInfo.ini").c_str());
    if (c.setup) c.setup(fakes, work);
    char code[10];
    // Filling with 'x' shows whether CheckVersion wrote anything. Cases with an empty expected
    // code require all 10 bytes to still be 'x'.
    std::memset(code, 'x', sizeof code);
    CZkVersionOperation operation(work.c_str(), kLog);
    EXPECT_EQ(operation.CheckVersion(code), c.result);
    // When a code is expected, only the text up to its terminator is compared. Otherwise the whole
    // untouched buffer is compared with ten 'x'.
    EXPECT_EQ(c.code[0] ? Code(code) : std::string(code, 10), c.code[0] ? c.code : std::string(10, 'x'));
    std::vector<std::string> expected;
    // The expected lines get the real work folder path, so they can be compared with the recorded
    // call texts.
    for (const std::string& line : c.calls) expected.push_back(WithWork(line, work));
    EXPECT_EQ(fakes.CallTexts(), expected);
  }
}

// A 3000-character statement comes back cut to 2047 characters, while the statement after it still
// arrives whole. The cut therefore stays inside the first statement's slot and does not run into
// the next one.
TEST_F(VersionCheckTest, StatementsThatFillTheirSlotAreCutWithinIt) {
  fake_outside::Scenario fakes(dir / "fakes");
  std::string longStatement(3000, 'S');
  fakes.SetConversion(1, {longStatement, "SELECT 2"});
  char code[10] = {};
  // On failure, the code left by the operation is printed alongside the assertion.
  EXPECT_EQ(CZkVersionOperation(work.c_str(), kLog).CheckVersion(code), 1) << Code(code);
  std::vector<fake_outside::Call> calls = fakes.Calls();
  std::vector<std::string> executed;
  for (const auto& c : calls) {
    // Only ExecuteSQL calls are kept, each by its first argument, the statement text. at() throws
    // if a call was recorded without arguments.
    if (c.function == "ExecuteSQL") executed.push_back(c.args.at(0));
  }
  ASSERT_EQ(executed.size(), 2u);
  EXPECT_EQ(executed[0], std::string(2047, 'S'));
  EXPECT_EQ(executed[1], "SELECT 2");
}

// A work folder that does not exist fails with E04000001 before any function of the checker or the
// back-ends is called.
TEST_F(VersionCheckTest, AWorkFolderThatDoesNotExist) {
  fake_outside::Scenario fakes(dir / "fakes");
  char code[10] = {};
  std::string missing = dir / "none";
  EXPECT_EQ(CZkVersionOperation(missing.c_str(), kLog).CheckVersion(code), 0);
  EXPECT_EQ(Code(code), "E04000001");
  EXPECT_TRUE(fakes.CallTexts().empty());
}

}  // namespace

#endif  // VEK_OUTSIDE_FAKES_DIR
