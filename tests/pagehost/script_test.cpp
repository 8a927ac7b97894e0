// The script parser: every command as scripts write it, and the lines it refuses with their reason.
#include "script.h"

#include <gtest/gtest.h>

#include "platform/text.h"
#include "test_support.h"

namespace {

using namespace pagehost;
using platform::ui::BoxAnswer;
using testing_support::Show;

// Converts CP932 text to UTF-8 and fails the running test if that conversion fails. The Japanese
// literals in this file are CP932 bytes, so a case whose line holds them passes through here:
// ParseScript is given UTF-8.
std::string Utf8(const std::string& cp932) {
  std::string out;
  EXPECT_TRUE(platform::Cp932ToUtf8(cp932, out));
  return out;
}

// One script line and the one command it must give. Expected values written as plain literals stay
// in CP932 bytes, so a text or file value is expected back in CP932.
struct ParsedCase {
  const char* name;
  std::string line;  // UTF-8
  Command expected;  // line is 1
};

// Googletest prints a parameter through this overload, so a failing case is shown by its name and
// not by the bytes of its fields.
void PrintTo(const ParsedCase& c, std::ostream* os) { *os << c.name; }

Command Make(CommandKind kind, std::string object = {}) {
  Command c;
  c.kind = kind;
  c.line = 1;
  c.object = std::move(object);
  return c;
}

// Applies the setter to a copy and returns it, so a case can adjust its expected command inside
// the braced list of cases.
Command With(Command c, const std::function<void(Command&)>& set) {
  set(c);
  return c;
}

// Compares field by field, so a failure names the field that differs.
void ExpectSame(const Command& a, const Command& b) {
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.line, b.line);
  EXPECT_EQ(a.object, b.object);
  EXPECT_EQ(a.control, b.control);
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.ctrl, b.ctrl);
  EXPECT_EQ(a.shift, b.shift);
  // Text is compared as Show renders it, so bytes outside ASCII read plainly in a failure.
  EXPECT_EQ(Show(a.text), Show(b.text));
  // hasText is set only in the file and wait cases: a file path sets it and "file Cancel" does
  // not. A text command's value leaves it false even when a value is given.
  EXPECT_EQ(a.hasText, b.hasText);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.paths, b.paths);
  EXPECT_EQ(a.answer, b.answer);
}

class ScriptLine : public testing::TestWithParam<ParsedCase> {};

TEST_P(ScriptLine, ParsesToItsCommand) {
  std::vector<Command> commands;
  std::string error;
  ASSERT_TRUE(ParseScript(GetParam().line, commands, error)) << error;
  // Each case is one line, so exactly one command must come back.
  ASSERT_EQ(commands.size(), 1u);
  ExpectSame(commands[0], GetParam().expected);
}

// The fourth argument names each test after its case, for example
// Commands/ScriptLine.ParsesToItsCommand/ShiftTab.
INSTANTIATE_TEST_SUITE_P(
    Commands, ScriptLine,
    testing::Values(
        ParsedCase{"Click", "click Quillon1 207", With(Make(CommandKind::Click, "Quillon1"), [](Command& c) { c.control = 207; })},
        ParsedCase{"ClickWithBlanksAndCr", "  click\tQ   1 \r", With(Make(CommandKind::Click, "Q"), [](Command& c) { c.control = 1; })},
        ParsedCase{"TextIsTheRestOfTheLineInShiftJis", Utf8("text Q 206 /データ/a  b "),
                   With(Make(CommandKind::Text, "Q"), [](Command& c) { c.control = 206; c.text = "/データ/a  b "; })},
        ParsedCase{"TextMayBeEmpty", "text Q 206", With(Make(CommandKind::Text, "Q"), [](Command& c) { c.control = 206; })},
        ParsedCase{"Check", "check Q 300 1", With(Make(CommandKind::Check, "Q"), [](Command& c) { c.control = 300; c.number = 1; })},
        ParsedCase{"Select", "select Q 431 3", With(Make(CommandKind::Select, "Q"), [](Command& c) { c.control = 431; c.number = 3; })},
        ParsedCase{"Key", "key Q 37", With(Make(CommandKind::Key, "Q"), [](Command& c) { c.number = 37; })},
        ParsedCase{"KeyWithCtrl", "key Q 67 CTRL", With(Make(CommandKind::Key, "Q"), [](Command& c) { c.number = 67; c.ctrl = true; })},
        ParsedCase{"ShiftTab", "key Q 9 shift", With(Make(CommandKind::Key, "Q"), [](Command& c) { c.number = 9; c.shift = true; })},
        ParsedCase{"KeyWithBoth", "key Q 9 shift ctrl", With(Make(CommandKind::Key, "Q"), [](Command& c) { c.number = 9; c.ctrl = c.shift = true; })},
        ParsedCase{"DropPathsByTab", Utf8("drop Q /a b.jpg\t/画像/c.jpg\t\t"),
                   With(Make(CommandKind::Drop, "Q"), [](Command& c) { c.paths = {"/a b.jpg", "/画像/c.jpg"}; })},
        ParsedCase{"AnswerAnyCase", "answer cancel", With(Make(CommandKind::Answer), [](Command& c) { c.answer = BoxAnswer::Cancel; })},
        ParsedCase{"AnswerYes", "answer Yes", With(Make(CommandKind::Answer), [](Command& c) { c.answer = BoxAnswer::Yes; })},
        ParsedCase{"FilePath", Utf8("file /tmp/見積 1.vek"),
                   With(Make(CommandKind::File), [](Command& c) { c.text = "/tmp/見積 1.vek"; c.hasText = true; })},
        ParsedCase{"FileCancel", "file Cancel", Make(CommandKind::File)},
        ParsedCase{"Wait", "wait Q OnStatusChanged", With(Make(CommandKind::Wait, "Q"), [](Command& c) { c.name = "OnStatusChanged"; })},
        ParsedCase{"WaitWithValue", Utf8("wait Q OnCallRegist a\tb 写真"),
                   With(Make(CommandKind::Wait, "Q"), [](Command& c) {
                     // The value is everything after the event name, tabs and inner blanks
                     // included.
                     c.name = "OnCallRegist";
                     c.text = "a\tb \xE5\x86\x99\xE7\x9C\x9F";  // kept in UTF-8
                     c.hasText = true;
                   })},
        ParsedCase{"Invoke", "invoke Q GetStatus", With(Make(CommandKind::Invoke, "Q"), [](Command& c) { c.name = "GetStatus"; })},
        ParsedCase{"Shot", "shot Q form", With(Make(CommandKind::Shot, "Q"), [](Command& c) { c.name = "form"; })},
        ParsedCase{"Pause", "pause 250", With(Make(CommandKind::Pause), [](Command& c) { c.number = 250; })},
        ParsedCase{"Quit", "quit", Make(CommandKind::Quit)}),
    [](const testing::TestParamInfo<ParsedCase>& i) { return std::string(i.param.name); });

