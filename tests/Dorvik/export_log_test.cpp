// The log of every export at level 4 on one estimate file and one work folder, checked two ways. Against the
// library's own texts: each export's title, "[Param]" line (its arguments by name, in order, each written as its
// kind says), start and end lines, and the failure lines of the cases that fail. Against export_logs.txt, every
// line with what varies from run to run replaced (time, process id, source line, pointer values and the test's
// folder as T, P, L, A and <dir>): a reviewed fixture, changed by hand together with the change it shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Dorvik.h"
#include "dorvik_test_support.h"
#include "fakes.h"
#include "fake_outside.h"
#include "vek_fixture.h"

using testing_support::ReadRaw;
using testing_support::Utf8;
using testing_support::WriteRaw;
using vek_fixture::Quoted;
using vek_fixture::Shell;

namespace {

// One line of the log with what varies from run to run replaced.
std::string Normalize(std::string line, const std::string& dir) {
  // Replaces the time and process id fields with T and P, keeping everything from the comma after
  // the second field. For example, "[12:00:01],[4321],[4],…" becomes "[T],[P],[4],…". This happens
  // only when the line starts with "[" and both field ends are found.
  std::size_t timeEnd = line.find("],[");
  std::size_t pidEnd = timeEnd == std::string::npos ? timeEnd : line.find("],", timeEnd + 3);
  if (line.rfind("[", 0) == 0 && pidEnd != std::string::npos) line = "[T],[P]" + line.substr(pidEnd + 1);
  // The first ")]," closes the place field, and the nearest "(" before it opens the source line.
  // For example, "[Dorvik.cpp:ReadDB(123)]," becomes "[Dorvik.cpp:ReadDB(L)],", which is the form
  // CheckTexts builds for each export.
  std::size_t close = line.find(")],");
  std::size_t open = close == std::string::npos ? close : line.rfind('(', close);
  if (open != std::string::npos) line.replace(open + 1, close - open - 1, "L");
  // Each pointer value runs up to the next comma or quote and is replaced by "A". If neither
  // follows, the npos end makes the count run to the end of the line. The next search starts after
  // the nine characters of "Address:A".
  for (std::size_t at = line.find("Address:"); at != std::string::npos; at = line.find("Address:", at + 9)) {
    std::size_t end = line.find_first_of(",\"", at + 8);
    line.replace(at + 8, end - at - 8, "A");
  }
  // The search resumes where "<dir>" now stands, so every occurrence of the folder's path in the
  // line is replaced.
  for (std::size_t at = line.find(dir); at != std::string::npos; at = line.find(dir, at)) line.replace(at, dir.size(), "<dir>");
  return line;
}

// An export's title and its arguments as the "[Param]" line names them: "*" before an in/out count.
struct ExportText {
  // The title as the log writes it, between "◆*** " and " ***" on the title line and before the
  // start and end words.
  const char* title;
  // The argument names, in the order the "[Param]" line must list them.
  std::vector<std::string> params;
};

// The map is built once, on the first call. CheckTexts looks names up with at(), so an export
// missing here throws instead of passing unchecked.
const std::map<std::string, ExportText>& ExportTexts() {
  static const std::map<std::string, ExportText> texts = {
      {"Initialize", {"初期処理", {"nMode", "pLogFilePath", "pLogFileName", "nLogWriteLevel", "pMsgFileName"}}},
      {"Finalize", {"終了処理", {}}},
      {"SetCompressRetry", {"CAB圧縮リトライ設定", {"nMaxRetry", "nInterval"}}},
      {"GetErrorMessage", {"エラーメッセージ取得", {"pErrorCode", "pErrorMessage", "nByteSize"}}},
      {"GetErrorDetail", {"エラー詳細取得", {"pErrorCode", "pErrorDetail", "nByteSize"}}},
      {"ReadFileSignature", {"識別子読み込み", {"pVekFileName", "pSignature", "pVersion", "pErrorCode"}}},
      {"ReadFileHeaderData", {"ファイルヘッダ読み込み", {"pVekFileName", "pDest", "pErrorCode"}}},
      {"ReadFileHeaderInfo", {"ファイルヘッダ情報読み込み", {"pVekFileName", "pDest", "pErrorCode"}}},
      {"WriteFileHeaderInfo", {"ファイルヘッダ情報書き込み", {"pVekFileName", "pSource", "pErrorCode"}}},
      {"ReadFileHistoryData", {"履歴ヘッダ読み込み", {"pVekFileName", "pDest", "pErrorCode"}}},
      {"ReadFileHistoryInfo", {"履歴情報読み込み", {"pVekFileName", "pDest", "*pCount", "pErrorCode"}}},
      {"DeleteAllHistory", {"履歴情報一括削除", {"pVekFileName", "pErrorCode"}}},
      {"DeleteAllHistoryOld", {"履歴情報一括削除（旧方式）", {"pVekFileName", "pErrorCode"}}},
      {"SettingAgreed", {"協定済み設定", {"pVekFileName", "pPassword", "pErrorCode"}}},
      {"ReleaseAgreed", {"協定済み解除", {"pVekFileName", "pPassword", "nReleaseMode", "pErrorCode"}}},
      {"OpenVekFile", {"見積保存ファイル展開", {"pVekFileName", "pWorkPathName", "pErrorCode"}}},
      {"OpenVekFileOld", {"見積保存ファイル展開（旧方式）", {"pVekFileName", "pWorkPathName", "pErrorCode"}}},
      {"ReadFileHeaderINI",
       {"ファイルヘッダ部INIファイル読み込み", {"pWorkPathName", "pHeaderData", "pHeaderInfo", "pErrorCode"}}},
      {"ReadFileHistoryINI",
       {"履歴部INIファイル読み込み", {"pWorkPathName", "pHistoryData", "pHistoryInfo", "*pCount", "pErrorCode"}}},
      {"ReadDBInfoINI", {"見積管理ファイルINI読み込み", {"pWorkPathName", "pDest", "pErrorCode"}}},
      {"WriteDBInfoINI", {"見積管理ファイルINI書き換え", {"pWorkPathName", "pSource", "pErrorCode"}}},
      {"ReadDB", {"ＤＢ関連データ読み込み", {"pDBFileName", "nTableId", "pDest", "*pCount", "pErrorCode"}}},
      {"WriteDB", {"ＤＢ関連データ書き込み", {"pDBFileName", "nTableId", "pSource", "nCount", "pErrorCode"}}},
      {"VaccumDB", {"ＤＢファイルバキューム", {"pDBFileName", "nDBId", "pErrorCode"}}},
      {"CreateMailLinkHeaderFile",
       {"ヴェクメール連携用（ヘッダ）INIファイル作成", {"pWorkPathName", "pSource", "pErrorCode"}}},
      {"CreateMailLinkImageFile",
       {"ヴェクメール連携用（画像）INIファイル作成", {"pWorkPathName", "pSource", "nCount", "pErrorCode"}}},
      {"CreateVistrelLinkFile",
       {"ヴィストレル連携用XMLファイル作成", {"pWorkPathName", "pVekFileName", "pSource", "pErrorCode"}}},
      {"GetImagePathName", {"画像格納フォルダパス取得", {"pWorkPathName", "pPathName", "*pByteSize", "pErrorCode"}}},
      {"GetMailLinkHeaderFileName",
       {"ヴェクメール連携用（ヘッダ）INIファイルパス取得", {"pWorkPathName", "pFileName", "*pByteSize", "pErrorCode"}}},
      {"GetMailLinkImageFileName",
       {"ヴェクメール連携用（画像）INIファイルパス取得", {"pWorkPathName", "pFileName", "*pByteSize", "pErrorCode"}}},
      {"GetVistrelLinkFileName",
       {"ヴィストレル連携用XMLファイルパス取得",
        {"pWorkPathName", "pVekFileName", "pFileName", "*pByteSize", "pErrorCode"}}},
      {"FeedbackMailLinkImageFile",
       {"ヴェクメール連携用（画像）INIファイルのフィードバック", {"pWorkPathName", "pDBFileName", "pErrorCode"}}},
      {"DeleteAllImageData", {"画像データ一括削除", {"pWorkPathName", "pErrorCode"}}},
      {"SaveVekFile",
       {"見積保存ファイル保存",
        {"pWorkPathName", "pVekFileName", "nSaveMode", "pNewFileHeader", "pNewFileHistory", "pErrorCode"}}},
      {"SaveVekFileOld",
       {"見積保存ファイル保存（旧方式）",
        {"pWorkPathName", "pVekFileName", "nSaveMode", "pNewFileHeader", "pNewFileHistory", "pErrorCode"}}},
      {"SaveVekFileEx", {"見積保存ファイル保存（履歴更新無し）", {"pWorkPathName", "pVekFileName", "pErrorCode"}}},
      {"SaveVekFileExOld",
       {"見積保存ファイル保存（履歴更新無し）（旧方式）", {"pWorkPathName", "pVekFileName", "pErrorCode"}}},
  };
  // Every name used in the expectations table of the test below has an entry here.
  return texts;
}

// Arguments written as text; any other "p" argument is a pointer ("Address:"), the rest numbers.
bool IsTextParam(const std::string& exportName, const std::string& name) {
  // Only these two exports take pErrorCode as the code to look up, so only there is it written as
  // text. Everywhere else it is an output buffer and is logged as an address.
  if (name == "pErrorCode") return exportName == "GetErrorMessage" || exportName == "GetErrorDetail";
  // The path, name and password arguments are logged as their text. Their values differ from case
  // to case, so CheckTexts does not check them.
  for (const char* text : {"pLogFilePath", "pLogFileName", "pMsgFileName", "pVekFileName", "pPassword",
                           "pWorkPathName", "pDBFileName"}) {
    if (name == text) return true;
  }
  return false;
}

// The three database exports name their id in their start and end lines, and end only on success.
std::string IdSuffix(const std::string& exportName, const std::string& paramLine) {
  // VaccumDB names its id as nDBId, and ReadDB and WriteDB name theirs as nTableId. Every other
  // export gets an empty suffix.
  const char* id = exportName == "VaccumDB" ? "nDBId->" : exportName == "ReadDB" || exportName == "WriteDB" ? "nTableId->" : nullptr;
  if (!id) return {};
  const std::size_t at = paramLine.find(id);
  // A database export whose "[Param]" line lacks its id gets a suffix that no start line contains,
  // so the start-line check fails.
  if (at == std::string::npos) return "(?)";
  // The value ends at the next separator comma or at the closing quote. For example, "…,
  // nTableId->999, pDest->…" gives "(TABLE-ID : 999)".
  const std::size_t start = at + std::strlen(id), end = paramLine.find_first_of(",\"", start);
  return std::string(exportName == "VaccumDB" ? "(DB-ID : " : "(TABLE-ID : ") + paramLine.substr(start, end - start) + ")";
}

// One call of an export in a case; ends false for a database export that fails (no end line).
struct Call {
  // A key of ExportTexts; the frame is found by the place "Dorvik.cpp:<name>(L)".
  const char* exportName;
  // When false, the frame's last line must not be the end line. This is the ReadDB case with an
  // unknown table.
  bool ends = true;
};

// The level and text of a normalised line ("[T],[P],[level],【Dorvik】,[place],text"), and its place.
struct LogLine {
  // These fields stay empty for a line that lacks the expected fields, so such a line belongs to
  // no frame.
  std::string level, place, text;
};

// The first "],[" follows T and the second follows P. The level runs up to the next "]". The place
// is the next ",[" field, because the tag field between them is not opened by "[". For example,
// "[T],[P],[4],【Dorvik】,[Dorvik.cpp:ReadDB(L)],text" gives level "4", place "Dorvik.cpp:ReadDB(L)"
// and text "text".
LogLine Split(const std::string& line) {
  LogLine out;
  std::size_t a = line.find("],[", line.find("],[") + 3);  // after "[T],[P"
  if (a == std::string::npos) return out;
  std::size_t levelEnd = line.find(']', a + 3);
  out.level = line.substr(a + 3, levelEnd - a - 3);
  std::size_t placeStart = line.find(",[", levelEnd + 1);
  std::size_t placeEnd = placeStart == std::string::npos ? placeStart : line.find("],", placeStart + 2);
  if (placeEnd == std::string::npos) return out;
  out.place = line.substr(placeStart + 2, placeEnd - placeStart - 2);
  out.text = line.substr(placeEnd + 2);
  return out;
}

// What the library's texts say of one case's log (CP932 lines, normalised): the frame of each call in order,
// and each failure line somewhere in it, in order.
void CheckTexts(const std::vector<std::string>& lines, const std::vector<Call>& calls,
                const std::vector<std::string>& failures) {
  // This position is shared by all calls of the case, so each frame is looked for after the one
  // before it and the calls must appear in the listed order.
  std::size_t at = 0;
  for (const Call& call : calls) {
    SCOPED_TRACE(call.exportName);
    const ExportText& e = ExportTexts().at(call.exportName);
    // Matches the place that Normalize leaves, with the source line as L.
    const std::string place = std::string("Dorvik.cpp:") + call.exportName + "(L)";
    std::vector<LogLine> frame;
    // Lines from other places are passed over but kept out of the frame. The scan stops on the
    // next export's title, so the next call begins its frame there.
    for (; at < lines.size(); ++at) {
      LogLine l = Split(lines[at]);
      // The frame ends at the next export's title.
      if (!frame.empty() && l.level == "1" && l.place.rfind("Dorvik.cpp:", 0) == 0) break;
      if (l.place == place) frame.push_back(l);
    }
    // Every frame needs at least a title and a start line.
    ASSERT_GE(frame.size(), 2u);
    // Both sides are converted with Utf8, so a mismatch is printed readably.
    EXPECT_EQ(Utf8(frame[0].level + " " + frame[0].text), Utf8(std::string("1 ◆*** ") + e.title + " ***"));
    std::size_t next = 1;
    std::string paramLine;
    // Exports without arguments, such as Finalize, have no "[Param]" line, so their start line
    // comes straight after the title.
    if (!e.params.empty()) {
      paramLine = frame[1].text;
      EXPECT_EQ(frame[1].level, "4");
      // The line starts with a full-width space.
      const std::string head = "　[Param],\"";
      ASSERT_EQ(paramLine.compare(0, head.size(), head), 0) << Utf8(paramLine);
      ASSERT_EQ(paramLine.back(), '"');
      std::vector<std::string> items;
      // The head and the closing quote are dropped, and the rest is split at ", ". For example,
      // "nMaxRetry->2, nInterval->-5" gives two items. When no comma is left, npos makes the last
      // substr run to the end.
      std::string list = paramLine.substr(head.size(), paramLine.size() - head.size() - 1);
      for (std::size_t from = 0;;) {
        std::size_t comma = list.find(", ", from);
        items.push_back(list.substr(from, comma - from));
        if (comma == std::string::npos) break;
        from = comma + 2;
      }
      ASSERT_EQ(items.size(), e.params.size()) << Utf8(paramLine);
      for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& name = e.params[i];
        // Each item must begin with its own name and "->", which checks both the names and their
        // order.
        ASSERT_EQ(items[i].compare(0, name.size() + 2, name + "->"), 0) << Utf8(items[i]) << " is not " << name;
        const std::string value = items[i].substr(name.size() + 2);
        // Text values are the test's own paths and passwords, so they are left to the fixture
        // comparison.
        if (IsTextParam(call.exportName, name)) continue;
        // Names with "*", such as "*pCount", fail this test and are checked as numbers instead:
        // the count the pointer holds.
        if (name[0] == 'p') {
          // Normalize turned any pointer value into A, so only the "Address:" form is checked
          // here.
          EXPECT_EQ(value, "Address:A") << name;
        } else {
          // A number may carry a minus sign, as nInterval's -5 in the SetCompressRetry case does.
          EXPECT_EQ(value.find_first_not_of("-0123456789"), std::string::npos) << name << " " << value;
        }
      }
      next = 2;
    }
    // For exports without arguments paramLine stays empty. IdSuffix returns an empty suffix for
    // all of these, since none is a database export.
    const std::string suffix = IdSuffix(call.exportName, paramLine);
    ASSERT_GT(frame.size(), next);
    EXPECT_EQ(Utf8(frame[next].level + " " + frame[next].text), Utf8(std::string("2 ・") + e.title + "開始" + suffix));
    const std::string end = std::string("・") + e.title + "終了" + suffix;
    // The comparison is between two booleans, so a failing database call passes only if its last
    // frame line is not the end line.
    EXPECT_EQ(frame.back().text == end, call.ends) << Utf8(frame.back().text);
    if (call.ends) {
      EXPECT_EQ(frame.back().level, "2");
    }
  }
  // Failure lines are searched across the whole case log, not only inside frames. Because from
  // only moves forward, they must appear in the listed order, and a failure listed twice needs two
  // separate lines.
  std::size_t from = 0;
  for (const std::string& failure : failures) {
    bool found = false;
    for (; from < lines.size() && !found; ++from) {
      LogLine l = Split(lines[from]);
      // A failure line has level 0 and its text starts with "！".
      found = l.level == "0" && l.text == "！" + failure;
    }
    EXPECT_TRUE(found) << "no failure line " << Utf8(failure);
  }
}

