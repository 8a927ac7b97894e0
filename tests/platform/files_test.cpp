/*
 * Tests the platform file layer, which takes CP932 paths, stores names on disk in UTF-8, finds
 * names in any case, and treats the two Unicode forms of some CP932 characters as one name. Each
 * FilesTest case works in its own temporary folder. The helpers write, read and look at the disk
 * directly with UTF-8 paths, so every check compares what the layer did against the disk itself.
 * Fault injection is global and counted per FileOp, which is why TearDown clears it after each
 * test. The file ends with the clock conversions: local time to file time, and local time to DOS
 * date and time.
 */
#include "platform/attributes.h"
#include "platform/files.h"
#include "platform/folder_search.h"
#include "platform/folders.h"
#include "platform/temporary_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "test_support.h"

namespace {

using platform::FileOp;
using platform::RenameResult;
using testing_support::ReadRaw;
using testing_support::TimeZoneScope;
using testing_support::Show;
using testing_support::Utf8;
using testing_support::WriteRaw;
using Names = std::vector<std::string>;

class FilesTest : public ::testing::Test {
 protected:
  // Armed faults and call counts outlive a test, so they are cleared here; otherwise a fault a
  // test left unfired would fail the next test's first call of that kind.
  void TearDown() override { platform::ClearFaults(); }

  // A CP932 path in the test's folder.
  std::string P(std::string_view name) const { return dir / name; }
  // Writes a file without the layer.
  void Make(std::string_view name, std::string_view bytes = "x") const { WriteRaw(Utf8(P(name)), bytes); }
  // Reads the file's bytes without the layer, so the result shows what is really on disk.
  std::string Raw(std::string_view name) const { return ReadRaw(Utf8(P(name))); }
  // Uses symlink_status so that a link is not followed: a dangling link counts as on disk, and a
  // link to a folder counts as the link itself.
  bool OnDisk(std::string_view name) const {
    std::error_code ec;
    return std::filesystem::symlink_status(Utf8(P(name)), ec).type() != std::filesystem::file_type::not_found;
  }
  // Keeps only the names and drops the unlisted entries, so a failed search and a search that
  // matched nothing both give an empty list.
  static Names Find(const std::string& pattern) {
    std::vector<platform::FindEntry> found;
    Names names;
    std::vector<platform::UnlistedEntry> unlisted;
    if (platform::FindFiles(pattern, found, unlisted)) {
      for (const auto& e : found) names.push_back(e.name);
    }
    return names;
  }
  // Builds the readable list that follows a failed expectation about found names.
  static std::string Joined(const Names& names) {
    std::string s;
    for (const std::string& n : names) s += Show(n) + " ";
    return s;
  }

  testing_support::TempFolder dir;
};

// A byte-by-byte scan would take the second byte of these characters for a path separator or a
// "|". The layer must keep each two-byte character whole through making, writing, searching,
// sizing, reading, renaming, resolving and deleting.
TEST_F(FilesTest, NamesWithTrailBytes5CAnd7C) {
  const std::string folder = P("表ソ");  // 95 5C 83 5C: both trail bytes are "\"
  ASSERT_TRUE(platform::MakeFolder(folder));
  const std::string file = folder + "/ポ|.txt";  // 83 7C and a "|" of its own
  ASSERT_TRUE(platform::WriteFile(file, "data", 4));
  EXPECT_EQ(ReadRaw(dir.path() + "/\xE8\xA1\xA8\xE3\x82\xBD/\xE3\x83\x9D|.txt"), "data") << "UTF-8 names on disk";
  // A search of a folder's contents also yields "." and "..", and they come first.
  EXPECT_EQ(Find(folder + "/*"), (Names{".", "..", "ポ|.txt"}));
  EXPECT_EQ(Find(P("*ソ")), Names{"表ソ"});
  EXPECT_EQ(Find(P("?ソ")), Names{"表ソ"}) << "? is one character";
  EXPECT_EQ(platform::FileSize(file), 4);
  std::string back;
  ASSERT_TRUE(platform::ReadFile(file, back));
  EXPECT_EQ(back, "data");
  EXPECT_EQ(platform::Rename(file, folder + "/表.txt"), RenameResult::Done);
  EXPECT_TRUE(platform::IsFile(folder + "/表.txt"));
  // Only the extension differs in case here, and ResolveName gives back the spelling that is on
  // disk.
  EXPECT_EQ(platform::ResolveName(P("表ソ/表.TXT")), P("表ソ/表.txt"));
  EXPECT_TRUE(platform::DeleteTree(folder));
  EXPECT_FALSE(platform::Exists(folder));
}

// The name that has no CP932 form is left out of the found names; the test of unlisted entries
// below shows where it goes instead.
TEST_F(FilesTest, NameWithoutCp932FormIsSkipped) {
  Make("a.txt");
  WriteRaw(dir.path() + "/\xF0\x9F\x98\x80.txt", "emoji");
  EXPECT_EQ(Find(P("*")), (Names{".", "..", "a.txt"}));
}

TEST_F(FilesTest, PatternsMatchLikeTheSystemSearch) {
  for (const char* name : {"TEMP2.CAB", "temp10.cab", "EstimateData1.cab", "noext", "a.b.c", "表.txt"}) Make(name);
  ASSERT_TRUE(platform::MakeFolder(P("Sub")));
  // The expected order is dots first, then names compared in upper case: "A.B.C" <
  // "ESTIMATEDATA1.CAB" < "NOEXT" < "SUB" < "TEMP10.CAB" < "TEMP2.CAB" ('1' before '2'), and the
  // double-byte name last because its bytes lie above ASCII.
  const Names all = {".", "..", "a.b.c", "EstimateData1.cab", "noext", "Sub", "temp10.cab", "TEMP2.CAB", "表.txt"};
  struct Case {
    const char* name;
    const char* pattern;
    Names found;
  } cases[] = {
      {"ExactNameInOtherCase", "TEMP2.cab", {"TEMP2.CAB"}},
      {"StarWithoutCase", "temp*.CAB", {"temp10.cab", "TEMP2.CAB"}},
      {"QuestionIsOneCharacter", "TEMP?.CAB", {"TEMP2.CAB"}},
      {"QuestionOnADoubleByteCharacter", "?.TXT", {"表.txt"}},
      {"PrefixStar", "EstimateData*.cab", {"EstimateData1.cab"}},
      {"StarDotStarIsAll", "*.*", all},
      {"StarIsAll", "*", all},
      {"NameDotStarMatchesNoExtension", "noext.*", {"noext"}},
      {"LastDotCounts", "*.c", {"a.b.c"}},
      {"FolderByName", "sub", {"Sub"}},
      {"NothingMatches", "*.zip", {}},
      {"TrailingDelimiterFindsNothing", "Sub/", {}},
      {"EmptyFolderYieldsDots", "Sub/*", {".", ".."}},
      {"FolderInOtherCase", "SUB/*", {".", ".."}},
      {"MissingFolder", "None/*", {}},
  };
  for (const Case& c : cases) {
    Names found = Find(P(c.pattern));
    EXPECT_EQ(found, c.found) << c.name << ": " << Joined(found);
    // Exists takes a wildcard pattern too. It is true exactly when a search by that pattern finds
    // something, even "Sub/", which names a real folder.
    EXPECT_EQ(platform::Exists(P(c.pattern)), !c.found.empty()) << c.name;
  }
  std::vector<platform::FindEntry> entries;
  std::vector<platform::UnlistedEntry> unlisted;
  // Only "Sub" starts with s in any case, so this single entry must be flagged as a folder.
  ASSERT_TRUE(platform::FindFiles(P("s*"), entries, unlisted));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].isFolder);
  // The file is rewritten with five bytes so that the size check cannot pass by chance. The search
  // uses lower case, and entries reuses the vector from the previous search.
  Make("TEMP2.CAB", "12345");
  ASSERT_TRUE(platform::FindFiles(P("temp2.cab"), entries, unlisted));
  EXPECT_FALSE(entries[0].isFolder);
  EXPECT_EQ(entries[0].size, 5);
}

// Upper-casing decides where "_x" goes: '_' is 0x5F, above 'C' (0x43) but below 'a' (0x61), so a
// lower-case comparison would put it before "a". "A" and "a" compare equal in upper case, and here
// "A" comes first. ".hidden" follows the dots because '.' is below every letter.
TEST_F(FilesTest, SearchOrderIsDotsThenUpperCasedByteOrder) {
  for (const char* name : {"b", "A", "a", "C", "_x", "表", ".hidden"}) Make(name);
  const Names expected = {".", "..", ".hidden", "A", "a", "b", "C", "_x", "表"};
  EXPECT_EQ(Find(P("*")), expected) << Joined(Find(P("*")));
  // "*.*" matches names without a dot as well, so it gives the same list as "*".
  EXPECT_EQ(Find(P("*.*")), expected);
}

