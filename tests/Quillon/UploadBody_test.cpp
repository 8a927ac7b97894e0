/*
 * Exercises the two-step upload. Step 1 writes the registration record under ImageUploadTemp as
 * sesId + "_R72" and posts it after six session text parts. Step 2 posts the estimate files and
 * the new photos, then the same text parts and the record again. Bodies are compared byte for byte
 * with fixtures expanded for the temp root, and parsed with Werkzeug to see the parts as a server
 * would. StoreTotal must set the counters before step 1, and step 1 must run before step 2.
 */
#include "UploadBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "MultipartPart.h"
#include "UploadRecord.h"
#include "UploadSize.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "test_support.h"
#include "upload_fixture.h"

namespace {

using namespace quillon;
using quillon_test::ExpandFixture;
using quillon_test::Field;
using quillon_test::FilePart;
using quillon_test::ParsedPart;
using testing_support::ReadRaw;
using testing_support::WriteRaw;

// The seed makes each file's bytes different, so a part holding the wrong file's content fails.
std::string Pattern(std::size_t size, int seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return s;
}

// The builds with the body as text, for comparing with the fixtures (a body given in goes in as the start).
template <class Build>
BuildResult AsText(Build build, std::string& post) {
  RequestBody body(post.begin(), post.end());
  BuildResult r = build(body);
  post.assign(body.begin(), body.end());
  return r;
}
BuildResult Step1Text(const UploadInputs& i, const UploadSet& s, std::string_view b, UploadCounters& k, UploadPump pump,
                      std::string& post, UploadError& e) {
  return AsText([&](RequestBody& body) { return BuildStep1Body(i, s, b, k, std::move(pump), body, e); }, post);
}
BuildResult Step2Text(const UploadInputs& i, const UploadSet& s, std::string_view b, UploadCounters& k, UploadPump pump,
                      std::string& post, UploadError& e) {
  return AsText([&](RequestBody& body) { return BuildStep2Body(i, s, b, k, std::move(pump), body, e); }, post);
}

class UploadBodyTest : public ::testing::Test {
 protected:
  testing_support::TempFolder root;
  UploadInputs inputs;
  UploadSet set;
  UploadCounters counters;
  std::vector<int> positions;
  int pumps = 0;

  // The staging and attachment folders must exist before any record or file is written.
  // systemFolder ends in '/' so paths can be appended to it.
  void SetUp() override {
    ASSERT_TRUE(platform::MakeFolder(root / "ImageUploadTemp"));
    ASSERT_TRUE(platform::MakeFolder(root / "Attach"));
    inputs.systemFolder = root.path() + "/";
  }
  // Fault injection is cleared so a FailNthCall set in one test never reaches the next.
  void TearDown() override { platform::ClearFaults(); }

  // This pump never reports the control gone. It keeps every position for the order checks and
  // counts calls.
  UploadPump Pump() {
    return {[this](int p) { positions.push_back(p); }, [this] { return ++pumps, true; }};
  }

  // The basic registration: rows 1 and 3 new, row 2 registered, slot 1 attached in the form, slot 2 registered.
  void Basic() {
    WriteRaw(root / "ImageUploadTemp/P1.jpg", Pattern(5000, 1));  // three chunks
    WriteRaw(root / "ImageUploadTemp/P3.jpg", Pattern(10, 3));
    WriteRaw(root / "Attach/A1.xls", Pattern(2048, 5));  // exactly one chunk
    inputs.grpCd = "G01";
    // MAP_ID holds bytes outside ASCII, so the EUC-JP value expected in SessionParts shows its
    // conversion.
    inputs.mapId = "M" "\xB1" "\x87\x40" "\xFA\x40";
    inputs.btnId = "RET01";
    inputs.sesId = "S123";
    inputs.cgiId = "C456";
    inputs.estimateSlots[0] = {"A1.xls", "A1.xls", kAddedFileTime, ""};
    inputs.estimateSlots[1] = {"EST_0002.vek", "見積.vek", "20240301120000", "20240302130102"};
    // Only A1.xls is sent as an estimate file. The registered slot 2 is sent nowhere as a file.
    set.estimateFiles = {root / "Attach/A1.xls"};
    set.addedFileTimes = {"20240501093000", ""};
    // R2.jpg is never written. The registered second photo must not be read or sent, since step 2
    // fails when a photo it reads is missing.
    set.photos = {
        {root / "ImageUploadTemp/P1.jpg", false, "P1.jpg", 640, 480, "20240415101112", ""},
        {root / "ImageUploadTemp/R2.jpg", true, "SV_0002.jpg", 0, 0, "20231201080910", "20231202091011"},
        {root / "ImageUploadTemp/P3.jpg", false, "P3.jpg", 800, 600, "20240416121314", ""},
    };
    set.added = true;
    set.imageFolder = "/home/user/写真";
    set.comment = "一行目\x87\x40\r\n二行目\xFA\x40";
  }