// A folder whose path is as long in every run, so that the sizes of paths in the log are the same too.
class FixedLengthFolder {
 public:
  // mkdtemp overwrites the six X's in place, so the path always has the same length. If it fails,
  // path_ stays empty and SetUp stops the test.
  FixedLengthFolder() {
    char name[] = "/tmp/vek-export-logs-XXXXXX";
    if (mkdtemp(name)) path_ = name;
  }
  ~FixedLengthFolder() {
    // Removes the whole tree, including the log and every case's files.
    if (!path_.empty()) Shell("rm -rf " + Quoted(path_));
  }
  const std::string& path() const { return path_; }
  // Joins a name onto the folder with "/". It does not check that the folder exists.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class ExportLogTest : public ::testing::Test {
 protected:
  // Builds, once per test, the kept copies that Restore copies back before each case: an estimate
  // file made from a cabinet of a generated work tree, a copy of that work tree, and a message
  // file.
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    // The library's settings are reset before the fixture's files are built.
    dorvik_test::ResetSettings();
    const std::string source = dir / "source";
    vek_fixture::MakeWorkTree(source, 3000);
    const std::string cab = dir / "peer.cab";
    // The cabinet is made by an outside tool, and SetUp stops if that fails.
    ASSERT_TRUE(vek_fixture::GcabCabinet(source, cab));
    vek = dir / "e.vek";
    work = dir / "work";
    into = dir / "into";
    // The image database inside the work folder, used by the database and feedback cases.
    db = dir / "work/OvSvIg0001.sld";
    ASSERT_TRUE(vek_fixture::Write(dir / "e.vek.kept", vek_fixture::WithEntries(2), ReadRaw(cab)));
    Shell("mkdir " + Quoted(dir / "work.kept") + " && cp -a " + Quoted(source) + "/. " + Quoted(dir / "work.kept"));
    // Holds one message id, E03000001. The GetErrorMessage case finds it, and the unknown-code
    // case looks up an id that is not there.
    WriteRaw(dir / "msg.ini", "[General]\r\nSignature=ACSFLDLLMSGSTR\r\n[MessageID]\r\nE03000001=missing\r\n");
  }

  // The estimate file, the work folder (with its header INI files) and an empty folder to open into.
  void Restore() {
    // Each case starts from the kept copies, so cases that delete history, save or remove images
    // do not change what later cases see. The into folder is recreated empty.
    Shell("rm -rf " + Quoted(vek) + " " + Quoted(work) + " " + Quoted(into) + " && cp -a " +
          Quoted(dir / "e.vek.kept") + " " + Quoted(vek) + " && cp -a " + Quoted(dir / "work.kept") + " " +
          Quoted(work) + " && mkdir " + Quoted(into));
    // Opening the estimate file into the work folder must succeed, or the case stops before it
    // runs.
    char code[10] = {};
    ASSERT_EQ(OpenVekFile(vek.c_str(), work.c_str(), code), 1) << vek_fixture::Code(code);
  }

  // Declared before the path strings; SetUp fills them from it.
  FixedLengthFolder dir;
  // Set in SetUp and unchanged afterwards, so the lambdas below can hold their c_str() pointers.
  std::string vek, work, into, db;
};