// What a folder holds that the system's text cannot name is handed to the caller, never dropped: names without a
// CP932 form, bytes that are not UTF-8, a "\\" (the separator of the system's paths, also the CP932 form of ¥),
// and the second of two names whose CP932 forms are one.
TEST_F(FilesTest, EntriesWithoutANameAreHandedOverNotDropped) {
  // The names are written in UTF-8 with raw bytes, because the layer itself cannot create most of
  // them.
  const std::string root = Utf8(dir.path()) + "/";
  for (const char* name : {"ok.jpg", "\xF0\x9F\x98\x80.jpg", "\xFF.jpg", "a\\b.jpg", "y\xC2\xA5z.jpg",
                           "\xE3\x80\x9C.jpg", "\xEF\xBD\x9E.jpg"}) {
    WriteRaw(root + name, "x");
  }
  const Names named = {"ok.jpg", "\x81\x60.jpg"};  // the second: the U+FF5E file, which its CP932 name finds
  // Unlisted names show unconvertible parts readably as bracketed code point or byte tokens. A
  // "\\" in a name is reported as it stands. Of the two names that share one CP932 form, the one
  // not found appears here under that shared CP932 name.
  const Names unnamed = {"[U+1F600].jpg", "[xFF].jpg", "\x81\x60.jpg", "a\\b.jpg", "y\\z.jpg"};
  auto sorted = [](Names n) {
    std::sort(n.begin(), n.end());
    return n;
  };
  std::vector<platform::FindEntry> found;
  std::vector<platform::UnlistedEntry> unlisted;
  ASSERT_TRUE(platform::FindFiles(P("*.jpg"), found, unlisted));
  Names foundNames, unlistedNames;
  for (const auto& e : found) foundNames.push_back(e.name);
  for (const auto& u : unlisted) {
    unlistedNames.push_back(u.name);
    // Every unlisted entry carries EILSEQ as its reason, so a caller can tell these apart from
    // other failures.
    EXPECT_EQ(u.error, EILSEQ) << Show(u.name);
  }
  EXPECT_EQ(sorted(foundNames), named);
  EXPECT_EQ(sorted(unlistedNames), sorted(unnamed));

  std::vector<platform::FolderName> listed;
  // unlisted still holds the search's five entries when this call starts. Its size afterwards
  // equals the unnamed count, so ListFolder replaces the list instead of appending to it.
  ASSERT_TRUE(platform::ListFolder(dir.path(), listed, unlisted));
  Names listedNames;
  for (const auto& n : listed) listedNames.push_back(n.name);
  EXPECT_EQ(sorted(listedNames), named);
  EXPECT_EQ(unlisted.size(), unnamed.size());

  // A search that meets only such a file found something: the caller must hear of it.
  ASSERT_TRUE(platform::MakeFolder(P("only")));
  WriteRaw(root + "only/\xF0\x9F\x98\x80.jpg", "x");
  // found and unlisted are reused here as well. found ending empty shows that FindFiles clears it
  // before filling it.
  ASSERT_TRUE(platform::FindFiles(P("only/*.jpg"), found, unlisted));
  EXPECT_TRUE(found.empty());
  ASSERT_EQ(unlisted.size(), 1u);
  // Exists counts an unlisted entry as a match, so a folder holding only unnamable files is not
  // mistaken for one that matched nothing.
  EXPECT_TRUE(platform::Exists(P("only/*.jpg")));
}

// The CP932 characters whose two Unicode forms differ are found under either, as ASCII case is: a name typed by
// a Japanese input method on Linux (the JIS form) is found by its CP932 name, whose conversion is the Windows form.
// A file the layer makes takes the Windows form.
TEST_F(FilesTest, EitherUnicodeFormOfACp932CharacterFindsTheName) {
  // jis and windows are the two UTF-8 spellings of one CP932 character; cp932 is the spelling
  // callers of the layer use.
  struct Case {
    const char* character;
    const char* jis;      // UTF-8
    const char* windows;  // UTF-8
    const char* cp932;
  } cases[] = {
      {"wave dash", "\xE3\x80\x9C", "\xEF\xBD\x9E", "\x81\x60"},
      {"minus", "\xE2\x88\x92", "\xEF\xBC\x8D", "\x81\x7C"},
      {"double vertical line", "\xE2\x80\x96", "\xE2\x88\xA5", "\x81\x61"},
      {"cent", "\xC2\xA2", "\xEF\xBF\xA0", "\x81\x91"},
      {"pound", "\xC2\xA3", "\xEF\xBF\xA1", "\x81\x92"},
      {"not", "\xC2\xAC", "\xEF\xBF\xA2", "\x81\xCA"},
      {"em dash", "\xE2\x80\x94", "\xE2\x80\x95", "\x81\x5C"},
  };
  const std::string root = Utf8(dir.path()) + "/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    // The file on disk gets the JIS spelling, as if typed on Linux, while the layer is only ever
    // given the CP932 spelling in name.
    const std::string onDisk = std::string("f") + c.jis + "g.txt", name = std::string("f") + c.cp932 + "g.txt";
    WriteRaw(root + onDisk, "typed on Linux");
    std::string read;
    // Conversion of the CP932 name produces the Windows form, so this read succeeds only if the
    // lookup also accepts the JIS form.
    ASSERT_TRUE(platform::ReadFile(P(name), read));
    EXPECT_EQ(read, "typed on Linux");
    EXPECT_TRUE(platform::IsFile(P(name)));
    std::vector<platform::FindEntry> found;
    std::vector<platform::UnlistedEntry> unlisted;
    ASSERT_TRUE(platform::FindFiles(P(std::string("f") + c.cp932 + "*"), found, unlisted));
    ASSERT_EQ(found.size(), 1u);
    // The found name is reported in CP932, the same for either on-disk form.
    EXPECT_EQ(found[0].name, name);
    EXPECT_TRUE(unlisted.empty());
    // Written under its CP932 name, the same file changes; no second one appears beside it.
    ASSERT_TRUE(platform::WriteFile(P(name), "changed", 7));
    EXPECT_EQ(ReadRaw(root + onDisk), "changed");
    // Writing under the CP932 name changed the JIS-named file; this check shows no Windows-named
    // twin was created beside it.
    EXPECT_FALSE(std::filesystem::exists(root + "f" + c.windows + "g.txt"));
    // Taken under either form.
    Make("other.txt");
    // Rename never replaces, and the JIS-named file counts as the target, so the result is Exists
    // and not Done.
    EXPECT_EQ(platform::Rename(P("other.txt"), P(name)), RenameResult::Exists);
    EXPECT_FALSE(platform::MakeFolder(P(name)));
    ASSERT_TRUE(platform::DeleteFile(P(name)));
    // Deleting by the CP932 name removes the JIS-named file.
    EXPECT_FALSE(std::filesystem::exists(root + onDisk));
    ASSERT_TRUE(platform::DeleteFile(P("other.txt")));
    // Made new: the Windows form.
    ASSERT_TRUE(platform::WriteFile(P(name), "new", 3));
    // With no matching file on disk, a name the layer creates takes the Windows form that the
    // conversion gives.
    EXPECT_EQ(ReadRaw(root + "f" + c.windows + "g.txt"), "new");
  }
}

