/*
 * Checks how message definitions of the form 'text',type,[buttons],default are parsed. Also checks
 * how TOvMessageDlg finds its Msg folder, maps an error id through OvErrID.ini to a message id and
 * formats that id's text from OvMsgStr.ini. GetMessageID is the call that settles MessageFolder. A
 * TOvException raised with an error id and arguments carries its place, its ids and the last
 * error, and its what() returns the formatted message.
 */
#include "UBL_OvMessageDlg.h"

#include <gtest/gtest.h>

#include "UBL_OvException.h"
#include "UBL_OvLog.h"
#include "hestrel_test_support.h"
#include "platform/folders.h"

namespace {

using testing_support::Show;

TEST(OvParseMessageDefinition, TextPiecesAndFields) {
  struct Case {
    const char* name;
    const char* definition;
    const char* text;
    const char* type;
    const char* defaultButton;
  } cases[] = {
      {"one piece", "'x=%d',mtError,[mbOK],mbOK", "x=%d", "mtError", "mbOK"},
      {"pieces joined by plus", "'a' + 'b',mtWarning,[mbOK],mbOK", "a\r\nb", "mtWarning", "mbOK"},
      {"adjacent quotes make one piece", "'a' 'b',mtInformation,[mbOK],mbOK", "ab", "mtInformation", "mbOK"},
      {"doubled quote is no escape", "'it''s',mtError,[mbOK],mbOK", "its", "mtError", "mbOK"},
      {"comma inside quotes", "'a,b',mtError,[mbOK],mbOK", "a,b", "mtError", "mbOK"},
      {"type without regard to case", "'t',MTCONFIRMATION,[mbYes,mbNo],mbNo", "t", "mtConfirmation", "mbNo"},
      {"unknown type", "'t',mtOdd,[mbOK],mbOK", "t", "mtInformation", "mbOK"},
      {"no fields", "'only'", "only", "mtInformation", ""},
      {"text outside quotes is dropped", "abc,mtError", "", "mtError", ""},
      {"double-byte text", "'見積''ファイル',mtError,[mbOK],mbOK", "見積ファイル", "mtError", "mbOK"},
  };
  // Pieces joined by + are separated by CR LF, while adjacent quoted pieces join directly, so
  // 'it''s' gives its. An unknown or missing type becomes mtInformation, and with no fields
  // DefaultButton is empty.
  for (const auto& c : cases) {
    hestrel::TOvMessageDefinition d = hestrel::OvParseMessageDefinition(c.definition);
    EXPECT_EQ(d.Text, c.text) << c.name << ": " << Show(d.Text);
    EXPECT_EQ(d.DlgType, c.type) << c.name;
    EXPECT_EQ(d.DefaultButton, c.defaultButton) << c.name;
  }
  // Unknown button names are dropped and the space after a comma is ignored.
  EXPECT_EQ(hestrel::OvParseMessageDefinition("'t',mtError,[mbYes, mbNo,mbBogus],mbYes").Buttons,
            (std::vector<std::string>{"mbYes", "mbNo"}));
}

class MessageDlgTest : public hestrel_test::HestrelTest {
 protected:
  void WriteMessages(const std::string& folder, const std::string& errIds, const std::string& messages) {
    platform::MakeFolders(folder);
    testing_support::WriteRaw(folder + "/OvErrID.ini", "[ErrorID]\r\n" + errIds);
    testing_support::WriteRaw(folder + "/OvMsgStr.ini", "[MessageID]\r\n" + messages);
  }
  std::string Text(const char* id, std::initializer_list<hestrel::TOvArg> args) {
    // Passes the braced arguments to GetMessageText as a TOvArgs built from their start and count.
    return dlg.GetMessageText(id, hestrel::TOvArgs(args.begin(), args.size()));
  }
  hestrel::TOvMessageDlg dlg;
};

TEST_F(MessageDlgTest, MessageFolderFromTheApplicationPathWithOrWithoutDelimiter) {
  WriteMessages(root / "app/Bin/Msg", "", "");
  // Both spellings of the application path must give root/app/Bin/Msg/ with a single delimiter.
  for (const std::string& app : {root / "app", root / "app/"}) {
    hestrel::TOvMessageDlg fresh;
    SetApplicationPath(app);
    fresh.GetMessageID("E00002");
    EXPECT_EQ(fresh.MessageFolder, root / "app/Bin/Msg/") << app;
  }
}

TEST_F(MessageDlgTest, MessageFolderFallsBackToTheHostProgram) {
  // The application path has no Bin/Msg, so host/Msg under root is used.
  SetApplicationPath(root / "nowhere");
  dlg.GetMessageID("E00002");
  EXPECT_EQ(dlg.MessageFolder, root / "host/Msg/");
  // The current folder's Msg is used while it exists.
  platform::MakeFolder("Msg");
  // Once Msg exists in the current folder, a new dialog takes the relative ./Msg/ ahead of the
  // host folder.
  hestrel::TOvMessageDlg local;
  local.GetMessageID("E00002");
  EXPECT_EQ(local.MessageFolder, "./Msg/");
}

TEST_F(MessageDlgTest, IdsAndTexts) {
  WriteMessages("Msg", "E00002=M0002\r\nE00003=\r\n",
                "M0002='ファイルがありません: %s',mtError,[mbOK],mbOK\r\n"
                "x='x=%d',mtError,[mbOK],mbOK\r\nbad='n=%d',mtError,[mbOK],mbOK\r\n");
  // An empty id gives empty, and an id whose mapping is empty or missing comes back unchanged.
  EXPECT_EQ(dlg.GetMessageID(""), "");
  EXPECT_EQ(dlg.GetMessageID("E00002"), "M0002");
  EXPECT_EQ(dlg.GetMessageID("E00003"), "E00003");  // empty value
  EXPECT_EQ(dlg.GetMessageID("E00126"), "E00126");  // no key
  EXPECT_EQ(Text("x", {5}), "x=5");
  EXPECT_EQ(Text("M0002", {"a.vek"}), "ファイルがありません: a.vek");
  // An empty or unknown message id gives empty text.
  EXPECT_EQ(Text("", {5}), "");
  EXPECT_EQ(Text("missing", {5}), "");
  // A definition that does not fit its arguments never throws: its text stays unformatted.
  EXPECT_EQ(Text("bad", {"text"}), "n=%d");
  EXPECT_EQ(Text("bad", {}), "n=%d");
}

TEST_F(MessageDlgTest, MissingMessageFiles) {
  // With no message files anywhere, the id comes back unchanged and the text is empty.
  EXPECT_EQ(dlg.GetMessageID("E00087"), "E00087");
  EXPECT_EQ(Text("E00087", {"x"}), "");
}

TEST_F(MessageDlgTest, ExceptionCarriesLocationIdsAndMessage) {
  WriteMessages(root / "host/Msg", "E00002=M0002\r\n", "M0002='no %s',mtError,[mbOK],mbOK\r\n");
  Load();
  platform::SetLastError(13);
  // Plus 2 is the line of the throw, two lines further down.
  const int raisedAt = __LINE__ + 2;
  try {
    throw hestrel::TOvException("TSome", "the detail", {"a.vek"}, "E00002", "Method");
  } catch (const hestrel::TOvException& e) {
    EXPECT_EQ(e.UnitFile, "UBL_OvMessageDlg_test.cpp");
    EXPECT_EQ(e.ClassName, "TSome");
    EXPECT_EQ(e.MethodName, "Method");
    EXPECT_EQ(e.Line, raisedAt);
    EXPECT_EQ(e.ErrorID, "E00002");
    EXPECT_EQ(e.LastError, 13);
    EXPECT_EQ(e.MessageID, "M0002");
    EXPECT_EQ(e.Detail, "the detail");
    // what() is M0002's text with a.vek in place of %s, reached through the E00002 mapping.
    EXPECT_STREQ(e.what(), "no a.vek");
    return;
  }
  ADD_FAILURE() << "not raised";
}

}  // namespace