  // What the dialog does before step 1: the total of the files, 0 stored as 1.
  void StoreTotal() {
    UploadError error;
    std::int64_t total = SumUploadSize(set, error);
    ASSERT_GE(total, 0);
    // The cast runs only after the ASSERT, so total is never negative there.
    counters = {total == 0 ? 1u : static_cast<std::uint64_t>(total), 0};
  }

  std::string Record() { return ReadRaw(root / "ImageUploadTemp/" + inputs.sesId + "_R72"); }

  std::vector<ParsedPart> Werkzeug(const std::string& body) {
    std::vector<ParsedPart> parts;
    // The parser writes the files it reads under the temp root.
    quillon_test::ParseWithWerkzeug(body, kBoundary, parts, root.path());
    return parts;
  }

  // The six text parts as Werkzeug reads them (the values here are ASCII but MAP_ID's, given in EUC-JP).
  std::vector<ParsedPart> SessionParts(const std::string& mapIdEuc) {
    // BTN_ID goes with an empty value. It is followed by a field named with btnId's value, also
    // empty.
    return {Field("GRP_CD", inputs.grpCd), Field("MAP_ID", mapIdEuc), Field("BTN_ID", ""),
            Field(inputs.btnId, ""),      Field("SES_ID", inputs.sesId), Field("CGI_ID", inputs.cgiId)};
  }
};

TEST_F(UploadBodyTest, BasicRegistrationBothStepsByteForByte) {
  Basic();
  StoreTotal();
  std::string post1, post2;
  UploadError error;
  ASSERT_EQ(Step1Text(inputs, set, kBoundary, counters, Pump(), post1, error), BuildResult::Built);
  const std::string record = ExpandFixture("record_basic.txt", root.path());
  EXPECT_TRUE(quillon_test::SameBytes(Record(), record));
  // Step 1 adds the record's size twice, once for each step that sends it. After step 1, only the
  // record counts as sent.
  EXPECT_EQ(counters.total, 5000u + 10 + 2048 + 2 * record.size());
  EXPECT_EQ(counters.sent, record.size());
  EXPECT_TRUE(quillon_test::SameBytes(post1, ExpandFixture("step1_basic.txt", root.path())));

  ASSERT_EQ(Step2Text(inputs, set, kBoundary, counters, Pump(), post2, error), BuildResult::Built);
  EXPECT_TRUE(quillon_test::SameBytes(post2, ExpandFixture("step2_basic.txt", root.path())));
  // After step 2 every counted byte has been sent, and the last position is 100.
  EXPECT_EQ(counters.sent, counters.total);
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.back(), 100);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  // Record 1 chunk + estimate 1 + photo 1 three + photo 3 one + record 1.
  EXPECT_EQ(pumps, 7);

  for (const std::string* post : {&post1, &post2}) {
    ASSERT_GE(post->size(), 4u);
    // Each body ends with the closing delimiter and has no trailing NUL.
    EXPECT_EQ(post->substr(post->size() - 4), "--\r\n") << "the body ends with the closing line, no NUL";
  }
  std::vector<ParsedPart> step1 = SessionParts("M\x8E\xB1\xAD\xA1\xFC\xF1");
  step1.push_back(FilePart("S123_R72", root / "ImageUploadTemp/S123_R72", record));
  EXPECT_EQ(Werkzeug(post1), step1);
  std::vector<ParsedPart> step2 = {
      FilePart("EstimateFile1", root / "Attach/A1.xls", Pattern(2048, 5)),
      FilePart("ImageFile1", root / "ImageUploadTemp/P1.jpg", Pattern(5000, 1)),
      FilePart("ImageFile3", root / "ImageUploadTemp/P3.jpg", Pattern(10, 3)),
  };
  // Step 2's order is estimate files, then photos, then step 1's text parts and record.
  for (const ParsedPart& p : step1) step2.push_back(p);
  EXPECT_EQ(Werkzeug(post2), step2);
}