TEST_F(FilesTest, RenameNeverReplaces) {
  Make("a.txt", "A");
  Make("b.txt", "B");
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    RenameResult result;
  } cases[] = {
      {"OntoAnExistingFile", "a.txt", "b.txt", RenameResult::Exists},
      {"OntoACaseVariant", "a.txt", "B.TXT", RenameResult::Exists},
      {"MissingSource", "none.txt", "c.txt", RenameResult::Missing},
      {"IntoAMissingFolder", "a.txt", "none/c.txt", RenameResult::Failed},
  };
  for (const Case& c : cases) {
    // A missing target folder gives Failed and not Missing; Missing is kept for a source that does
    // not exist.
    EXPECT_EQ(platform::Rename(P(c.from), P(c.to)), c.result) << c.name;
    // Every refused rename must leave both files' contents as they were and create no c.txt.
    EXPECT_EQ(Raw("a.txt"), "A") << c.name;
    EXPECT_EQ(Raw("b.txt"), "B") << c.name;
    EXPECT_FALSE(OnDisk("c.txt")) << c.name;
  }
  // A source named in another case, and a read-only one, are renamed.
  ASSERT_TRUE(platform::SetAttributes(P("a.txt"), platform::kAttrReadOnly));
  EXPECT_EQ(platform::Rename(P("A.TXT"), P("c.txt")), RenameResult::Done);
  EXPECT_EQ(Raw("c.txt"), "A");
  EXPECT_FALSE(OnDisk("a.txt"));
  ASSERT_TRUE(platform::MakeFolder(P("f")));
  // Folders rename like files.
  EXPECT_EQ(platform::Rename(P("f"), P("g")), RenameResult::Done);
  EXPECT_TRUE(platform::IsFolder(P("g")));
  // The replacing rename is the one that replaces.
  EXPECT_TRUE(platform::RenameReplacing(P("c.txt"), P("b.txt")));
  EXPECT_EQ(Raw("b.txt"), "A");
}

TEST_F(FilesTest, DeleteTreeDeletesReadOnlyEntriesAndNeverFollowsLinks) {
  testing_support::TempFolder outside;
  WriteRaw(outside / "keep.txt", "kept");
  const std::string tree = P("tree");
  // Read-only folders at two levels and read-only files inside them make sure DeleteTree can empty
  // a folder that the permission bits alone would block.
  ASSERT_TRUE(platform::MakeFolders(tree + "/sub/deeper"));
  ASSERT_TRUE(platform::WriteFile(tree + "/ro.txt", "r", 1));
  ASSERT_TRUE(platform::WriteFile(tree + "/sub/ro2.txt", "r", 1));
  ASSERT_TRUE(platform::SetAttributes(tree + "/ro.txt", platform::kAttrReadOnly | platform::kAttrHidden));
  ASSERT_TRUE(platform::SetAttributes(tree + "/sub/ro2.txt", platform::kAttrReadOnly));
  ASSERT_TRUE(platform::SetAttributes(tree + "/sub/deeper", platform::kAttrReadOnly));
  ASSERT_TRUE(platform::SetAttributes(tree + "/sub", platform::kAttrReadOnly));
  // Links to a folder, to a file, and to nothing: each must be removed as a link, and the outside
  // folder and keep.txt must survive.
  std::filesystem::create_directory_symlink(outside.path(), Utf8(tree + "/link"));
  std::filesystem::create_symlink(outside / "keep.txt", Utf8(tree + "/filelink"));
  std::filesystem::create_symlink(outside / "none", Utf8(tree + "/dangling"));
  // IsFolder follows the link, yet DeleteTree must not descend into it.
  ASSERT_TRUE(platform::IsFolder(tree + "/link"));
  ASSERT_TRUE(platform::IsSymbolicLink(tree + "/dangling"));

  EXPECT_TRUE(platform::DeleteTree(tree));
  EXPECT_FALSE(OnDisk("tree"));
  EXPECT_EQ(ReadRaw(outside / "keep.txt"), "kept");
  EXPECT_TRUE(std::filesystem::is_directory(outside.path()));

  // A tree that no longer exists makes DeleteTree return false.
  EXPECT_FALSE(platform::DeleteTree(tree)) << "nothing to delete";
  Make("file.txt");
  // DeleteTree also takes a plain file.
  EXPECT_TRUE(platform::DeleteTree(P("file.txt")));
  EXPECT_FALSE(OnDisk("file.txt"));
  // A link given itself is removed as a link.
  std::filesystem::create_directory_symlink(outside.path(), Utf8(P("top")));
  // A link given as the tree's root is removed, and the folder it points to is left whole.
  EXPECT_TRUE(platform::DeleteTree(P("top")));
  EXPECT_FALSE(OnDisk("top"));
  EXPECT_EQ(ReadRaw(outside / "keep.txt"), "kept");
}

TEST_F(FilesTest, FaultsReachEveryKindOfOperation) {
  struct Case {
    const char* name;
    FileOp op;
    std::function<bool()> act;
    // act returns true on success. unchanged checks what a failed call of act must have left in
    // place.
    std::function<bool()> unchanged;  // what the failed call must have left as it was
  };
  const std::string f = P("f.txt"), d = P("d");
  auto fileIsOld = [&] { return Raw("f.txt") == "old"; };
  auto folderIsThere = [&] { return platform::IsFolder(d); };
  // The last-write time that SetFileTimes tries to set. unchanged requires the file's own time,
  // freshly written each round, to differ from it.
  platform::FileTime then{1600000000, 0};
  const Case cases[] = {
      {"OpenForReading", FileOp::Open, [&] { return platform::File::Open(f, platform::OpenMode::Read) != nullptr; },
       fileIsOld},
      {"OpenForWriting", FileOp::Open, [&] { return platform::WriteFile(f, "new", 3); }, fileIsOld},
      {"Read", FileOp::Read, [&] { std::string s; return platform::ReadFile(f, s) && s == "old"; }, fileIsOld},
      {"ReadPart", FileOp::Read, [&] { std::string s; return platform::ReadFilePart(f, 1, 2, s) && s == "ld"; },
       fileIsOld},
      {"Write", FileOp::Write, [&] { return platform::AppendFile(f, "+", 1); }, fileIsOld},
      {"WriteOfAnAtomicReplacement", FileOp::Write,
       [&] { return platform::ReplaceFileAtomically(f, "new", 3); }, fileIsOld},
      {"Rename", FileOp::Rename, [&] { return platform::Rename(f, P("g.txt")) == RenameResult::Done; },
       [&] { return fileIsOld() && !OnDisk("g.txt"); }},
      {"RenameReplacing", FileOp::Rename, [&] { return platform::RenameReplacing(f, P("g.txt")); },
       [&] { return fileIsOld() && !OnDisk("g.txt"); }},
      {"DeleteFile", FileOp::Delete, [&] { return platform::DeleteFile(f); }, fileIsOld},
      {"RemoveFolder", FileOp::Delete, [&] { return platform::RemoveFolder(d); }, folderIsThere},
      {"DeleteTree", FileOp::Delete, [&] { return platform::DeleteTree(d); }, folderIsThere},
      {"MakeFolder", FileOp::MakeFolder, [&] { return platform::MakeFolder(P("new")); },
       [&] { return !OnDisk("new"); }},
      {"MakeFolders", FileOp::MakeFolder, [&] { return platform::MakeFolders(P("new/deeper")); },
       [&] { return !OnDisk("new"); }},
      {"FileSize", FileOp::Size, [&] { return platform::FileSize(f) == 3; }, fileIsOld},
      {"SizeOfAnOpenFile", FileOp::Size,
       [&] {
         auto file = platform::File::Open(f, platform::OpenMode::Read);
         return file && file->Size() == 3;
       },
       fileIsOld},
      {"SetAttributes", FileOp::SetAttributes, [&] { return platform::SetAttributes(f, platform::kAttrReadOnly); },
       [&] { return platform::GetAttributes(f) == platform::kAttrNormal; }},
      {"SetFileTimes", FileOp::SetAttributes, [&] { return platform::SetFileTimes(f, nullptr, &then); },
       [&] {
         platform::FileTime w;
         return platform::GetFileTimes(f, nullptr, &w) && w.seconds != then.seconds;
       }},
      {"SetAttributesOfAnOpenFile", FileOp::SetAttributes,
       [&] {
         auto file = platform::File::Open(f, platform::OpenMode::Update);
         return file && file->SetAttributes(platform::kAttrReadOnly);
       },
       [&] { return platform::GetAttributes(f) == platform::kAttrNormal; }},
      {"SetTimesOfAnOpenFile", FileOp::SetAttributes,
       [&] {
         auto file = platform::File::Open(f, platform::OpenMode::Update);
         return file && file->SetTimes(nullptr, &then);
       },
       [&] {
         platform::FileTime w;
         return platform::GetFileTimes(f, nullptr, &w) && w.seconds != then.seconds;
       }},
  };
  // Each round starts the same way: the folder "new" and g.txt removed, f.txt holding "old", and
  // folder d present.
  for (const Case& c : cases) {
    std::error_code ec;
    std::filesystem::remove_all(Utf8(P("new")), ec);
    std::filesystem::remove(Utf8(P("g.txt")), ec);
    // The successful second act of the attribute cases leaves f.txt read-only. Without restoring
    // the mode bits, Make could not write f.txt again for the next case.
    if (OnDisk("f.txt")) chmod(Utf8(f).c_str(), 0644);
    Make("f.txt", "old");
    std::filesystem::create_directories(Utf8(d));
    platform::ClearFaults();
    // The first call of the case's kind after clearing is made to fail. SetLastError(0) ensures
    // the EIO checked below comes from that injected fault.
    platform::FailNthCall(c.op, 1);
    platform::SetLastError(0);
    EXPECT_FALSE(c.act()) << c.name;
    EXPECT_EQ(platform::LastError(), EIO) << c.name;
    EXPECT_TRUE(c.unchanged()) << c.name;
    // At least one call of the expected kind shows that the act really reached the operation the
    // case names.
    EXPECT_GE(platform::CallCount(c.op), 1) << c.name;
    EXPECT_TRUE(c.act()) << c.name << ": the fault fires once";
  }
}