TEST_F(ExportLogTest, EveryExportLogsItsTextsAndTheReviewedLines) {
  // The outside modules are loaded from the fakes folder of the "normal" variant first, and then
  // from SAVE_PAKKEL_DIR.
  fake_outside::Scenario fakes(dir / "fakes");
  setenv("VEK_MODULE_PATH", (fake_outside::FakesFolder("normal") + ":" + SAVE_PAKKEL_DIR).c_str(), 1);
  testing_support::FakeClockScope clock;
  const char* v = vek.c_str();
  const char* w = work.c_str();
  // Paths that do not exist, inside the fixed-length folder, so they also normalise to "<dir>".
  const std::string missingVek = dir / "none.vek", missingWork = dir / "none";
  const char* mv = missingVek.c_str();
  const char* mw = missingWork.c_str();
  // These buffers are shared by every case through the lambdas' captures. code is cleared before
  // each case, but the others keep what earlier cases wrote.
  char code[10] = {};
  char text[512] = {};
  int size = 0;
  HeaderData headerData{};
  HeaderInfo headerInfo{};
  HistoryData historyData{};
  HistoryInfo entries[8] = {};
  LatestDatabaseFile dbInfo{};
  MailLinkHeader mailHeader{};
  MailLinkImageEntry images[1] = {};
  VistrelLinkRecord link{};
  char records[4096] = {};
  // Text exports: the size query, then the text with the size it gave.
  auto sized = [&](const std::function<int(char*, int*)>& call) {
    size = 0;
    call(nullptr, &size);
    call(text, &size);
  };
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  // Matched to the expectations and to the fixture's sections by index and name, so all three must
  // stay in the same order.
  const Case cases[] = {
      {"Initialize", [&] { Initialize(1, dir.path().c_str(), "x.log", 4, (dir / "msg.ini").c_str()); }},
      {"Finalize", [&] { Finalize(); }},
      {"SetCompressRetry", [&] { SetCompressRetry(2, -5); }},
      {"GetErrorMessage", [&] { GetErrorMessage("E03000001", text, sizeof text); }},
      {"GetErrorMessage unknown code", [&] { GetErrorMessage("E09999999", text, sizeof text); }},
      {"GetErrorDetail", [&] { GetErrorDetail("E03000016", text, sizeof text); }},
      {"ReadFileSignature", [&] { ReadFileSignature(v, text, text + 4, code); }},
      {"ReadFileSignature missing", [&] { ReadFileSignature(mv, text, text + 4, code); }},
      {"ReadFileHeaderData", [&] { ReadFileHeaderData(v, &headerData, code); }},
      {"ReadFileHeaderData missing", [&] { ReadFileHeaderData(mv, &headerData, code); }},
      {"ReadFileHeaderInfo", [&] { ReadFileHeaderInfo(v, &headerInfo, code); }},
      {"ReadFileHeaderInfo missing", [&] { ReadFileHeaderInfo(mv, &headerInfo, code); }},
      {"WriteFileHeaderInfo", [&] { WriteFileHeaderInfo(v, &headerInfo, code); }},
      {"WriteFileHeaderInfo missing", [&] { WriteFileHeaderInfo(mv, &headerInfo, code); }},
      {"ReadFileHistoryData", [&] { ReadFileHistoryData(v, &historyData, code); }},
      {"ReadFileHistoryData missing", [&] { ReadFileHistoryData(mv, &historyData, code); }},
      {"ReadFileHistoryInfo",
       [&] {
         // The count query with no buffer comes first, then the read into entries with the count
         // it gave.
         size = 0;
         ReadFileHistoryInfo(v, nullptr, &size, code);
         ReadFileHistoryInfo(v, entries, &size, code);
       }},
      {"ReadFileHistoryInfo wrong count", [&] { size = 7, ReadFileHistoryInfo(v, entries, &size, code); }},
      {"DeleteAllHistory", [&] { DeleteAllHistory(v, code); }},
      {"DeleteAllHistory missing", [&] { DeleteAllHistory(mv, code); }},
      {"DeleteAllHistoryOld", [&] { DeleteAllHistoryOld(v, code); }},
      {"DeleteAllHistoryOld missing", [&] { DeleteAllHistoryOld(mv, code); }},
      {"SettingAgreed", [&] { SettingAgreed(v, "Secret", code); }},
      {"SettingAgreed too long", [&] { SettingAgreed(v, "12345678901234567", code); }},
      {"ReleaseAgreed", [&] { ReleaseAgreed(v, "", 0, code); }},
      {"ReleaseAgreed wrong password", [&] { ReleaseAgreed(v, "wrong", 0, code); }},
      {"ReleaseAgreed forced", [&] { ReleaseAgreed(v, "wrong", 1, code); }},
      {"OpenVekFile", [&] { OpenVekFile(v, into.c_str(), code); }},
      {"OpenVekFile missing", [&] { OpenVekFile(mv, into.c_str(), code); }},
      {"OpenVekFileOld", [&] { OpenVekFileOld(v, into.c_str(), code); }},
      {"OpenVekFileOld missing folder", [&] { OpenVekFileOld(v, mw, code); }},
      {"ReadFileHeaderINI", [&] { ReadFileHeaderINI(w, &headerData, &headerInfo, code); }},
      {"ReadFileHeaderINI missing", [&] { ReadFileHeaderINI(into.c_str(), &headerData, &headerInfo, code); }},
      {"ReadFileHistoryINI",
       [&] {
         // The same count-then-read pair as ReadFileHistoryInfo, here read from the work folder's
         // INI files.
         size = 0;
         ReadFileHistoryINI(w, &historyData, nullptr, &size, code);
         ReadFileHistoryINI(w, &historyData, entries, &size, code);
       }},
      {"ReadFileHistoryINI missing folder", [&] { size = 0, ReadFileHistoryINI(mw, &historyData, nullptr, &size, code); }},
      {"ReadDBInfoINI", [&] { ReadDBInfoINI(w, &dbInfo, code); }},
      {"ReadDBInfoINI missing folder", [&] { ReadDBInfoINI(mw, &dbInfo, code); }},
      {"WriteDBInfoINI",
       [&] {
         // Writes back what was just read. This logs two frames: ReadDBInfoINI's, then
         // WriteDBInfoINI's.
         ReadDBInfoINI(w, &dbInfo, code);
         WriteDBInfoINI(w, &dbInfo, code);
       }},
      {"ReadDB",
       [&] {
         size = 0;
         // Only the count query is made, so the log shows one frame whose start and end lines
         // carry the table id.
         ReadDB(db.c_str(), 1, nullptr, &size, code);
       }},
      {"WriteDB", [&] { WriteDB(db.c_str(), 1, records, 0, code); }},
      {"VaccumDB", [&] { VaccumDB(db.c_str(), 3, code); }},
      {"ReadDB unknown table", [&] { size = 0, ReadDB(db.c_str(), 999, nullptr, &size, code); }},
      {"CreateMailLinkHeaderFile", [&] { CreateMailLinkHeaderFile(w, &mailHeader, code); }},
      {"CreateMailLinkHeaderFile missing folder", [&] { CreateMailLinkHeaderFile(mw, &mailHeader, code); }},
      {"CreateMailLinkImageFile",
       [&] {
         // The image must have a name for the file to be created.
         std::strcpy(images[0].FileName, "P0001.jpg");
         CreateMailLinkImageFile(w, images, 1, code);
       }},
      {"CreateVistrelLinkFile", [&] { CreateVistrelLinkFile(w, v, &link, code); }},
      {"GetImagePathName", [&] { sized([&](char* b, int* s) { return GetImagePathName(w, b, s, code); }); }},
      {"GetImagePathName missing folder",
       [&] { sized([&](char* b, int* s) { return GetImagePathName(mw, b, s, code); }); }},
      {"GetMailLinkHeaderFileName",
       [&] { sized([&](char* b, int* s) { return GetMailLinkHeaderFileName(w, b, s, code); }); }},
      {"GetMailLinkImageFileName",
       [&] { sized([&](char* b, int* s) { return GetMailLinkImageFileName(w, b, s, code); }); }},
      {"GetVistrelLinkFileName",
       [&] { sized([&](char* b, int* s) { return GetVistrelLinkFileName(w, v, b, s, code); }); }},
      {"FeedbackMailLinkImageFile", [&] { FeedbackMailLinkImageFile(w, db.c_str(), code); }},
      {"FeedbackMailLinkImageFile missing folder", [&] { FeedbackMailLinkImageFile(mw, db.c_str(), code); }},
      {"DeleteAllImageData", [&] { DeleteAllImageData(w, code); }},
      {"DeleteAllImageData missing folder", [&] { DeleteAllImageData(mw, code); }},
      {"SaveVekFile",
       [&] {
         // The entry record is built fresh for each save. The plain case passes no new header.
         HistoryInfo entry = vek_fixture::EntryRecord(3);
         SaveVekFile(w, v, 0, nullptr, &entry, code);
       }},
      {"SaveVekFile new estimate", [&] { SaveVekFile(w, mv, 1, &headerInfo, &entries[0], code); }},
      {"SaveVekFile missing folder", [&] { SaveVekFile(mw, v, 0, nullptr, nullptr, code); }},
      {"SaveVekFileOld",
       [&] {
         HistoryInfo entry = vek_fixture::EntryRecord(3);
         SaveVekFileOld(w, v, 0, nullptr, &entry, code);
       }},
      {"SaveVekFileOld missing folder", [&] { SaveVekFileOld(mw, v, 0, nullptr, nullptr, code); }},
      {"SaveVekFileEx", [&] { SaveVekFileEx(w, v, code); }},
      {"SaveVekFileExOld", [&] { SaveVekFileExOld(w, v, code); }},
  };
  // What the library's texts say of each case: the exports it calls and its failure lines.
  struct Expected {
    const char* name;
    std::vector<Call> calls;
    std::vector<std::string> failures;
  };
  // Each entry lists the exports a case logs, in order, and the failure lines it must contain;
  // "false" marks a call that has no end line.
  const Expected expectations[] = {
      {"Initialize", {{"Initialize"}}, {}},
      {"Finalize", {{"Finalize"}}, {}},
      {"SetCompressRetry", {{"SetCompressRetry"}}, {}},
      {"GetErrorMessage", {{"GetErrorMessage"}}, {}},
      {"GetErrorMessage unknown code", {{"GetErrorMessage"}}, {"指定されたコードに該当するメッセージが存在しません"}},
      {"GetErrorDetail", {{"GetErrorDetail"}}, {}},
      {"ReadFileSignature", {{"ReadFileSignature"}}, {}},
      {"ReadFileSignature missing", {{"ReadFileSignature"}}, {"見積保存ファイルが見つかりません"}},
      {"ReadFileHeaderData", {{"ReadFileHeaderData"}}, {}},
      {"ReadFileHeaderData missing", {{"ReadFileHeaderData"}}, {"見積保存ファイルが見つかりません"}},
      {"ReadFileHeaderInfo", {{"ReadFileHeaderInfo"}}, {}},
      {"ReadFileHeaderInfo missing", {{"ReadFileHeaderInfo"}}, {"見積保存ファイルが見つかりません"}},
      {"WriteFileHeaderInfo", {{"WriteFileHeaderInfo"}}, {}},
      {"WriteFileHeaderInfo missing", {{"WriteFileHeaderInfo"}}, {"見積保存ファイルが見つかりません"}},
      {"ReadFileHistoryData", {{"ReadFileHistoryData"}}, {}},
      {"ReadFileHistoryData missing", {{"ReadFileHistoryData"}}, {"指定された見積保存ファイルパスが不正です"}},
      {"ReadFileHistoryInfo", {{"ReadFileHistoryInfo"}, {"ReadFileHistoryInfo"}}, {}},
      {"ReadFileHistoryInfo wrong count", {{"ReadFileHistoryInfo"}}, {"指定されたバッファサイズと取得バッファサイズが一致しません"}},
      {"DeleteAllHistory", {{"DeleteAllHistory"}}, {}},
      {"DeleteAllHistory missing", {{"DeleteAllHistory"}}, {"指定された見積保存ファイルパスが不正です"}},
      {"DeleteAllHistoryOld", {{"DeleteAllHistoryOld"}}, {}},
      {"DeleteAllHistoryOld missing", {{"DeleteAllHistoryOld"}}, {"指定された見積保存ファイルパスが不正です"}},
      {"SettingAgreed", {{"SettingAgreed"}}, {}},
      {"SettingAgreed too long", {{"SettingAgreed"}}, {"協定済みパスワードの長さが制限を超えています"}},
      {"ReleaseAgreed", {{"ReleaseAgreed"}}, {}},
      {"ReleaseAgreed wrong password", {{"ReleaseAgreed"}}, {"指定された協定済み解除パスワードが不正です"}},
      {"ReleaseAgreed forced", {{"ReleaseAgreed"}}, {}},
      {"OpenVekFile", {{"OpenVekFile"}}, {}},
      {"OpenVekFile missing", {{"OpenVekFile"}}, {"指定された見積保存ファイルパスが不正です"}},
      {"OpenVekFileOld", {{"OpenVekFileOld"}}, {}},
      {"OpenVekFileOld missing folder", {{"OpenVekFileOld"}}, {"ＣＡＢファイル書き出し中にエラーが発生しました（展開用一時フォルダ作成失敗）", "見積管理ファイルINI読み込み中にエラーが発生しました"}},
      {"ReadFileHeaderINI", {{"ReadFileHeaderINI"}}, {}},
      {"ReadFileHeaderINI missing", {{"ReadFileHeaderINI"}}, {}},
      {"ReadFileHistoryINI", {{"ReadFileHistoryINI"}, {"ReadFileHistoryINI"}}, {}},
      {"ReadFileHistoryINI missing folder", {{"ReadFileHistoryINI"}}, {"指定された展開フォルダパスが不正です"}},
      {"ReadDBInfoINI", {{"ReadDBInfoINI"}}, {}},
      {"ReadDBInfoINI missing folder", {{"ReadDBInfoINI"}}, {"指定された展開フォルダパスが不正です"}},
      {"WriteDBInfoINI", {{"ReadDBInfoINI"}, {"WriteDBInfoINI"}}, {}},
      {"ReadDB", {{"ReadDB"}}, {}},
      {"WriteDB", {{"WriteDB"}}, {}},
      {"VaccumDB", {{"VaccumDB"}}, {}},
      {"ReadDB unknown table", {{"ReadDB", false}}, {"[E02000001]ＤＬＬ()のロードに失敗しました"}},
      {"CreateMailLinkHeaderFile", {{"CreateMailLinkHeaderFile"}}, {}},
      {"CreateMailLinkHeaderFile missing folder", {{"CreateMailLinkHeaderFile"}}, {"指定された展開フォルダパスが不正です"}},
      {"CreateMailLinkImageFile", {{"CreateMailLinkImageFile"}}, {}},
      {"CreateVistrelLinkFile", {{"CreateVistrelLinkFile"}}, {}},
      {"GetImagePathName", {{"GetImagePathName"}, {"GetImagePathName"}}, {}},
      {"GetImagePathName missing folder", {{"GetImagePathName"}, {"GetImagePathName"}}, {"指定された展開フォルダパスが不正です", "指定された展開フォルダパスが不正です"}},
      {"GetMailLinkHeaderFileName", {{"GetMailLinkHeaderFileName"}, {"GetMailLinkHeaderFileName"}}, {}},
      {"GetMailLinkImageFileName", {{"GetMailLinkImageFileName"}, {"GetMailLinkImageFileName"}}, {}},
      {"GetVistrelLinkFileName", {{"GetVistrelLinkFileName"}, {"GetVistrelLinkFileName"}}, {}},
      {"FeedbackMailLinkImageFile", {{"FeedbackMailLinkImageFile"}}, {}},
      {"FeedbackMailLinkImageFile missing folder", {{"FeedbackMailLinkImageFile"}}, {"指定された展開フォルダパスが不正です"}},
      {"DeleteAllImageData", {{"DeleteAllImageData"}}, {}},
      {"DeleteAllImageData missing folder", {{"DeleteAllImageData"}}, {"指定された展開フォルダパスが不正です", "見積管理ファイルINI読み込み中にエラーが発生しました"}},
      {"SaveVekFile", {{"SaveVekFile"}}, {}},
      {"SaveVekFile new estimate", {{"SaveVekFile"}}, {}},
      {"SaveVekFile missing folder", {{"SaveVekFile"}}, {"指定された展開フォルダパスが不正です"}},
      {"SaveVekFileOld", {{"SaveVekFileOld"}}, {}},
      {"SaveVekFileOld missing folder", {{"SaveVekFileOld"}}, {"指定された展開フォルダパスが不正です"}},
      {"SaveVekFileEx", {{"SaveVekFileEx"}}, {}},
      {"SaveVekFileExOld", {{"SaveVekFileExOld"}}, {}},
  };
  // A case added to one table but not the other stops the test here, before any case runs.
  ASSERT_EQ(sizeof expectations / sizeof expectations[0], sizeof cases / sizeof cases[0]);
  std::string recorded;
  // Each case runs on fresh settings and restored files. Every case except Initialize first
  // initialises logging at level 4 into x.log and then removes that file, so x.log holds the
  // case's own lines and not Initialize's.
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_STREQ(expectations[i].name, c.name);
    dorvik_test::ResetSettings();
    Restore();
    if (std::strcmp(c.name, "Initialize") != 0) {
      Initialize(1, dir.path().c_str(), "x.log", 4, (dir / "msg.ini").c_str());
      std::remove((dir / "x.log").c_str());
    }
    // Clears the error code left by Restore's open or by the previous case.
    std::memset(code, 0, sizeof code);
    c.run();
    recorded += std::string("## ") + c.name + "\n";
    // Split at each "\n". A final newline adds no empty line, because the loop stops once start
    // reaches the size.
    std::string log = ReadRaw(dir / "x.log");
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < log.size();) {
      std::size_t end = log.find('\n', start);
      if (end == std::string::npos) end = log.size();
      lines.push_back(Normalize(log.substr(start, end - start), dir.path()));
      // The fixture holds the UTF-8 form of each normalised line under "## <case name>".
      recorded += Utf8(lines.back()) + "\n";
      start = end + 1;
    }
    CheckTexts(lines, expectations[i].calls, expectations[i].failures);
  }
  // The fixture is read from the source tree, not the build tree.
  const std::string file = testing_support::SourceDir() + "/tests/Dorvik/export_logs.txt";
  const std::string expected = ReadRaw(file);
  ASSERT_FALSE(expected.empty()) << file << " is missing";
  // Compared case by case, so that a failure names the export and the first line that differs.
  auto sections = [](const std::string& all) {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t at = 0; at < all.size();) {
      std::size_t next = all.find("\n## ", at);
      next = next == std::string::npos ? all.size() : next + 1;
      std::string section = all.substr(at, next - at);
      std::size_t nl = section.find('\n');
      out.emplace_back(section.substr(0, nl), section.substr(nl + 1));
      at = next;
    }
    return out;
  };
  auto want = sections(expected), got = sections(recorded);
  // The counts must agree, then each header, so a case's body is only compared with the section of
  // the same name.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].first, want[i].first);
    EXPECT_EQ(got[i].second, want[i].second) << got[i].first;
  }
}

}  // namespace
