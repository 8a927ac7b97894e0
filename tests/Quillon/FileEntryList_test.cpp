/*
 * Tests FileEntryList, a chain of FileEntry linked by next, with a head, a last entry and a count.
 * Names walks the chain and checks Last and Count against it, so each test that calls it also
 * checks that those stay in step. Tests cover index access and marking, removal and swapping at
 * each position, entries made from paths, copies and found files, and the time keys and sizes of
 * found files.
 */
#include "FileEntryList.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "fakes.h"
#include "platform/attributes.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

using quillon::FileEntry;
using quillon::FileEntryList;

// The file names of a list, in chain order, and a check that last and count agree with the chain.
std::vector<std::string> Names(const FileEntryList& list) {
  std::vector<std::string> names;
  const FileEntry* last = nullptr;
  // Reads the chain through next.get(), so walking it takes no ownership.
  for (const FileEntry* e = list.Head(); e; e = e->next.get()) {
    names.push_back(e->fileName);
    last = e;
  }
  EXPECT_EQ(list.Last(), last);
  EXPECT_EQ(list.Count(), static_cast<int>(names.size()));
  return names;
}

// An ASSERT here only returns from Fill, not from the test. Each name gets the "/p/" prefix, so
// its fileName is the part after the last slash.
void Fill(FileEntryList& list, std::initializer_list<const char*> names) {
  for (const char* n : names) ASSERT_NE(list.AddPath(std::string("/p/") + n), nullptr);
}

TEST(FileEntryList, AtOutsideTheListGivesNone) {
  FileEntryList list;
  EXPECT_EQ(list.At(0), nullptr);
  Fill(list, {"a", "b"});
  EXPECT_EQ(list.At(-1), nullptr);
  EXPECT_EQ(list.At(2), nullptr);
  EXPECT_EQ(list.At(1)->fileName, "b");
  // Mark(5) is past the end and changes nothing, so afterwards only entry 1 carries mark 1 and
  // entry 0 keeps 0.
  list.Mark(5);
  list.Mark(1);
  EXPECT_EQ(list.At(1)->mark, 1);
  EXPECT_EQ(list.At(0)->mark, 0);
}

TEST(FileEntryList, RemovalsAndSwapsKeepFirstAndLastRight) {
  struct Case {
    const char* name;
    void (*change)(FileEntryList&);
    std::vector<std::string> expected;
  } cases[] = {
      {"remove the last", [](FileEntryList& l) { l.RemoveAt(2); }, {"a", "b"}},
      {"remove the first", [](FileEntryList& l) { l.RemoveAt(0); }, {"b", "c"}},
      {"remove the middle", [](FileEntryList& l) { l.RemoveAt(1); }, {"a", "c"}},
      {"remove outside", [](FileEntryList& l) { l.RemoveAt(3); l.RemoveAt(-1); }, {"a", "b", "c"}},
      {"remove every one", [](FileEntryList& l) { l.RemoveAt(0); l.RemoveAt(0); l.RemoveAt(0); }, {}},
      {"swap the first two", [](FileEntryList& l) { l.SwapWithNext(0); }, {"b", "a", "c"}},
      {"swap the last two", [](FileEntryList& l) { l.SwapWithNext(1); }, {"a", "c", "b"}},
      {"swap past the end", [](FileEntryList& l) { l.SwapWithNext(2); l.SwapWithNext(-1); }, {"a", "b", "c"}},
      {"remove all", [](FileEntryList& l) { l.RemoveAll(); }, {}},
  };
  // Each case starts from a fresh a, b, c list. The appended z must then become Last, which fails
  // if the last pointer is left stale after removing or swapping at the end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileEntryList list;
    Fill(list, {"a", "b", "c"});
    c.change(list);
    EXPECT_EQ(Names(list), c.expected);
    // The list goes on working at its end.
    ASSERT_NE(list.AddPath("/p/z"), nullptr);
    EXPECT_EQ(list.Last()->fileName, "z");
  }
}

TEST(FileEntryList, EntriesFromPathsAndCopies) {
  FileEntryList list;
  // With no delimiter, fileName and fullPath are both the whole string, present is 0 and
  // lastWriteKey is empty.
  FileEntry* bare = list.AddPath("no-delimiter.jpg");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->fileName, "no-delimiter.jpg");
  EXPECT_EQ(bare->fullPath, "no-delimiter.jpg");
  EXPECT_EQ(bare->present, 0);
  EXPECT_EQ(bare->lastWriteKey, "");
  FileEntry* sjis = list.AddPath("/写真/表.jpg");  // 表 ends in the byte of "\"
  EXPECT_EQ(sjis->fileName, "表.jpg");
  sjis->group = "登録済画像";
  sjis->size = 1234;
  sjis->editable = 1;
  sjis->entryKey = "20240501093000";
  // The copy keeps the path, group, size, editable and entryKey and is appended, which brings the
  // count to 3.
  FileEntry* copy = list.AddCopy(*sjis);
  EXPECT_EQ(copy->fullPath, "/写真/表.jpg");
  EXPECT_EQ(copy->group, "登録済画像");
  EXPECT_EQ(copy->size, 1234);
  EXPECT_EQ(copy->editable, 1);
  EXPECT_EQ(copy->entryKey, "20240501093000");
  EXPECT_EQ(list.Count(), 3);
  // The copy has the same path, yet FindPath gives the earlier entry at index 1 and writes that
  // index; a missing path gives null.
  int index = -1;
  EXPECT_EQ(list.FindPath("/写真/表.jpg", &index), sjis);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list.FindPath("/写真/missing.jpg"), nullptr);
}

TEST(FileEntryList, FoundFilesCarryLocalTimeKeysAndTheirSize) {
  // With the zone fixed to JST-9, the local time set below converts the same way on any machine.
  testing_support::TimeZoneScope tz("JST-9");
  testing_support::TempFolder dir;
  const std::string path = dir / "photo.jpg";
  ASSERT_TRUE(platform::WriteFile(path, "12345", 5));
  // 5 March 2009, 07:08:09 in Tokyo.
  platform::LocalTime local{2009, 3, 5, 7, 8, 9};
  platform::FileTime written;
  ASSERT_TRUE(platform::LocalToFileTime(local, written));
  ASSERT_TRUE(platform::SetFileTimes(path, nullptr, &written));
  quillon::FoundFile found;
  ASSERT_TRUE(quillon::FindFile(path, found));
  FileEntryList list;
  FileEntry* own = list.AddFound(found, 1, 99);
  FileEntry* given = list.AddFound(found, 2, 99);
  // The key is the local write time as YYYYMMDDhhmmss: 2009-03-05 07:08:09 gives "20090305070809".
  // The creation time was not set, so only its length is checked.
  EXPECT_EQ(own->lastWriteKey, "20090305070809");
  EXPECT_EQ(own->creationKey.size(), 14u);
  EXPECT_EQ(own->fileName, "photo.jpg");
  EXPECT_EQ(own->group, "");
  EXPECT_EQ(own->present, 1);
  EXPECT_EQ(own->size, 5) << "kind 1 takes the file's own size";
  EXPECT_EQ(given->size, 99);
  EXPECT_EQ(given->kind, 2);
  EXPECT_FALSE(quillon::FindFile(dir / "missing.jpg", found));
}

}  // namespace