TEST_F(FilesTest, FaultsCountCallsOfTheirKind) {
  // Writes are counted from this point: the third append fails, yet it still counts, so four
  // appends give a count of 4 and a file holding "124".
  platform::FailNthCall(FileOp::Write, 3);
  EXPECT_TRUE(platform::AppendFile(P("f.txt"), "1", 1));
  EXPECT_TRUE(platform::AppendFile(P("f.txt"), "2", 1));
  EXPECT_FALSE(platform::AppendFile(P("f.txt"), "3", 1));
  EXPECT_TRUE(platform::AppendFile(P("f.txt"), "4", 1));
  EXPECT_EQ(Raw("f.txt"), "124");
  EXPECT_EQ(platform::CallCount(FileOp::Write), 4);
  // FailFromCall fails every open from the second one on, unlike FailNthCall, which fails only the
  // nth.
  platform::FailFromCall(FileOp::Open, 2);
  EXPECT_TRUE(platform::File::Open(P("f.txt"), platform::OpenMode::Read));
  EXPECT_FALSE(platform::File::Open(P("f.txt"), platform::OpenMode::Read));
  EXPECT_FALSE(platform::File::Open(P("f.txt"), platform::OpenMode::Read));
  // After arming Open with 0, opens succeed again, so 0 turns off the fault that FailFromCall set.
  platform::FailNthCall(FileOp::Open, 0);
  EXPECT_TRUE(platform::File::Open(P("f.txt"), platform::OpenMode::Read));
  // Clearing faults also resets the call counts.
  platform::ClearFaults();
  EXPECT_EQ(platform::CallCount(FileOp::Write), 0);
}

// Probes whether the file system at this path keeps user extended attributes: it sets one on the
// path itself (lsetxattr does not follow links) and removes it. A refusal to set gives false.
bool KeepsExtendedAttributes(const std::string& systemPath) {
  if (lsetxattr(systemPath.c_str(), "user.vek.probe", "1", 1, 0) != 0) return false;
  lremovexattr(systemPath.c_str(), "user.vek.probe");
  return true;
}

TEST_F(FilesTest, Attributes) {
  Make("f.txt", "old");
  const std::string f = P("f.txt");
  EXPECT_EQ(platform::GetAttributes(f), platform::kAttrNormal);
  // Attributes are read under a name in another case too.
  EXPECT_EQ(platform::GetAttributes(P("F.TXT")), platform::kAttrNormal);
  // A missing path gives kAttrInvalid, which is distinct from kAttrNormal.
  EXPECT_EQ(platform::GetAttributes(P("none")), platform::kAttrInvalid);
  EXPECT_FALSE(platform::SetAttributes(P("none"), platform::kAttrNormal));
  EXPECT_EQ(platform::GetAttributes(dir.path()), platform::kAttrFolder);

  const bool kept = KeepsExtendedAttributes(Utf8(f));
  struct Case {
    const char* name;
    std::uint32_t set;
    bool needsExtendedAttributes;
  } cases[] = {
      {"ReadOnly", platform::kAttrReadOnly, false},
      {"Hidden", platform::kAttrHidden, true},
      {"System", platform::kAttrSystem, true},
      {"Archive", platform::kAttrArchive, true},
      {"Combined", platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrArchive, true},
  };
  for (const Case& c : cases) {
    // Only read-only works without extended attributes; the other bits are skipped where the file
    // system does not keep them.
    if (c.needsExtendedAttributes && !kept) continue;
    ASSERT_TRUE(platform::SetAttributes(f, c.set)) << c.name;
    // Each case sets its bits and clears them back to normal, so the next case starts clean.
    EXPECT_EQ(platform::GetAttributes(f), c.set) << c.name;
    ASSERT_TRUE(platform::SetAttributes(f, platform::kAttrNormal)) << c.name;
    EXPECT_EQ(platform::GetAttributes(f), platform::kAttrNormal) << c.name;
  }
  if (kept) {
    ASSERT_TRUE(platform::SetAttributes(dir.path(), platform::kAttrHidden));
    // A folder reports kAttrFolder together with whatever bits are set on it.
    EXPECT_EQ(platform::GetAttributes(dir.path()), platform::kAttrFolder | platform::kAttrHidden);
    ASSERT_TRUE(platform::SetAttributes(dir.path(), platform::kAttrNormal));
    // A copy keeps them.
    ASSERT_TRUE(platform::SetAttributes(f, platform::kAttrReadOnly | platform::kAttrSystem));
    // The third argument refuses an existing target (shown by the CopyFile test). A fresh copy
    // carries the source's bits.
    ASSERT_TRUE(platform::CopyFile(f, P("copy.txt"), true));
    EXPECT_EQ(platform::GetAttributes(P("copy.txt")), platform::kAttrReadOnly | platform::kAttrSystem);
    ASSERT_TRUE(platform::SetAttributes(f, platform::kAttrNormal));
  } else {
    // This is printed instead of failing, so the run still shows which checks were left out.
    std::printf("extended attributes not kept here: hidden, system and archive not checked\n");
  }
}