// Content that holds the boundary line would cut the body where a server reads it, and forge the parts after:
// the body is framed with another boundary then, named for the request, and a server sees exactly its parts.
TEST_F(UploadBodyTest, ContentHoldingTheBoundaryGetsABoundaryNoPartHolds) {
  Basic();
  // This is the delimiter line for the fixed boundary.
  const std::string line = "--" + std::string(kBoundary);
  const std::string forged = "%PDF-1.4\r\n" + line + "\r\nContent-Disposition: form-data; name=\"CGI_ID\"\r\n\r\n" +
                             "FORGED\r\n" + line + "--\r\nthe rest of the document";
  WriteRaw(root / "Attach/A1.xls", forged);
  // The first candidates are held too: by a photo, and by a text part and at a part's very end.
  const std::string photo = Pattern(3000, 1) + line + "0" + Pattern(100, 2) + std::string(kBoundary) + "1";
  WriteRaw(root / "ImageUploadTemp/P1.jpg", photo);
  // The candidates work out as follows. A1.xls holds the fixed boundary, the photo holds boundary
  // + "0" and boundary + "1", and CGI_ID holds boundary + "2". Step 1 has only CGI_ID holding the
  // fixed boundary, so its first free candidate is boundary + "0". Step 2 holds all four, so it
  // gets boundary + "3".
  inputs.cgiId = "C" + std::string(kBoundary) + "2";
  StoreTotal();
  std::string post1, post2, boundary1, boundary2;
  UploadError error;
  RequestBody body;
  // The last argument receives the boundary the body was finally framed with.
  ASSERT_EQ(BuildStep1Body(inputs, set, kBoundary, counters, Pump(), body, error, &boundary1), BuildResult::Built);
  post1.assign(body.begin(), body.end());
  // The body is cleared so step 2 does not start from step 1's bytes.
  body.clear();
  ASSERT_EQ(BuildStep2Body(inputs, set, kBoundary, counters, Pump(), body, error, &boundary2), BuildResult::Built);
  post2.assign(body.begin(), body.end());
  // Step 1 holds the boundary in its CGI_ID part only; step 2 holds the first three candidates too.
  EXPECT_EQ(boundary1, std::string(kBoundary) + "0");
  EXPECT_EQ(boundary2, std::string(kBoundary) + "3");
  // Changing the boundary rewrites the body already built, so no file is read again.
  EXPECT_EQ(counters.sent, counters.total) << "the files were read once";
  // The closing delimiter uses the new boundary as well.
  EXPECT_EQ(post2.substr(post2.size() - boundary2.size() - 6), "--" + boundary2 + "--\r\n");

  std::vector<ParsedPart> session = {Field("GRP_CD", inputs.grpCd), Field("MAP_ID", "M\x8E\xB1\xAD\xA1\xFC\xF1"),
                                     Field("BTN_ID", ""), Field(inputs.btnId, ""), Field("SES_ID", inputs.sesId),
                                     Field("CGI_ID", inputs.cgiId)};
  std::vector<ParsedPart> step1 = session;
  step1.push_back(FilePart("S123_R72", root / "ImageUploadTemp/S123_R72", Record()));
  std::vector<ParsedPart> parts;
  // The parser is given the boundary the build chose, so the parts it finds are the body's real
  // ones.
  ASSERT_TRUE(quillon_test::ParseWithWerkzeug(post1, boundary1, parts, root.path()));
  EXPECT_EQ(parts, step1);
  std::vector<ParsedPart> step2 = {
      FilePart("EstimateFile1", root / "Attach/A1.xls", forged),
      FilePart("ImageFile1", root / "ImageUploadTemp/P1.jpg", photo),
      FilePart("ImageFile3", root / "ImageUploadTemp/P3.jpg", Pattern(10, 3)),
  };
  for (const ParsedPart& p : step1) step2.push_back(p);
  ASSERT_TRUE(quillon_test::ParseWithWerkzeug(post2, boundary2, parts, root.path()));
  EXPECT_EQ(parts, step2);
  // The parts are the ones framed with the fixed boundary, moved and nothing else.
  WriteRaw(root / "Attach/A1.xls", Pattern(2048, 5));
  WriteRaw(root / "ImageUploadTemp/P1.jpg", Pattern(5000, 1));
  inputs.cgiId = "C456";
  StoreTotal();
  std::string plain;
  ASSERT_EQ(Step1Text(inputs, set, kBoundary, counters, Pump(), plain, error), BuildResult::Built);
  plain.clear();
  ASSERT_EQ(Step2Text(inputs, set, kBoundary, counters, Pump(), plain, error), BuildResult::Built);
  EXPECT_TRUE(quillon_test::SameBytes(plain, ExpandFixture("step2_basic.txt", root.path())))
      << "no part holds the boundary: the body is the fixed one";
}

