// The photo-link file's reader, the header summary's short form and the control's paths.
#include "VistrelLinkReader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "CVekHeaderData.h"
#include "VekExtractPath.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

using tamsel::CVekHeaderData;
using testing_support::Show;

// Builds one element line as the link file holds it: four spaces of indent, the element with its
// value, and a CRLF ending.
std::string Line(const std::string& element, const std::string& value) {
  return "    <" + element + ">" + value + "</" + element + ">\r\n";
}

// Each case puts one body between the same XML head and tail, then checks the one field it aims
// at. The reader takes element names in any letter case and decodes entities in one pass only, so
// "&amp;quot;" becomes "&quot;" and an unknown entity stays as it is. A value with no closing tag
// runs to the line end, and a later line overwrites an earlier one.
TEST(VistrelLinkReader, LinesAsTheyComeInTheFile) {
  const std::string head = "<?xml version = \"1.0\" encoding = \"Shift_JIS\"?><TorVane2Data>\r\n  <Svef>\r\n";
  const std::string tail = "  </Svef>\r\n</TorVane2Data>\r\n";
  struct Case {
    const char* name;
    std::string body;
    // A pointer to a member lets one table test a different string field in each case.
    std::string CVekHeaderData::*field;
    std::string value;
  } cases[] = {
      {"an element", Line("CustomerName1", "山田　太郎"), &CVekHeaderData::strCustomerName, "山田　太郎"},
      {"lower case", Line("carname", "プリウス"), &CVekHeaderData::strCarName, "プリウス"},
      {"another case again", Line("XMLVERSION", "2"), &CVekHeaderData::strXMLVersion, "2"},
      {"an escaped ampersand before quot;", Line("OwnerName", "A&amp;quot;B"), &CVekHeaderData::strOwnerName,
       "A&quot;B"},
      {"the five entities", Line("UserName", "&lt;&gt;&amp;&quot;&apos;&unknown;"), &CVekHeaderData::strUserName,
       "<>&\"'&unknown;"},
      {"no closing tag", "<TicketNo>T-1 rest of the line\r\n", &CVekHeaderData::strTicketNo, "T-1 rest of the line"},
      {"LF only", "<ColorCode>1F7\n", &CVekHeaderData::strColorCode, "1F7"},
      {"a later line wins", Line("CarNo", "first") + Line("CarNo", "second"), &CVekHeaderData::strRegistNo,
       "second"},
      {"attributes are no element", "<CarKindNo kind=\"x\">K1</CarKindNo>\r\n", &CVekHeaderData::strCarKindNo,
       "kept"},
      {"an empty-element tag", "<CarMouldNo/>\r\n", &CVekHeaderData::strCarMouldNo, "kept"},
      {"an element without \">\"", "<GarageInDate\r\n", &CVekHeaderData::strGarageInDate, "kept"},
      {"an element the reader does not know", Line("AcceptNo", "R-1"), &CVekHeaderData::strAcceptNo, "kept"},
      {"trail bytes 0x5C", Line("AdjusterName", "表示ソフト"), &CVekHeaderData::strAdjusterName, "表示ソフト"},
      {"a value cut at the next \"<\"", Line("CarNoArea", "品川<b>x</b>"), &CVekHeaderData::strCarNoArea, "品川"},
      {"an empty value", Line("CarNoKana", ""), &CVekHeaderData::strCarNoKana, ""},
      {"the registration date", Line("CarRegistedDateEra", "令和") + Line("CarRegistedDateYear", "6") +
                                    Line("CarRegistedDateMonth", "5"),
       &CVekHeaderData::strCarRegistedDateYear, "6"},
  };
  // One path serves every case; each case writes it again in full.
  testing_support::TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / "link.xml";
    std::string text = head + c.body + tail;
    ASSERT_TRUE(platform::WriteFile(path, text.data(), text.size()));
    CVekHeaderData record;
    // The field starts as "kept", so a case expecting "kept" proves the reader did not take that
    // line for the element. Lines with attributes, an empty-element tag, no ">", or the unread
    // AcceptNo all leave it so.
    record.*(c.field) = "kept";
    // The reader returns true for a readable file even when no line matched the element.
    EXPECT_TRUE(tamsel::ReadVistrelLinkFile(path, &record));
    EXPECT_EQ(Show(record.*(c.field)), Show(c.value));
  }
}