// The kept bits change on a file that is read-only before, after or throughout the change, as an ordinary user may
// change them (the kernel lets only a privileged process write the extended attributes of a file its owner cannot
// write); so does a creation time set on a read-only file, and a copy of one.
TEST_F(FilesTest, AttributesChangeOnReadOnlyFiles) {
  using platform::kAttrArchive;
  using platform::kAttrHidden;
  using platform::kAttrNormal;
  using platform::kAttrReadOnly;
  using platform::kAttrSystem;
  Make("f.txt", "x");
  const std::string f = P("f.txt");
  // Every case here changes hidden, system or archive bits, so the whole test is skipped without
  // extended attributes.
  if (!KeepsExtendedAttributes(Utf8(f))) GTEST_SKIP() << "extended attributes not kept here";
  struct Case {
    const char* name;
    std::uint32_t from, to;
  } cases[] = {
      {"hidden, then read-only too", kAttrHidden, kAttrReadOnly | kAttrHidden},
      {"system, then read-only too", kAttrSystem, kAttrReadOnly | kAttrSystem},
      {"archive, then read-only too", kAttrArchive, kAttrReadOnly | kAttrArchive},
      {"read-only, then hidden too", kAttrReadOnly, kAttrReadOnly | kAttrHidden},
      {"archive cleared, still read-only", kAttrReadOnly | kAttrArchive, kAttrReadOnly},
      {"hidden swapped for system, still read-only", kAttrReadOnly | kAttrHidden, kAttrReadOnly | kAttrSystem},
      {"read-only and system cleared together", kAttrReadOnly | kAttrSystem, kAttrNormal},
      {"read-only cleared, archive kept", kAttrReadOnly | kAttrArchive, kAttrArchive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting from and reading it back first makes sure the change to to starts from the intended
    // state. The loop then resets to normal before the next case.
    ASSERT_TRUE(platform::SetAttributes(f, c.from));
    ASSERT_EQ(platform::GetAttributes(f), c.from);
    ASSERT_TRUE(platform::SetAttributes(f, c.to));
    EXPECT_EQ(platform::GetAttributes(f), c.to);
    ASSERT_TRUE(platform::SetAttributes(f, kAttrNormal));
  }

  const platform::FileTime created{1600000000, 250};
  // The file is made read-only before its creation time is set, so the time must be settable
  // despite the read-only bit.
  ASSERT_TRUE(platform::SetAttributes(f, kAttrReadOnly | kAttrHidden));
  ASSERT_TRUE(platform::SetFileTimes(f, &created, nullptr));
  platform::FileTime creation;
  ASSERT_TRUE(platform::GetFileTimes(f, &creation, nullptr));
  EXPECT_EQ(creation.seconds, created.seconds);
  // Setting a time must not disturb the attribute bits.
  EXPECT_EQ(platform::GetAttributes(f), kAttrReadOnly | kAttrHidden);
  ASSERT_TRUE(platform::CopyFile(f, P("copy.txt"), true));
  EXPECT_EQ(platform::GetAttributes(P("copy.txt")), kAttrReadOnly | kAttrHidden);
  // The read-only bits are cleared from both files at the end of the test.
  for (const char* name : {"f.txt", "copy.txt"}) ASSERT_TRUE(platform::SetAttributes(P(name), kAttrNormal));
}

// The same through the handle of a file being written, as an unpacking sets them before it closes the file: a
// file made anew has no hidden, system or archive bits until they are set, one written over keeps its own until
// they are set otherwise.
TEST_F(FilesTest, AttributesAndTimesOfAnOpenFile) {
  using platform::kAttrArchive;
  using platform::kAttrHidden;
  using platform::kAttrNormal;
  using platform::kAttrReadOnly;
  using platform::kAttrSystem;
  const std::string f = P("f.txt");
  // The probe uses a separate file because f.txt does not exist at the start of every case.
  Make("probe.txt");
  const bool kept = KeepsExtendedAttributes(Utf8(P("probe.txt")));
  const platform::FileTime written{1714523400, 500000000}, created{1600000000, 250};
  struct Case {
    const char* name;
    bool existed;
    std::uint32_t before, set;
    bool needsExtendedAttributes;
  } cases[] = {
      {"made anew, read-only", false, 0, kAttrReadOnly, false},
      {"made anew, normal", false, 0, kAttrNormal, false},
      {"made anew, hidden and archive", false, 0, kAttrHidden | kAttrArchive, true},
      {"written over, its bits cleared", true, kAttrHidden | kAttrSystem, kAttrNormal, true},
      {"written over, read-only instead", true, kAttrArchive, kAttrReadOnly, true},
  };
  for (const Case& c : cases) {
    if (c.needsExtendedAttributes && !kept) continue;
    SCOPED_TRACE(c.name);
    if (OnDisk("f.txt")) {
      // The read-only bit is cleared first, because DeleteFile refuses a read-only file (shown
      // below).
      ASSERT_TRUE(platform::SetAttributes(f, kAttrNormal) && platform::DeleteFile(f));
    }
    if (c.existed) {
      // The old text is longer than "new", so the Raw check below also shows that Replace mode
      // truncates the file.
      Make("f.txt", "a longer old text");
      ASSERT_TRUE(platform::SetAttributes(f, c.before));
    }
    auto file = platform::File::Open(f, platform::OpenMode::Replace);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Write("new", 3));
    // Times and bits are set through the handle after the write and before Close. The last-write
    // time read after closing must still be the one set, not the moment of writing.
    ASSERT_TRUE(file->SetTimes(&created, &written));
    ASSERT_TRUE(file->SetAttributes(c.set));
    ASSERT_TRUE(file->Close());
    EXPECT_EQ(platform::GetAttributes(f), c.set);
    EXPECT_EQ(Raw("f.txt"), "new");
    platform::FileTime creation, lastWrite;
    ASSERT_TRUE(platform::GetFileTimes(f, &creation, &lastWrite));
    EXPECT_EQ(lastWrite.seconds, written.seconds);
    EXPECT_EQ(lastWrite.nanoseconds, written.nanoseconds);
    EXPECT_EQ(creation.seconds, created.seconds);
  }
  // The file is left with normal attributes at the end.
  platform::SetAttributes(f, kAttrNormal);
}

TEST_F(FilesTest, ReadOnlyFileCannotBeWrittenOrDeletedEvenByRoot) {
  Make("f.txt", "old");
  const std::string f = P("f.txt");
  ASSERT_TRUE(platform::SetAttributes(f, platform::kAttrReadOnly));
  // Each writing mode must be refused with EACCES. A privileged process is not stopped by mode
  // bits, so the refusal cannot rest on them alone.
  for (platform::OpenMode mode : {platform::OpenMode::Write, platform::OpenMode::Update, platform::OpenMode::Append}) {
    platform::SetLastError(0);
    EXPECT_EQ(platform::File::Open(f, mode), nullptr) << static_cast<int>(mode);
    EXPECT_EQ(platform::LastError(), EACCES);
  }
  EXPECT_FALSE(platform::WriteFile(f, "new", 3));
  EXPECT_FALSE(platform::AppendFile(f, "new", 3));
  EXPECT_FALSE(platform::OverwriteFile(f, "new", 3));
  // A copy from a missing source onto the read-only file fails, and so does one from an existing
  // source with replacing allowed.
  EXPECT_FALSE(platform::CopyFile(P("none"), f, false));
  Make("other.txt", "other");
  EXPECT_FALSE(platform::CopyFile(P("other.txt"), f, false));
  EXPECT_FALSE(platform::DeleteFile(f));
  // DeleteFile also fails with EACCES, and "old" is still there afterwards.
  EXPECT_EQ(platform::LastError(), EACCES);
  EXPECT_EQ(Raw("f.txt"), "old");
  std::string back;
  EXPECT_TRUE(platform::ReadFile(f, back)) << "reading is allowed";
  ASSERT_TRUE(platform::SetAttributes(f, platform::kAttrNormal));
  EXPECT_TRUE(platform::DeleteFile(f));
  EXPECT_FALSE(OnDisk("f.txt"));
}

TEST_F(FilesTest, FileTimes) {
  Make("f.txt");
  const std::string f = P("f.txt");
  platform::FileTime creation, lastWrite;
  ASSERT_TRUE(platform::GetFileTimes(f, &creation, &lastWrite));
  // The creation time is the birth time where the file system records one, and the last write
  // otherwise. It must be set, and at most one second after the last write.
  EXPECT_GT(creation.seconds, 0) << "birth time, or the last write where there is none";
  EXPECT_LE(creation.seconds, lastWrite.seconds + 1);
  const platform::FileTime written{1714523400, 500000000}, created{1600000000, 250};
  ASSERT_TRUE(platform::SetFileTimes(f, nullptr, &written));
  // The file is read back under a name in another case. The nanoseconds must survive as well.
  ASSERT_TRUE(platform::GetFileTimes(P("F.txt"), nullptr, &lastWrite));
  EXPECT_EQ(lastWrite.seconds, written.seconds);
  EXPECT_EQ(lastWrite.nanoseconds, written.nanoseconds);
  ASSERT_TRUE(platform::SetFileTimes(f, &created, nullptr));
  ASSERT_TRUE(platform::GetFileTimes(f, &creation, &lastWrite));
  EXPECT_EQ(creation.seconds, created.seconds);
  EXPECT_EQ(creation.nanoseconds, created.nanoseconds);
  // Setting only the creation time (a null last write) keeps the last write set before.
  EXPECT_EQ(lastWrite.seconds, written.seconds) << "setting one time leaves the other";
  // A copy keeps the last write.
  ASSERT_TRUE(platform::CopyFile(f, P("copy.txt"), true));
  ASSERT_TRUE(platform::GetFileTimes(P("copy.txt"), nullptr, &lastWrite));
  EXPECT_EQ(lastWrite.seconds, written.seconds);
  // A missing file fails both to read and to set times.
  EXPECT_FALSE(platform::GetFileTimes(P("none"), &creation, &lastWrite));
  EXPECT_FALSE(platform::SetFileTimes(P("none"), nullptr, &written));
}

TEST_F(FilesTest, SearchEntriesCarryTheLastWrite) {
  Make("a.jpg");
  const platform::FileTime written{1236236889, 7000};
  ASSERT_TRUE(platform::SetFileTimes(P("a.jpg"), nullptr, &written));
  std::vector<platform::FindEntry> found;
  std::vector<platform::UnlistedEntry> unlisted;
  // The pattern is upper case. The entry's last write carries the nanoseconds that were set, not
  // only the seconds.
  ASSERT_TRUE(platform::FindFiles(P("*.JPG"), found, unlisted));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].lastWrite.seconds, written.seconds);
  EXPECT_EQ(found[0].lastWrite.nanoseconds, written.nanoseconds);
}