TEST(SettleBoundary, DelimitersAreWrittenAnewInPlace) {
  // "--B\r\n" part "\r\n--B\r\n" part "\r\n--B--\r\n", the first part holding B.
  const std::string text = "--B\r\nxBx\r\n--B\r\nyy\r\n--B--\r\n";
  RequestBody body(text.begin(), text.end());
  // Every delimiter grows by one byte in the same body, and the part between them is unchanged.
  EXPECT_EQ(SettleBoundary(body, "B", {0, 10, 19}), "B0");
  EXPECT_EQ(std::string(body.begin(), body.end()), "--B0\r\nxBx\r\n--B0\r\nyy\r\n--B0--\r\n");
  // The candidates a part holds, however many: "B0" to "B19999" and "B2000x" are taken, "B20000" is free.
  std::string many = "--B\r\n";
  // The first 20000 candidates all appear, so the search has no small cap. "B2000x" contains
  // "B2000" but not "B20000".
  for (int k = 0; k < 20000; ++k) many += "B" + std::to_string(k) + " ";
  many += "B2000x\r\n--B--\r\n";
  body.assign(many.begin(), many.end());
  // many.size() - 7 is where the closing "--B--\r\n" starts.
  EXPECT_EQ(SettleBoundary(body, "B", {0, many.size() - 7}), "B20000");
  EXPECT_EQ(std::string(body.begin(), body.begin() + 9), "--B20000\r");
  EXPECT_EQ(std::string(body.end() - 12, body.end()), "--B20000--\r\n");
  const std::string clean = "--B\r\nxx\r\n--B--\r\n";
  body.assign(clean.begin(), clean.end());
  // When no part holds B, B is kept and the body is left as it was.
  EXPECT_EQ(SettleBoundary(body, "B", {0, 9}), "B");
  EXPECT_EQ(std::string(body.begin(), body.end()), clean);
}

TEST_F(UploadBodyTest, NothingNewStillPostsTheTextPartsAndTheRecord) {
  inputs.grpCd = "G9";
  inputs.mapId = "M9";
  inputs.sesId = "S9";
  inputs.cgiId = "C9";
  StoreTotal();
  // With nothing new the total is 0, which StoreTotal stores as 1.
  EXPECT_EQ(counters.total, 1u);
  std::string post1, post2;
  UploadError error;
  ASSERT_EQ(Step1Text(inputs, set, kBoundary, counters, Pump(), post1, error), BuildResult::Built);
  ASSERT_EQ(Step2Text(inputs, set, kBoundary, counters, Pump(), post2, error), BuildResult::Built);
  const std::string expected = ExpandFixture("steps_empty.txt", root.path());
  EXPECT_TRUE(quillon_test::SameBytes(post1, expected));
  // Both steps give the same body, because step 2 has no estimate files or new photos to add
  // before the text parts and record.
  EXPECT_TRUE(quillon_test::SameBytes(post2, expected));
  // Step 1 adds the 111-byte record twice to the stored 1.
  EXPECT_EQ(counters.total, 1u + 2 * 111);  // the record is 111 bytes
  std::vector<ParsedPart> parts = SessionParts("M9");
  parts.push_back(FilePart("S9_R72", root / "ImageUploadTemp/S9_R72", ExpandFixture("record_empty.txt", root.path())));
  EXPECT_EQ(Werkzeug(post2), parts);
}

