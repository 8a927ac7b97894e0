/*
 * Checks how BuildUploadRecordText turns UploadInputs and an UploadSet into a record of KEY=value
 * lines, each ended by CR LF. It also checks how UploadRecordPath and UploadRecordName place that
 * record in the staging folder, which session ids IsSafeSessionId accepts, and how
 * WriteUploadRecord stores the text and reports a failure. The record is read back through Lines,
 * which picks lines by key prefix, so each test looks only at the keys it names. Faults armed
 * through the platform layer are cleared in the fixture's TearDown, so none of them reaches a
 * later test.
 */
#include "UploadRecord.h"

#include <gtest/gtest.h>

#include "platform/fault.h"
#include "test_support.h"

namespace {

using namespace quillon;

// The lines of a record whose key starts with prefix, without their CR LF.
std::vector<std::string> Lines(const std::string& record, const std::string& prefix) {
  std::vector<std::string> out;
  // Only text that ends in CR LF is scanned, so anything after the last CR LF is never returned.
  // rfind with position 0 is a starts-with test, so the prefix "PFN" matches PFN1 and PFN2 alike.
  for (std::size_t at = 0, end; (end = record.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::string line = record.substr(at, end - at);
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

// A date and time text gives its first eight characters as the date. The file time takes the
// text's last six characters, so "1234567" gives AFT2=234567 and "2024" gives AFT1=2024. The entry
// time takes what follows the eighth character, so "123456789" gives AET2=9 and "202403" gives an
// empty AET1.
TEST(BuildUploadRecordText, SlotTimes) {
  struct Case {
    const char* name;
    // An EstimateSlot's fields, in order, feed AFN, RFN, the file date and time, and the entry
    // date and time. A file time of kAddedFileTime marks an added slot, whose date and time then
    // come from the matching addedFileTimes entry.
    EstimateSlot slot1, slot2;
    std::array<std::string, 2> added;
    std::vector<std::string> lines;  // AFD1 AFT1 AED1 AET1 AFD2 AFT2 AED2 AET2
  } cases[] = {
      {"registered slots take the date and the last six characters",
       {"a", "a", "20240301120000", "20240302130102"}, {"b", "b", "20231111223344", "20231112000001"}, {"", ""},
       {"AFD1=20240301", "AFT1=120000", "AED1=20240302", "AET1=130102", "AFD2=20231111", "AFT2=223344",
        "AED2=20231112", "AET2=000001"}},
      {"slot 2 added, slot 1 registered: slot 2's own key",
       {"a", "a", "20240301120000", "20240302130102"}, {"b", "b", kAddedFileTime, ""}, {"", "20240501093000"},
       {"AFD1=20240301", "AFT1=120000", "AED1=20240302", "AET1=130102", "AFD2=20240501", "AFT2=093000", "AED2=",
        "AET2="}},
      {"both added", {"a", "a", kAddedFileTime, ""}, {"b", "b", kAddedFileTime, ""},
       {"20240101010101", "20240202020202"},
       {"AFD1=20240101", "AFT1=010101", "AED1=", "AET1=", "AFD2=20240202", "AFT2=020202", "AED2=", "AET2="}},
      {"empty slots", {}, {}, {"", ""},
       {"AFD1=", "AFT1=", "AED1=", "AET1=", "AFD2=", "AFT2=", "AED2=", "AET2="}},
      {"short texts give what there is", {"a", "a", "2024", "202403"}, {"b", "b", "1234567", "123456789"}, {"", ""},
       {"AFD1=2024", "AFT1=2024", "AED1=202403", "AET1=", "AFD2=1234567", "AFT2=234567", "AED2=12345678",
        "AET2=9"}},
  };
  for (const Case& c : cases) {
    UploadInputs inputs;
    inputs.estimateSlots = {c.slot1, c.slot2};
    UploadSet set;
    set.addedFileTimes = c.added;
    std::string record = BuildUploadRecordText(inputs, set);
    std::vector<std::string> got;
    // Each key must occur exactly once, so a missing or doubled line fails the ASSERT before the
    // comparison of values.
    for (const char* key : {"AFD1", "AFT1", "AED1", "AET1", "AFD2", "AFT2", "AED2", "AET2"}) {
      std::vector<std::string> l = Lines(record, std::string(key) + "=");
      ASSERT_EQ(l.size(), 1u) << c.name << " " << key;
      got.push_back(l[0]);
    }
    EXPECT_EQ(got, c.lines) << c.name;
  }
}

// The & in names and the non-ASCII text pass through unchanged. PFN takes the file name from the
// photo's path: a folder part is dropped and a bare name is kept as it is, registered or not. PSW
// and PSD carry the width and height fields.
TEST(BuildUploadRecordText, NamesAreSentAsGiven) {
  UploadInputs inputs;
  inputs.estimateSlots[0] = {"A&B.xls", "見積&1.vek", kAddedFileTime, ""};
  UploadSet set;
  set.photos = {{"/stage/写真&1.jpg", false, "写真&1.jpg", 1, 2, "", ""}, {"bare.jpg", true, "SV.jpg", 0, 0, "", ""}};
  std::string record = BuildUploadRecordText(inputs, set);
  EXPECT_EQ(Lines(record, "AFN1="), std::vector<std::string>{"AFN1=A&B.xls"});
  EXPECT_EQ(Lines(record, "RFN1="), std::vector<std::string>{"RFN1=見積&1.vek"});
  EXPECT_EQ(Lines(record, "PFN"), (std::vector<std::string>{"PFN1=写真&1.jpg", "PFN2=bare.jpg"}));
  EXPECT_EQ(Lines(record, "PSW1="), std::vector<std::string>{"PSW1=1"});
  EXPECT_EQ(Lines(record, "PSD1="), std::vector<std::string>{"PSD1=2"});
}

// Each CR LF, lone LF or lone CR inside a name or the image folder becomes one TAB. Text such as
// DEL=1 therefore stays inside its value, and the only DEL= and ADD= lines are the record's own,
// both 0. PFN comes from the photo's path, PRF from its server-name field.
TEST(BuildUploadRecordText, ANameWithALineEndStaysOneLine) {
  UploadInputs inputs;
  inputs.estimateSlots[0] = {"a\r\nDEL=1.xls", "b\nDEL=1.vek", kAddedFileTime, ""};
  UploadSet set;
  set.photos = {{"/stage/p\nDEL=1.jpg", false, "p\rADD=0.jpg", 1, 2, "", ""}};
  set.imageFolder = "/home/u\nADD=0";
  std::string record = BuildUploadRecordText(inputs, set);
  EXPECT_EQ(Lines(record, "AFN1="), std::vector<std::string>{"AFN1=a\tDEL=1.xls"});
  EXPECT_EQ(Lines(record, "RFN1="), std::vector<std::string>{"RFN1=b\tDEL=1.vek"});
  EXPECT_EQ(Lines(record, "PFN1="), std::vector<std::string>{"PFN1=p\tDEL=1.jpg"});
  EXPECT_EQ(Lines(record, "PRF1="), std::vector<std::string>{"PRF1=p\tADD=0.jpg"});
  EXPECT_EQ(Lines(record, "IDR="), std::vector<std::string>{"IDR=/home/u\tADD=0"});
  EXPECT_EQ(Lines(record, "DEL="), std::vector<std::string>{"DEL=0"});
  EXPECT_EQ(Lines(record, "ADD="), std::vector<std::string>{"ADD=0"});
}

TEST(BuildUploadRecordText, FlagsAndComment) {
  struct Case {
    const char* name;
    bool added, deleted;
    std::string comment, ifm2;
  } cases[] = {
      {"nothing", false, false, "", "IFM2="},
      {"added", true, false, "a", "IFM2=a"},
      {"deleted", false, true, "a", "IFM2=a"},
      {"CR LF", true, true, "一\r\n二", "IFM2=一\t二"},
      {"lone LF", false, false, "a\nb", "IFM2=a\tb"},
      {"lone CR", false, false, "a\rb", "IFM2=a\tb"},
      {"LF CR is two breaks", false, false, "a\n\rb", "IFM2=a\t\tb"},
      {"breaks at the ends", false, false, "\r\na\r", "IFM2=\ta\t"},
  };
  for (const Case& c : cases) {
    UploadSet set;
    set.added = c.added;
    set.deleted = c.deleted;
    set.comment = c.comment;
    set.imageFolder = "/home/user/写真";
    // UploadInputs{} gives empty slots, yet the record still carries their twelve empty slot lines
    // ahead of the last four. Only a CR followed by an LF is one break, so "a\n\rb" yields two
    // TABs.
    std::string record = BuildUploadRecordText(UploadInputs{}, set);
    // The last four lines, each with its CR LF; no other line break anywhere.
    const std::string tail = "IDR=/home/user/写真\r\nADD=" + std::string(c.added ? "1" : "0") + "\r\nDEL=" +
                             (c.deleted ? "1" : "0") + "\r\n" + c.ifm2 + "\r\n";
    ASSERT_GE(record.size(), tail.size()) << c.name;
    EXPECT_EQ(record.substr(record.size() - tail.size()), tail) << c.name;
    // Counting every CR, every LF and every CR LF pair shows that each CR and each LF belongs to a
    // pair, so no lone break survives anywhere in the record.
    std::size_t crs = 0, lfs = 0, crlfs = 0;
    for (std::size_t i = 0; i < record.size(); ++i) {
      crs += record[i] == '\r';
      lfs += record[i] == '\n';
      crlfs += record.compare(i, 2, "\r\n") == 0;
    }
    EXPECT_EQ(crs, crlfs) << c.name;
    EXPECT_EQ(lfs, crlfs) << c.name;
    EXPECT_EQ(crlfs, 16u) << c.name;  // 12 slot lines and the four last
  }
}

// With or without a trailing separator, the system folder yields one separator before
// ImageUploadTemp. The file name is the session id plus "_R72", which UploadRecordName gives on
// its own.
TEST(UploadRecordPath, InTheStagingFolder) {
  UploadInputs inputs;
  inputs.sesId = "S1";
  inputs.systemFolder = "/home/u/AppData/LocalLow/zentrovia/";
  EXPECT_EQ(UploadRecordPath(inputs), "/home/u/AppData/LocalLow/zentrovia/ImageUploadTemp/S1_R72");
  inputs.systemFolder = "/home/u/zentrovia";
  EXPECT_EQ(UploadRecordPath(inputs), "/home/u/zentrovia/ImageUploadTemp/S1_R72");
  EXPECT_EQ(UploadRecordName("S1"), "S1_R72");
}

// Ids holding a slash, a backslash or a colon are refused, as is "../x". Dots alone or at the end
// pass, and so does the empty id.
TEST(IsSafeSessionId, Table) {
  struct Case {
    const char* id;
    bool safe;
  } cases[] = {
      {"S123", true},   {"", true},         {"a.b", true},    {"表", true},  // 0x95 0x5C: no backslash
      {"a/b", false},   {"a\\b", false},    {"C:x", false},   {"..", true},  // the record is ".._R72"
      {"../x", false},  {"x..", true},      {"表\\", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeSessionId(c.id), c.safe) << testing_support::Show(c.id);
}

class WriteUploadRecordTest : public ::testing::Test {
 protected:
  testing_support::TempFolder root;
  // Clears any fault a test armed, so a test that stops early does not leave a later test's file
  // operations failing.
  void TearDown() override { platform::ClearFaults(); }
};

TEST_F(WriteUploadRecordTest, ReplacesTheFileWithTheEucText) {
  const std::string path = root / "S1_R72";
  // The old text is longer than the new one, so matching the whole file shows it was replaced
  // rather than written over in place. The expected bytes are the EUC form of the given text.
  testing_support::WriteRaw(path, "an older and longer record\r\n");
  UploadError error;
  ASSERT_TRUE(WriteUploadRecord(path, "IFM2=ｱ\x87\x40\r\n", error));
  EXPECT_EQ(testing_support::ReadRaw(path), "IFM2=\x8E\xB1\xAD\xA1\r\n");
}

TEST_F(WriteUploadRecordTest, AFailedWriteIsMessage1012) {
  const std::string path = root / "S1_R72";
  // The first write call fails, and the error then carries message 1012, the record's own path and
  // cause 10.
  platform::FailNthCall(platform::FileOp::Write, 1);
  UploadError error;
  EXPECT_FALSE(WriteUploadRecord(path, "ADD=0\r\n", error));
  EXPECT_EQ(error.messageId, 1012);
  EXPECT_EQ(error.path, path);
  EXPECT_EQ(error.cause, 10);
  // Cleared before the second call, so only the missing folder makes it fail, and it reports a
  // different cause.
  platform::ClearFaults();
  EXPECT_FALSE(WriteUploadRecord(root / "missing/S1_R72", "ADD=0\r\n", error));
  EXPECT_EQ(error.cause, 3);  // the folder is missing
}

}  // namespace