TEST(Clock, LocalTimeFileTimeAndDosDateTime) {
  {
    // The POSIX zone string puts local time nine hours ahead of UTC with no summer time, so the
    // conversion does not depend on the machine's zone.
    testing_support::TimeZoneScope zone("JST-9");
    platform::FileTime t;
    // The fields in order are year, month, day, hour, minute, second, millisecond and day of week.
    // The 250 ms come back as 250000000 ns.
    ASSERT_TRUE(platform::LocalToFileTime({2024, 5, 1, 9, 30, 0, 250, 0}, t));
    EXPECT_EQ(t.seconds, 1714523400);
    EXPECT_EQ(t.nanoseconds, 250000000);
    platform::LocalTime back;
    ASSERT_TRUE(platform::FileTimeToLocal(t, back));
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.month, 5);
    EXPECT_EQ(back.day, 1);
    EXPECT_EQ(back.hour, 9);
    EXPECT_EQ(back.minute, 30);
    EXPECT_EQ(back.millisecond, 250);
    // The day of week counts from Sunday as 0, and 1 May 2024 is a Wednesday.
    EXPECT_EQ(back.dayOfWeek, 3);
  }
  struct Case {
    const char* name;
    platform::LocalTime local;
    bool ok;
    std::uint16_t date, time;
    int secondBack;
  } cases[] = {
      {"Ordinary", {2024, 5, 1, 9, 30, 7}, true, (44 << 9) | (5 << 5) | 1, (9 << 11) | (30 << 5) | 3, 6},
      {"FirstDay", {1980, 1, 1, 0, 0, 0}, true, (1 << 5) | 1, 0, 0},
      {"LastDay", {2107, 12, 31, 23, 59, 59}, true, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29, 58},
      {"BeforeTheRange", {1979, 12, 31, 23, 59, 59}, false, 0, 0, 0},
      {"AfterTheRange", {2108, 1, 1, 0, 0, 0}, false, 0, 0, 0},
      {"NoSuchMonth", {2024, 13, 1, 0, 0, 0}, false, 0, 0, 0},
      {"NoSuchHour", {2024, 1, 1, 24, 0, 0}, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::uint16_t date = 0, time = 0;
    EXPECT_EQ(platform::LocalToDos(c.local, date, time), c.ok) << c.name;
    // Refused times are checked only for the return value.
    if (!c.ok) continue;
    EXPECT_EQ(date, c.date) << c.name;
    EXPECT_EQ(time, c.time) << c.name;
    platform::LocalTime back = platform::DosToLocal(date, time);
    EXPECT_EQ(back.year, c.local.year) << c.name;
    EXPECT_EQ(back.month, c.local.month) << c.name;
    EXPECT_EQ(back.day, c.local.day) << c.name;
    EXPECT_EQ(back.hour, c.local.hour) << c.name;
    EXPECT_EQ(back.minute, c.local.minute) << c.name;
    EXPECT_EQ(back.second, c.secondBack) << c.name << ": two-second steps";
  }
}

// Local times of a zone with summer time, against the system's own conversion; an hour that the change to summer
// time skips reads as that far after the change.
TEST(Clock, LocalTimesOfAZoneWithSummerTime) {
  // Eastern time with summer time from the second Sunday of March to the first Sunday of November,
  // so 10 March 2024 skips 02:00 to 03:00.
  TimeZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
  struct Case {
    const char* name;
    platform::LocalTime local;
    // The expected value is counted in seconds since the epoch, as in FileTime.
    std::int64_t expected;  // 0: as mktime gives it
  } cases[] = {
      {"winter", {2024, 1, 15, 12, 0, 0}, 0},
      {"summer", {2024, 7, 1, 12, 0, 0}, 0},
      {"the last minute before the change", {2024, 3, 10, 1, 59, 0}, 0},
      {"the first minute after the change", {2024, 3, 10, 3, 0, 0}, 0},
      {"inside the skipped hour", {2024, 3, 10, 2, 30, 0}, 1710055800},  // 03:30 summer time
      {"the day after the change back", {2024, 11, 4, 1, 30, 0}, 0},
  };
  for (const Case& c : cases) {
    platform::FileTime t;
    ASSERT_TRUE(platform::LocalToFileTime(c.local, t)) << c.name;
    std::int64_t expected = c.expected;
    if (expected == 0) {
      tm fields{};
      fields.tm_year = c.local.year - 1900;
      fields.tm_mon = c.local.month - 1;
      fields.tm_mday = c.local.day;
      fields.tm_hour = c.local.hour;
      fields.tm_min = c.local.minute;
      // -1 lets mktime decide whether summer time applies, the same choice the layer must make
      // from the local fields alone.
      fields.tm_isdst = -1;
      expected = mktime(&fields);
    }
    EXPECT_EQ(t.seconds, expected) << c.name;
  }
}

// A local time that the calendar does not have is refused, never carried over into the next field.
TEST(Clock, ImpossibleLocalTimesDoNotConvert) {
  testing_support::TimeZoneScope zone("JST-9");
  struct Case {
    const char* name;
    platform::LocalTime local;
    bool ok;
  } cases[] = {
      {"month 0", {2024, 0, 10, 9, 0, 0}, false},          {"month 13", {2024, 13, 1, 9, 0, 0}, false},
      {"30 February", {2024, 2, 30, 9, 0, 0}, false},       {"29 February 2023", {2023, 2, 29, 9, 0, 0}, false},
      {"29 February 2024", {2024, 2, 29, 9, 0, 0}, true},   {"31 April", {2024, 4, 31, 0, 0, 0}, false},
      {"day 0", {2024, 4, 0, 0, 0, 0}, false},              {"hour 24", {2024, 1, 1, 24, 0, 0}, false},
      {"minute 60", {2024, 1, 1, 23, 60, 0}, false},        {"second 62 of DOS", {2024, 1, 1, 23, 59, 62}, false},
      {"last second of a year", {2024, 12, 31, 23, 59, 59}, true},
  };
  for (const Case& c : cases) {
    platform::FileTime t;
    EXPECT_EQ(platform::LocalToFileTime(c.local, t), c.ok) << c.name;
  }
}

TEST_F(FilesTest, FileSizeIsMinusOneWhenUnreadable) {
  Make("f.txt", "12345");
  Make("empty.txt", "");
  ASSERT_TRUE(platform::MakeFolder(P("d")));
  struct Case {
    const char* name;
    const char* path;
    bool fault;
    std::int64_t size;
  } cases[] = {
      {"File", "f.txt", false, 5},      {"Empty", "empty.txt", false, 0}, {"OtherCase", "F.TXT", false, 5},
      {"Missing", "none", false, -1},   {"Folder", "d", false, -1},       {"Fault", "f.txt", true, -1},
  };
  for (const Case& c : cases) {
    // The fault is armed only for the last case, so that case fails the size call of a file that
    // does exist.
    if (c.fault) platform::FailNthCall(FileOp::Size, 1);
    // A missing path, a folder and a failed call all give -1. An empty file gives 0, so -1 is
    // never a size.
    EXPECT_EQ(platform::FileSize(P(c.path)), c.size) << c.name;
  }
}