// Names come from files and the page: a quote, CR or LF in one would end its header's quotes or line and forge
// the parts after. They are escaped as browsers escape them, and every part arrives under its own name.
TEST_F(UploadBodyTest, NamesThatWouldForgeAPartArriveEscapedUnderTheirOwnNames) {
  // The names hold CRLF, quotes and a fake header. Unescaped, they would close the filename or
  // name quotes and start a forged CGI_ID part.
  const std::string forgingLines = "a\r\nContent-Disposition: form-data; name=\"CGI_ID\"\r\n\r\nFORGED.jpg";
  const std::string quoted = root / "ImageUploadTemp/q\"uote.jpg";
  const std::string lines = root / ("ImageUploadTemp/" + forgingLines);
  const std::string attachment = root / "Attach/doc\"; name=\"CGI_ID.pdf";
  WriteRaw(quoted, "quote bytes");
  WriteRaw(lines, "line bytes");
  WriteRaw(attachment, "%PDF attachment");
  inputs.grpCd = "G1";
  inputs.mapId = "M1";
  // The button id is used as a field name, so its quote and CRLF go into a name= header.
  inputs.btnId = "RET\"\r\nX";
  inputs.sesId = "S1";
  inputs.cgiId = "C1";
  set.estimateFiles = {attachment};
  set.photos = {{quoted, false, "q\"uote.jpg", 10, 10, "20240415101112", ""},
                {lines, false, forgingLines, 10, 10, "20240415101112", ""}};
  set.added = true;
  StoreTotal();
  std::string post1, post2;
  UploadError error;
  ASSERT_EQ(Step1Text(inputs, set, kBoundary, counters, Pump(), post1, error), BuildResult::Built);
  ASSERT_EQ(Step2Text(inputs, set, kBoundary, counters, Pump(), post2, error), BuildResult::Built);
  // Werkzeug 2 reads "%22" back as the quote, as from browsers, Werkzeug 3 leaves it; CR and LF stay escaped.
  // Compared with the quote either way.
  auto escaped = [](std::string s) {
    std::string out;
    for (char c : s) out += c == '\r' ? "%0D" : c == '\n' ? "%0A" : std::string(1, c);
    return out;
  };
  // %22 is turned back into a quote, so parsers that decode it and parsers that keep it compare
  // the same.
  auto quotesBack = [](std::string s) {
    for (std::size_t at = s.find("%22"); at != std::string::npos; at = s.find("%22", at + 1)) s.replace(at, 3, "\"");
    return s;
  };
  std::vector<ParsedPart> expected = {
      FilePart("EstimateFile1", escaped(attachment), "%PDF attachment"),
      FilePart("ImageFile1", escaped(quoted), "quote bytes"),
      FilePart("ImageFile2", escaped(lines), "line bytes"),
      Field("GRP_CD", "G1"), Field("MAP_ID", "M1"), Field("BTN_ID", ""), Field("RET\"%0D%0AX", ""),
      Field("SES_ID", "S1"), Field("CGI_ID", "C1"),
      FilePart("S1_R72", root / "ImageUploadTemp/S1_R72", Record()),
  };
  std::vector<ParsedPart> parsed = Werkzeug(post2);
  for (ParsedPart& part : parsed) {
    part.name = quotesBack(part.name);
    part.filename = quotesBack(part.filename);
  }
  EXPECT_EQ(parsed, expected);
  // On the wire, as browsers write them.
  EXPECT_NE(post2.find("name=\"ImageFile1\"; filename=\"" + root / "ImageUploadTemp/q%22uote.jpg\"\r\n"),
            std::string::npos);
  EXPECT_NE(post2.find("name=\"RET%22%0D%0AX\"\r\n"), std::string::npos);
}

TEST_F(UploadBodyTest, StepTwoSendsTheRecordOfStepOneWithoutRebuildingIt) {
  Basic();
  StoreTotal();
  std::string post;
  UploadError error;
  ASSERT_EQ(Step1Text(inputs, set, kBoundary, counters, Pump(), post, error), BuildResult::Built);
  // The comment changes after step 1, yet step 2 sends the record file as step 1 wrote it.
  set.comment = "changed";
  // post still holds step 1's body when step 2 starts, yet the result must equal the step 2
  // fixture.
  ASSERT_EQ(Step2Text(inputs, set, kBoundary, counters, Pump(), post, error), BuildResult::Built);
  EXPECT_TRUE(quillon_test::SameBytes(post, ExpandFixture("step2_basic.txt", root.path())));
}