// The twenty elements come in an order unlike the record's fields. Each value is "v-" plus its
// element name, so a value sent to the wrong field shows which element it came from. CarNo fills
// strRegistNo and CustomerName1 fills strCustomerName.
TEST(VistrelLinkReader, EveryElementInAnyOrder) {
  const char* names[] = {"XMLVersion", "CarRegistedDateMonth", "CarRegistedDateYear", "CarRegistedDateEra",
                         "CarNoSeries", "CarNoKana", "CarNoClass", "CarNoArea", "GarageInDate", "UserName",
                         "OwnerName", "ColorCode", "CarKindNo", "CarMouldNo", "CarName", "CarNo", "TicketNo",
                         "AccidentDate", "AdjusterName", "CustomerName1"};
  std::string text;
  for (const char* n : names) text += Line(n, std::string("v-") + n);
  testing_support::TempFolder dir;
  ASSERT_TRUE(platform::WriteFile(dir / "x.xml", text.data(), text.size()));
  CVekHeaderData r;
  ASSERT_TRUE(tamsel::ReadVistrelLinkFile(dir / "x.xml", &r));
  EXPECT_EQ(r.strCustomerName, "v-CustomerName1");
  EXPECT_EQ(r.strRegistNo, "v-CarNo");
  EXPECT_EQ(r.strCarName, "v-CarName");
  EXPECT_EQ(r.strAdjusterName, "v-AdjusterName");
  EXPECT_EQ(r.strAccidentDate, "v-AccidentDate");
  EXPECT_EQ(r.strTicketNo, "v-TicketNo");
  EXPECT_EQ(r.strCarMouldNo, "v-CarMouldNo");
  EXPECT_EQ(r.strCarKindNo, "v-CarKindNo");
  EXPECT_EQ(r.strColorCode, "v-ColorCode");
  EXPECT_EQ(r.strOwnerName, "v-OwnerName");
  EXPECT_EQ(r.strUserName, "v-UserName");
  EXPECT_EQ(r.strGarageInDate, "v-GarageInDate");
  EXPECT_EQ(r.strCarNoArea, "v-CarNoArea");
  EXPECT_EQ(r.strCarNoClass, "v-CarNoClass");
  EXPECT_EQ(r.strCarNoKana, "v-CarNoKana");
  EXPECT_EQ(r.strCarNoSeries, "v-CarNoSeries");
  EXPECT_EQ(r.strCarRegistedDateEra, "v-CarRegistedDateEra");
  EXPECT_EQ(r.strCarRegistedDateYear, "v-CarRegistedDateYear");
  EXPECT_EQ(r.strCarRegistedDateMonth, "v-CarRegistedDateMonth");
  EXPECT_EQ(r.strXMLVersion, "v-XMLVersion");
  // AcceptNo is not among the elements read, so the field keeps its default empty value.
  EXPECT_EQ(r.strAcceptNo, "");
}

// An empty path, a missing file and a null record each give false. The 16-byte file has no
// declaration and no line ending, yet it is still read.
TEST(VistrelLinkReader, NothingToRead) {
  testing_support::TempFolder dir;
  CVekHeaderData r;
  EXPECT_FALSE(tamsel::ReadVistrelLinkFile("", &r));
  EXPECT_FALSE(tamsel::ReadVistrelLinkFile(dir / "missing.xml", &r));
  ASSERT_TRUE(platform::WriteFile(dir / "x.xml", "<CarNo>1</CarNo>", 16));
  EXPECT_FALSE(tamsel::ReadVistrelLinkFile(dir / "x.xml", nullptr));
  EXPECT_TRUE(tamsel::ReadVistrelLinkFile(dir / "x.xml", &r));
  EXPECT_EQ(r.strRegistNo, "1");
}