TEST_F(FilesTest, BadPathsFailWithoutHarm) {
  Make("f.txt", "old");
  const std::string good = P("f.txt");
  // Empty and malformed paths, alone or inside a longer path. Every call must fail or report
  // nothing without touching the good file.
  for (const std::string& bad : {std::string(), std::string("\x81\x20"), P("\x81\x20/f.txt"), P("a\xFF\x81")}) {
    const std::string shown = Show(bad);
    std::string out;
    std::vector<platform::FindEntry> found;
    platform::FileTime t{1, 0};
    EXPECT_EQ(platform::GetPathKind(bad), platform::PathKind::None) << shown;
    EXPECT_FALSE(platform::IsSymbolicLink(bad)) << shown;
    EXPECT_FALSE(platform::Exists(bad)) << shown;
    std::vector<platform::UnlistedEntry> unlisted;
    EXPECT_FALSE(platform::FindFiles(bad, found, unlisted)) << shown;
    EXPECT_EQ(platform::FileSize(bad), -1) << shown;
    EXPECT_EQ(platform::File::Open(bad, platform::OpenMode::Write), nullptr) << shown;
    EXPECT_FALSE(platform::ReadFile(bad, out)) << shown;
    EXPECT_FALSE(platform::ReadFilePart(bad, 0, 1, out)) << shown;
    EXPECT_FALSE(platform::WriteFile(bad, "x", 1)) << shown;
    EXPECT_FALSE(platform::OverwriteFile(bad, "x", 1)) << shown;
    EXPECT_FALSE(platform::AppendFile(bad, "x", 1)) << shown;
    EXPECT_FALSE(platform::ReplaceFileAtomically(bad, "x", 1)) << shown;
    EXPECT_FALSE(platform::CopyFile(good, bad, false)) << shown;
    EXPECT_FALSE(platform::CopyFile(bad, P("copy"), false)) << shown;
    EXPECT_FALSE(platform::DeleteFile(bad)) << shown;
    EXPECT_FALSE(platform::RemoveFolder(bad)) << shown;
    EXPECT_FALSE(platform::MakeFolder(bad)) << shown;
    EXPECT_FALSE(platform::DeleteTree(bad)) << shown;
    EXPECT_EQ(platform::Rename(good, bad), RenameResult::Failed) << shown;
    EXPECT_EQ(platform::Rename(bad, good), RenameResult::Failed) << shown;
    EXPECT_FALSE(platform::RenameReplacing(good, bad)) << shown;
    EXPECT_FALSE(platform::SyncFolderOf(bad)) << shown;
    EXPECT_EQ(platform::GetAttributes(bad), platform::kAttrInvalid) << shown;
    EXPECT_FALSE(platform::SetAttributes(bad, platform::kAttrNormal)) << shown;
    EXPECT_FALSE(platform::GetFileTimes(bad, &t, &t)) << shown;
    EXPECT_FALSE(platform::SetFileTimes(bad, &t, &t)) << shown;
    // ResolveName gives back a path it cannot use unchanged.
    EXPECT_EQ(platform::ResolveName(bad), bad) << shown;
  }
  EXPECT_FALSE(platform::MakeFolders("")) << "empty";
  EXPECT_FALSE(platform::MakeFolders("\x81\x20"));
  EXPECT_EQ(Raw("f.txt"), "old");
  // After all the bad calls, the folder still holds only f.txt.
  EXPECT_EQ(Find(P("*")), (Names{".", "..", "f.txt"})) << "nothing was made";
}

TEST_F(FilesTest, FoldersAsTheSystemMakesThem) {
  ASSERT_TRUE(platform::MakeFolder(P("a")));
  EXPECT_FALSE(platform::MakeFolder(P("a"))) << "exists";
  // A failed MakeFolder on an existing folder reports EEXIST.
  EXPECT_EQ(platform::LastError(), EEXIST);
  EXPECT_FALSE(platform::MakeFolder(P("A"))) << "exists in another case";
  EXPECT_FALSE(platform::MakeFolder(P("none/b"))) << "no parent";
  EXPECT_TRUE(platform::MakeFolders(P("a/b/c")));
  EXPECT_TRUE(platform::MakeFolders(P("a/b/c"))) << "an existing folder is success";
  // The existing parents are reused under their on-disk spelling: d is made inside a/b, and no
  // folder "A" appears.
  EXPECT_TRUE(platform::MakeFolders(P("A/B/d"))) << "existing parents in another case";
  EXPECT_TRUE(platform::IsFolder(P("a/b/d")));
  EXPECT_FALSE(OnDisk("A"));
  Make("f.txt");
  // A file in the way fails both MakeFolders and MakeFolder.
  EXPECT_FALSE(platform::MakeFolders(P("f.txt/x")));
  EXPECT_FALSE(platform::MakeFolder(P("f.txt")));
  EXPECT_FALSE(platform::RemoveFolder(P("a/b"))) << "not empty";
  // RemoveFolder removes only an empty folder and accepts the path in another case.
  EXPECT_TRUE(platform::RemoveFolder(P("A/B/D")));
  EXPECT_FALSE(platform::DeleteFile(P("a"))) << "a folder is no file";
  EXPECT_FALSE(platform::DeleteFile(P("none")));
  EXPECT_TRUE(platform::DeleteFile(P("F.TXT")));
  EXPECT_FALSE(OnDisk("f.txt"));
  // Existing parts are resolved to their spelling on disk. A missing last part stays as given, so
  // A/none becomes a/none.
  EXPECT_EQ(platform::ResolveName(P("A/B/C")), P("a/b/c"));
  EXPECT_EQ(platform::ResolveName(P("A/none")), P("a/none"));
  EXPECT_EQ(platform::GetPathKind(P("A/b/C")), platform::PathKind::Folder);
}

// Names found in a folder are kept between lookups; whatever another program makes, removes or renames in
// the folder afterwards is still seen. (The pause lets the folder's times move on where the file system
// stamps them by clock tick.)
TEST_F(FilesTest, CaseLookupSeesChangesMadeBehindTheLayer) {
  ASSERT_TRUE(platform::MakeFolder(P("w")));
  ASSERT_TRUE(platform::WriteFile(P("w/a1.txt"), "1", 1));
  EXPECT_EQ(platform::ResolveName(P("w/A1.TXT")), P("w/a1.txt")) << "a file the layer made";
  // Each change made behind the layer waits 20 ms first, so that the folder's times have moved on
  // by the time the next lookup checks them.
  auto behind = [this](const std::function<void()>& change) {
    usleep(20000);
    change();
  };
  struct Step {
    const char* what;
    std::function<void()> change;  // behind the layer
    const char* asked;
    const char* resolved;
  } steps[] = {
      {"made", [&] { Make("w/B2.txt"); }, "w/b2.TXT", "w/B2.txt"},
      {"removed", [&] { std::filesystem::remove(Utf8(P("w/B2.txt"))); }, "w/b2.TXT", "w/b2.TXT"},
      {"renamed", [&] { std::filesystem::rename(Utf8(P("w/a1.txt")), Utf8(P("w/C3.txt"))); }, "w/c3.txt", "w/C3.txt"},
      {"renamed away", [] {}, "w/A1.TXT", "w/A1.TXT"},
      {"a smaller variant beside", [&] { Make("w/C3.TXT"); }, "w/c3.txt", "w/C3.TXT"},
  };
  for (const Step& s : steps) {
    behind(s.change);
    EXPECT_EQ(platform::ResolveName(P(s.asked)), P(s.resolved)) << s.what;
  }
  // A file written under another case of a name made behind the layer is that file.
  behind([&] { Make("w/D4.txt", "old"); });
  // The lower-case name reaches the existing file made behind the layer, so that file is rewritten
  // and no second spelling appears.
  ASSERT_TRUE(platform::WriteFile(P("w/d4.TXT"), "new", 3));
  EXPECT_EQ(Raw("w/D4.txt"), "new");
  EXPECT_FALSE(OnDisk("w/d4.TXT"));
}