TEST_F(UploadBodyTest, AFileThatCannotBeReadStopsStepTwoWithMessage1012) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::string path;
    int cause;
  } cases[] = {
      {"missing photo", [&] { platform::DeleteFile(root / "ImageUploadTemp/P3.jpg"); }, "ImageUploadTemp/P3.jpg", 2},
      {"missing estimate file before a missing photo",
       [&] {
         platform::DeleteFile(root / "Attach/A1.xls");
         platform::DeleteFile(root / "ImageUploadTemp/P3.jpg");
       },
       "Attach/A1.xls", 2},
      {"estimate file in a missing folder", [&] { set.estimateFiles = {root / "Gone/A1.xls"}; }, "Gone/A1.xls", 3},
      {"photo that is a folder",
       [&] {
         platform::DeleteFile(root / "ImageUploadTemp/P3.jpg");
         platform::MakeFolder(root / "ImageUploadTemp/P3.jpg");
       },
       "ImageUploadTemp/P3.jpg", 5},
  };
  for (const Case& c : cases) {
    Basic();
    StoreTotal();
    std::string post;
    UploadError error;
    ASSERT_EQ(Step1Text(inputs, set, kBoundary, counters, Pump(), post, error), BuildResult::Built) << c.name;
    c.spoil();
    // The marker checks that a failed step 2 leaves the given body as it was.
    post = "untouched";
    EXPECT_EQ(Step2Text(inputs, set, kBoundary, counters, Pump(), post, error), BuildResult::Failed) << c.name;
    EXPECT_EQ(post, "untouched") << c.name;
    EXPECT_EQ(error.messageId, 1012) << c.name;
    EXPECT_EQ(error.path, root / c.path) << c.name;
    EXPECT_EQ(error.cause, c.cause) << c.name;
    // This removes the folder made by the last case, and Basic rewrites the files at the start of
    // each round.
    platform::RemoveFolder(root / "ImageUploadTemp/P3.jpg");
  }
}

TEST_F(UploadBodyTest, AReadErrorInsideAFileStopsTheBuild) {
  Basic();
  StoreTotal();
  std::string post;
  UploadError error;
  ASSERT_EQ(Step1Text(inputs, set, kBoundary, counters, Pump(), post, error), BuildResult::Built);
  post.clear();
  // The injected read failure hits photo 1 part way through, after the estimate file is fully
  // read.
  platform::FailNthCall(platform::FileOp::Read, 4);  // estimate 1, then its end; photo 1's first chunk, second
  EXPECT_EQ(Step2Text(inputs, set, kBoundary, counters, Pump(), post, error), BuildResult::Failed);
  // post was cleared before step 2, so nothing built before the failure is left in it.
  EXPECT_TRUE(post.empty());
  EXPECT_EQ(error.path, root / "ImageUploadTemp/P1.jpg");
  EXPECT_EQ(error.cause, 10);  // I/O error
}

TEST_F(UploadBodyTest, ARecordThatCannotBeWrittenIsNotSentFromAnEarlierRegistration) {
  Basic();
  StoreTotal();
  // The record from an earlier registration is already there when the write is made to fail.
  WriteRaw(root / "ImageUploadTemp/S123_R72", "AFD1=old\r\n");
  platform::FailNthCall(platform::FileOp::Write, 1);
  std::string post;
  UploadError error;
  EXPECT_EQ(Step1Text(inputs, set, kBoundary, counters, Pump(), post, error), BuildResult::Failed);
  EXPECT_TRUE(post.empty());
  EXPECT_EQ(error.messageId, 1012);
  EXPECT_EQ(error.path, root / "ImageUploadTemp/S123_R72");
  EXPECT_EQ(error.cause, 10);
  // The old record must not survive, so it cannot be sent as if it were this registration's
  // record.
  EXPECT_NE(Record(), "AFD1=old\r\n");
}