// A file of exactly kMostVistrelLinkFileBytes is read. One byte more gives false, and the record
// keeps its seeded value. An empty file gives true with nothing set.
TEST(VistrelLinkReader, AFileBeyondTheLimitIsNotRead) {
  testing_support::TempFolder dir;
  const std::string element = "<CarNo>2</CarNo>\r\n";
  struct Case {
    const char* name;
    std::size_t size;
    bool read;
    const char* registNo;
  };
  // The element comes first, so a reader that took the long file would set it.
  const Case cases[] = {
      {"empty", 0, true, "kept"},
      {"at the limit", tamsel::kMostVistrelLinkFileBytes, true, "2"},
      {"a byte beyond", tamsel::kMostVistrelLinkFileBytes + 1, false, "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The element's 18 bytes come first, and spaces pad the file to the case's size. At the limit,
    // for example, the file holds 18 bytes of element and then limit minus 18 spaces.
    const std::string bytes = c.size ? element + std::string(c.size - element.size(), ' ') : std::string();
    ASSERT_TRUE(platform::WriteFile(dir / "x.xml", bytes.data(), bytes.size()));
    CVekHeaderData r;
    r.strRegistNo = "kept";
    EXPECT_EQ(tamsel::ReadVistrelLinkFile(dir / "x.xml", &r), c.read);
    EXPECT_EQ(r.strRegistNo, c.registNo);
  }
}

// The summary holds fixed-width fields. These are the accept number at 0 (37 bytes), the customer
// name at 37, the car name at 67, four registration pieces at 117, 125, 131 and 135 that are
// joined into strRegistNo, and two flag bytes at 145 and 146. A field that fills its width has no
// NUL, so the width alone ends it.
TEST(HeaderSummary, TheShortForm) {
  char buffer[512] = {};
  std::memcpy(buffer, std::string(37, 'A').data(), 37);  // fills its field: no NUL
  std::memcpy(buffer + 37, "山田", 4);
  std::memcpy(buffer + 67, "カローラ", 8);
  std::memcpy(buffer + 117, "品川", 4);
  std::memcpy(buffer + 125, "300", 3);
  std::memcpy(buffer + 131, "あ", 2);
  std::memcpy(buffer + 135, "1234567890", 10);  // fills its field
  struct Case {
    const char* name;
    unsigned char flag0, flag1;
    bool before, after;
  } cases[] = {{"0 1 sets", 0, 1, false, true}, {"0 0 clears", 0, 0, true, false},
               {"1 1 leaves it set", 1, 1, true, true}, {"0 2 leaves it clear", 0, 2, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Flag byte 145 sits right after the ten digits. In the "1 1" case a nonzero byte follows
    // them, yet strRegistNo still ends at "1234567890".
    buffer[145] = static_cast<char>(c.flag0);
    buffer[146] = static_cast<char>(c.flag1);
    CVekHeaderData r;
    r.bLinkFile = c.before;
    // In these cases only flag0 of 0 changes bLinkFile: flag1 of 1 sets it and flag1 of 0 clears
    // it. Flags 1 1 and 0 2 leave it as it was before.
    r.ReadHeaderSummary(buffer);
    EXPECT_EQ(r.strAcceptNo, std::string(37, 'A'));
    EXPECT_EQ(r.strCustomerName, "山田");
    EXPECT_EQ(r.strCarName, "カローラ");
    EXPECT_EQ(r.strRegistNo, "品川300あ1234567890");
    EXPECT_EQ(r.bLinkFile, c.after);
  }
}

// The system folder has "VekExtractTemp" appended after a single slash, whether it came with none,
// one or two trailing slashes. "/" gives "/VekExtractTemp", and ExtractPathOf adds "/" and the
// file name to that folder.
TEST(ExtractPath, OneTrailingDelimiterGoes) {
  struct Case {
    const char* system;
    const char* folder;
  } cases[] = {{"/home/u/zentrovia/", "/home/u/zentrovia/VekExtractTemp"},
               {"/home/u/zentrovia", "/home/u/zentrovia/VekExtractTemp"},
               {"/home/u/zentrovia//", "/home/u/zentrovia/VekExtractTemp"},
               {"/", "/VekExtractTemp"}};
  for (const Case& c : cases) {
    EXPECT_EQ(tamsel::ExtractFolder(c.system), c.folder) << c.system;
    EXPECT_EQ(tamsel::ExtractPathOf(c.system, "a.vek"), std::string(c.folder) + "/a.vek") << c.system;
  }
  // FileNameOf returns what follows the last slash, or the whole string when there is none.
  EXPECT_EQ(tamsel::FileNameOf("/data/表示.vek"), "表示.vek");
  EXPECT_EQ(tamsel::FileNameOf("plain.vek"), "plain.vek");
}

}  // namespace