// The kept names follow what the layer itself makes, renames and removes, at once (no clock tick between a
// change and the next look-up), also where two names differ only in case, and hide nothing made behind it.
TEST_F(FilesTest, CaseLookupFollowsTheLayersOwnChanges) {
  ASSERT_TRUE(platform::MakeFolder(P("w")));
  Make("w/E5.txt");
  // Both spellings exist together on disk, so a delete through the layer must drop only the one it
  // removed from its kept names.
  Make("w/e5.TXT");  // two spellings of one name, made behind the layer
  ASSERT_TRUE(platform::WriteFile(P("w/a1.txt"), "1", 1));
  std::unique_ptr<platform::TemporaryFile> temporary;
  struct Step {
    const char* what;
    std::function<bool()> change;  // through the layer
    const char* asked;
    const char* resolved;
  } steps[] = {
      {"made", [&] { return platform::WriteFile(P("w/B2.txt"), "2", 1); }, "w/b2.TXT", "w/B2.txt"},
      {"deleted", [&] { return platform::DeleteFile(P("w/B2.txt")); }, "w/b2.TXT", "w/b2.TXT"},
      {"made behind the layer just before a file deleted through it",
       [&] {
         if (!platform::WriteFile(P("w/L2.txt"), "l", 1)) return false;
         usleep(20000);  // past the clock tick of the last look, where times are coarse
         Make("w/K1.txt");
         return platform::DeleteFile(P("w/L2.txt"));  // by its own name: no look at the kept names first
       },
       "w/k1.TXT", "w/K1.txt"},
      {"renamed", [&] { return platform::Rename(P("w/a1.txt"), P("w/C3.txt")) == RenameResult::Done; }, "w/c3.txt",
       "w/C3.txt"},
      {"renamed away", [] { return true; }, "w/A1.TXT", "w/A1.TXT"},
      {"renamed over another", [&] { return platform::WriteFile(P("w/F6.txt"), "6", 1) &&
                                            platform::RenameReplacing(P("w/C3.txt"), P("w/f6.TXT")); },
       "w/c3.txt", "w/c3.txt"},
      {"the one it replaced", [] { return true; }, "w/f6.txt", "w/F6.txt"},
      {"linked", [&] { return platform::LinkFile(P("w/F6.txt"), P("w/G7.txt")) == platform::LinkResult::Done; },
       "w/g7.txt", "w/G7.txt"},
      {"folder made", [&] { return platform::MakeFolder(P("w/Sub")); }, "w/SUB", "w/Sub"},
      {"folder removed", [&] { return platform::RemoveFolder(P("w/Sub")); }, "w/SUB", "w/SUB"},
      {"folders made", [&] { return platform::MakeFolders(P("w/Deep/er")); }, "w/deep", "w/Deep"},
      {"tree deleted", [&] { return platform::DeleteTree(P("w/Deep")); }, "w/deep", "w/deep"},
      {"one of two spellings deleted", [&] { return platform::DeleteFile(P("w/E5.txt")); }, "w/E5.TXT", "w/e5.TXT"},
      {"temporary made", [&] { return (temporary = platform::TemporaryFile::CreateBeside(P("w/H8.txt"))) != nullptr; },
       "w/H8.txt", "w/H8.txt"},
      {"temporary committed", [&] { return temporary->Commit(P("w/H8.txt")); }, "w/h8.TXT", "w/H8.txt"},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(s.change()) << s.what;
    EXPECT_EQ(platform::ResolveName(P(s.asked)), P(s.resolved)) << s.what;
  }
  // A temporary file given up leaves no name behind.
  temporary = platform::TemporaryFile::CreateBeside(P("w/J9.txt"));
  ASSERT_TRUE(temporary);
  std::string upper = temporary->path();  // its name in capitals: ".J9.TXT.<pid>.TMP"
  // Only the last path component is upper-cased, from the final '/', so the folder part keeps its
  // own spelling.
  for (std::size_t i = upper.rfind('/'); i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  EXPECT_EQ(platform::ResolveName(upper), temporary->path());
  // Resetting the pointer gives the temporary file up, and its name must drop out of the kept
  // names: the upper-case spelling then resolves to itself.
  temporary.reset();
  EXPECT_EQ(platform::ResolveName(upper), upper);
}

TEST_F(FilesTest, WholeAndPartialFiles) {
  const std::string f = P("f.txt");
  ASSERT_TRUE(platform::WriteFile(f, "abcdef", 6));
  // OverwriteFile writes from offset 0 and keeps the rest: "abcdef" becomes "XYcdef".
  ASSERT_TRUE(platform::OverwriteFile(f, "XY", 2));
  EXPECT_EQ(Raw("f.txt"), "XYcdef") << "over the start, not shortened";
  ASSERT_TRUE(platform::AppendFile(f, "gh", 2));
  EXPECT_EQ(Raw("f.txt"), "XYcdefgh");
  // Unlike WriteFile, OverwriteFile does not create a missing file.
  EXPECT_FALSE(platform::OverwriteFile(P("none"), "x", 1)) << "the file must exist";
  EXPECT_FALSE(OnDisk("none"));
  std::string part;
  // From "XYcdefgh", offset 2 for 3 bytes gives "cde".
  ASSERT_TRUE(platform::ReadFilePart(f, 2, 3, part));
  EXPECT_EQ(part, "cde");
  // Offset 6 leaves only 2 of the 3 bytes asked for. A short read counts as failure, as does a
  // negative offset.
  EXPECT_FALSE(platform::ReadFilePart(f, 6, 3, part)) << "past the end";
  EXPECT_FALSE(platform::ReadFilePart(f, -1, 1, part));
  ASSERT_TRUE(platform::WriteFile(f, "", 0));
  EXPECT_EQ(platform::FileSize(f), 0);
  ASSERT_TRUE(platform::ReplaceFileAtomically(f, "new", 3));
  EXPECT_EQ(Raw("f.txt"), "new");
  ASSERT_TRUE(platform::ReplaceFileAtomically(P("fresh.txt"), "n", 1));
  // No temporary file used by the atomic replacement is left behind, whether the target existed or
  // not.
  EXPECT_EQ(Find(P("*")), (Names{".", "..", "f.txt", "fresh.txt"})) << "no temporary file left";

  // CreateNew refuses an existing file, Update refuses a missing one, and a folder cannot be
  // opened for reading.
  EXPECT_EQ(platform::File::Open(f, platform::OpenMode::CreateNew), nullptr);
  EXPECT_EQ(platform::File::Open(P("none"), platform::OpenMode::Update), nullptr);
  EXPECT_EQ(platform::File::Open(dir.path(), platform::OpenMode::Read), nullptr);
  auto file = platform::File::Open(P("F.TXT"), platform::OpenMode::Update);
  ASSERT_NE(file, nullptr);
  // Seek returns the new position. Writing at 1 turns "new" into "nEw".
  EXPECT_EQ(file->Seek(1, SEEK_SET), 1);
  ASSERT_TRUE(file->Write("E", 1));
  EXPECT_EQ(file->Seek(0, SEEK_SET), 0);
  char buf[8];
  // Read may return fewer bytes than asked: 3 of 8 here. ReadAll needs the full count, so at the
  // end of the file it fails.
  EXPECT_EQ(file->Read(buf, sizeof buf), 3);
  EXPECT_FALSE(file->ReadAll(buf, 1)) << "at the end";
  EXPECT_EQ(file->Size(), 3);
  EXPECT_TRUE(file->Sync());
  EXPECT_TRUE(file->Close());
  // After Close the handle stays usable as an object, and reading through it returns -1.
  EXPECT_EQ(file->Read(buf, 1), -1) << "closed";
  EXPECT_EQ(Raw("f.txt"), "nEw");
}

TEST_F(FilesTest, CopyFile) {
  Make("a.txt", "A");
  Make("b.txt", "B");
  // The third argument refuses an existing target and leaves it untouched. With false, the target
  // is replaced.
  EXPECT_FALSE(platform::CopyFile(P("a.txt"), P("b.txt"), true)) << "fail if exists";
  EXPECT_EQ(Raw("b.txt"), "B");
  EXPECT_TRUE(platform::CopyFile(P("A.TXT"), P("b.txt"), false));
  EXPECT_EQ(Raw("b.txt"), "A");
  EXPECT_FALSE(platform::CopyFile(P("none"), P("c.txt"), false));
  EXPECT_FALSE(OnDisk("c.txt"));
  // Onto itself, by its name or another case of it: refused, and the file is not emptied.
  EXPECT_FALSE(platform::CopyFile(P("a.txt"), P("a.txt"), false));
  EXPECT_FALSE(platform::CopyFile(P("a.txt"), P("A.txt"), false));
  EXPECT_EQ(Raw("a.txt"), "A");
}

TEST_F(FilesTest, SymbolicLinks) {
  Make("target.txt", "t");
  std::filesystem::create_symlink(Utf8(P("target.txt")), Utf8(P("link.txt")));
  std::filesystem::create_symlink(Utf8(P("none")), Utf8(P("dangling")));
  std::filesystem::create_directory_symlink(dir.path(), Utf8(P("folderlink")));
  // IsFile follows the link to its target, while IsSymbolicLink reports the link itself.
  EXPECT_TRUE(platform::IsFile(P("link.txt")));
  EXPECT_TRUE(platform::IsSymbolicLink(P("link.txt")));
  EXPECT_FALSE(platform::IsSymbolicLink(P("target.txt")));
  // A dangling link has no kind, because nothing is at its end. IsSymbolicLink still sees it, even
  // under a name in another case.
  EXPECT_EQ(platform::GetPathKind(P("dangling")), platform::PathKind::None);
  EXPECT_TRUE(platform::IsSymbolicLink(P("DANGLING")));
  EXPECT_TRUE(platform::IsFolder(P("folderlink")));
  std::vector<platform::FindEntry> found;
  std::vector<platform::UnlistedEntry> unlisted;
  ASSERT_TRUE(platform::FindFiles(P("folderlink"), found, unlisted));
  // A search entry for a link to a folder is marked both as a folder and as a link.
  EXPECT_TRUE(found[0].isFolder);
  EXPECT_TRUE(found[0].isSymlink);
  // DeleteFile removes the link, and the target's content stays.
  EXPECT_TRUE(platform::DeleteFile(P("link.txt"))) << "the link, not its target";
  EXPECT_EQ(Raw("target.txt"), "t");
}

}  // namespace