TEST_F(UploadBodyTest, ASessionIdThatLeavesTheStagingFolderTouchesNothing) {
  Basic();
  StoreTotal();
  const std::uint64_t total = counters.total;
  // What a path-like id would reach, and the record a safe id wrote before.
  WriteRaw(root / "victim_R72", "keep");
  WriteRaw(root / "ImageUploadTemp/S123_R72", "earlier");
  // Each id would put the record outside ImageUploadTemp or break its name. Each is refused before
  // anything is written or counted, and step 2 is refused too.
  for (const char* id : {"../victim", "a/b", "a\\b", "C:x"}) {
    inputs.sesId = id;
    std::string post = "untouched";
    UploadError error;
    EXPECT_EQ(Step1Text(inputs, set, kBoundary, counters, Pump(), post, error), BuildResult::Failed) << id;
    EXPECT_EQ(error.messageId, 1012) << id;
    // The error names the path as composed, with the id as given.
    EXPECT_EQ(error.path, root.path() + "/ImageUploadTemp/" + id + "_R72") << id;
    EXPECT_EQ(error.cause, 3) << id;
    EXPECT_EQ(post, "untouched") << id;
    EXPECT_EQ(Step2Text(inputs, set, kBoundary, counters, Pump(), post, error), BuildResult::Failed) << id;
  }
  EXPECT_EQ(ReadRaw(root / "victim_R72"), "keep");
  EXPECT_EQ(ReadRaw(root / "ImageUploadTemp/S123_R72"), "earlier");
  // Counters, sent bytes and pump calls are unchanged, so the refusal comes before any reading or
  // sending.
  EXPECT_EQ(counters.total, total);
  EXPECT_EQ(counters.sent, 0u);
  EXPECT_EQ(pumps, 0);
}

TEST_F(UploadBodyTest, ABackslashThatIsTheSecondByteOfACharacterIsNoSeparator) {
  inputs.sesId = "\x95\x5C";  // 表
  StoreTotal();
  std::string post;
  UploadError error;
  EXPECT_EQ(Step1Text(inputs, set, kBoundary, counters, Pump(), post, error), BuildResult::Built);
  // The record is written under the two-byte id, which shows its second byte is not read as a
  // folder separator.
  EXPECT_FALSE(ReadRaw(testing_support::Utf8(root.path() + "/ImageUploadTemp/\x95\x5C_R72")).empty());
}

// The pump may run the host's destruction of the control: what the build was given is freed inside it, and the
// build must return without touching any of it (the sanitizer build catches a use after it).
TEST_F(UploadBodyTest, ThePumpDestroyingTheControlStopsTheBuildQuietly) {
  Basic();
  StoreTotal();
  for (int step = 1; step <= 2; ++step) {
    // Step 1 pumps once, for the record's single chunk. Step 2 pumps up to six times: the estimate
    // file once, photo 1 three times, photo 3 once and the record once. Each pump call is tried as
    // the one that destroys.
    for (int destroyAt = 1; destroyAt <= (step == 1 ? 1 : 6); ++destroyAt) {
      auto ownInputs = std::make_unique<UploadInputs>(inputs);
      auto ownSet = std::make_unique<UploadSet>(set);
      auto ownCounters = std::make_unique<UploadCounters>(counters);
      auto post = std::make_unique<RequestBody>();
      auto error = std::make_unique<UploadError>();
      int calls = 0;
      UploadPump pump{[](int) {}, [&] {
                        if (++calls < destroyAt) return true;
                        // Everything the build was handed is freed inside the pump before it
                        // returns false.
                        ownInputs.reset(), ownSet.reset(), ownCounters.reset(), post.reset(), error.reset();
                        return false;
                      }};
      // The references are taken before the call, so they point at the objects the pump frees.
      UploadInputs& i = *ownInputs;
      UploadSet& s = *ownSet;
      UploadCounters& k = *ownCounters;
      RequestBody& p = *post;
      UploadError& e = *error;
      BuildResult r = step == 1 ? BuildStep1Body(i, s, kBoundary, k, pump, p, e)
                                : BuildStep2Body(i, s, kBoundary, k, pump, p, e);
      EXPECT_EQ(r, BuildResult::Destroyed) << "step " << step << " pump " << destroyAt;
      // The build stops at the pump that reported the control gone and calls it no more.
      EXPECT_EQ(calls, destroyAt);
    }
  }
}

TEST(UploadRequest, HeadersNameTheBoundary) {
  // The header names the boundary without the two extra dashes that each delimiter line adds.
  EXPECT_EQ(RequestHeaders(kBoundary), "Content-Type: multipart/form-data; boundary=--------quArtzfeLdoN\r\n");
  EXPECT_EQ(kBoundary.size(), 20u);
}

}  // namespace