TEST(Script, CommentsAndBlankLinesCountForNothingButTheirLine) {
  std::vector<Command> commands;
  std::string error;
  ASSERT_TRUE(ParseScript("# the form\n\n   # indented\r\nclick Q 1\n\t\ninvoke Q GetStatus", commands, error)) << error;
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].line, 4);
  EXPECT_EQ(commands[1].line, 6);
}

// error is the whole expected message, compared exactly.
struct RefusedCase {
  const char* name;
  std::string script;
  const char* error;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedScript : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedScript, SaysWhichLineAndWhy) {
  std::vector<Command> commands;
  std::string error;
  // A refused script returns false, and the message gives the line number, what is wrong, and the
  // command's usage in parentheses.
  EXPECT_FALSE(ParseScript(GetParam().script, commands, error));
  EXPECT_EQ(error, GetParam().error);
}

// The first case counts on past a good line. Command names must match in case ("Click" is
// unknown), while answer words and key modifiers take any case. Controls and pauses must fit 0 to
// 2147483647, so "-1" and the eleven-digit pause are refused alike, and a key code stops at 255.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedScript,
    testing::Values(
        RefusedCase{"Unknown", "quit\nClick Q 1", "line 2: unknown command \"Click\""},
        RefusedCase{"NoObject", "click", "line 1: no OBJECT (click OBJECT CONTROL)"},
        RefusedCase{"ControlNoNumber", "click Q ok", "line 1: CONTROL \"ok\" is no number from 0 to 2147483647 (click OBJECT CONTROL)"},
        RefusedCase{"NegativeControl", "click Q -1", "line 1: CONTROL \"-1\" is no number from 0 to 2147483647 (click OBJECT CONTROL)"},
        RefusedCase{"TooMuch", "click Q 1 2", "line 1: \"2\" is too much (click OBJECT CONTROL)"},
        RefusedCase{"CheckTwo", "check Q 5 2", "line 1: the state \"2\" is no number from 0 to 1 (check OBJECT CONTROL 0|1)"},
        RefusedCase{"KeyTooLarge", "key Q 256", "line 1: VK \"256\" is no number from 0 to 255 (key OBJECT VK [ctrl] [shift])"},
        RefusedCase{"KeyNotCtrl", "key Q 67 alt", "line 1: \"alt\" is not ctrl or shift (key OBJECT VK [ctrl] [shift])"},
        RefusedCase{"KeyCtrlTwice", "key Q 67 ctrl CTRL", "line 1: \"CTRL\" is given twice (key OBJECT VK [ctrl] [shift])"},
        RefusedCase{"DropNothing", "drop Q \t", "line 1: no PATH (drop OBJECT PATH...)"},
        RefusedCase{"AnswerUnknown", "answer Maybe", "line 1: \"Maybe\" is no answer (answer OK|Cancel|Yes|No)"},
        RefusedCase{"FileNothing", "file", "line 1: no PATH (file PATH|cancel)"},
        RefusedCase{"WaitNoEvent", "wait Q", "line 1: no EVENT (wait OBJECT EVENT [VALUE])"},
        RefusedCase{"TextNotShiftJis", "text Q 1 \xF0\x9F\x98\x80",
                    "line 1: VALUE has a character with no Shift_JIS form (text OBJECT CONTROL VALUE)"},
        RefusedCase{"PauseHuge", "pause 99999999999", "line 1: MS \"99999999999\" is no number from 0 to 2147483647 (pause MS)"},
        RefusedCase{"QuitWithMore", "quit now", "line 1: \"now\" is too much (quit)"}),
    [](const testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

}  // namespace
