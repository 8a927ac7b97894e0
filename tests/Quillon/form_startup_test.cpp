// The photo-list form's start-up: working folders, the downloads of registered files, the host's estimate
// file, and what stays when the form goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CUploadDialog.h"
#include "FormIds.h"
#include "platform/fault.h"
#include "form_test_support.h"
#include "image_server.h"
#include "platform/clock.h"
#include "platform/web/browser.h"
#include "platform/files.h"
#include "platform/folder_search.h"

namespace {

using namespace form_test;
using testing_support::ReadRaw;
using testing_support::Show;
using testing_support::WriteRaw;

// Lists the eleven working folders the form keeps under the system folder: ImageUploadTemp,
// DBDownloadTemp, and DBDownloadTemp/1 to DBDownloadTemp/9. The names are appended straight to
// system, so system must end with a separator.
std::vector<std::string> WorkingFolders(const std::string& system) {
  std::vector<std::string> folders = {system + "ImageUploadTemp", system + "DBDownloadTemp"};
  for (int n = 1; n <= 9; ++n) folders.push_back(system + "DBDownloadTemp/" + std::to_string(n));
  return folders;
}

// The page is built with false so that leftovers can be planted before Create. Once the page's
// block ends, every working folder is gone while the system folder remains.
TEST(FormStartup, WorkingFoldersStandWhileTheFormLives) {
  std::string system;
  {
    FormPage page(Params{}, false);
    system = page.SystemFolder();
    ASSERT_FALSE(system.empty());
    // DBDownloadTemp/3 must exist before a leftover can be written into it.
    std::filesystem::create_directories(system + "DBDownloadTemp/3");
    // What an earlier form left is emptied; what lies in a sub-folder of the staging folder stays.
    std::filesystem::create_directories(system + "ImageUploadTemp/keep");
    WriteRaw(system + "ImageUploadTemp/old.jpg", "old");
    WriteRaw(system + "DBDownloadTemp/3/old.jpg", "old");
    // Create runs the start-up that makes and empties the working folders.
    page.Create();
    EXPECT_EQ(page.Boxes(), std::vector<std::string>{});
    EXPECT_EQ(page.form().SystemFolder(), system);
    for (const std::string& folder : WorkingFolders(system)) EXPECT_TRUE(platform::IsFolder(folder)) << folder;
    EXPECT_FALSE(platform::Exists(system + "ImageUploadTemp/old.jpg"));
    EXPECT_FALSE(platform::Exists(system + "DBDownloadTemp/3/old.jpg"));
    EXPECT_TRUE(platform::IsFolder(system + "ImageUploadTemp/keep"));
    EXPECT_FALSE(platform::Exists(system + "VekDownloadTemp")) << "no estimate, no estimate folder";
    EXPECT_EQ(page.ctrl().GetMode(), 0);
    // Items 431, 410 and 429 are read as the form sets them when no estimate file is given.
    EXPECT_EQ(page.form().ComboSelection(431), 1) << "without an estimate file: oldest first";
    EXPECT_EQ(page.form().ComboCount(410), 1);
    EXPECT_EQ(page.form().ItemText(429), "1,1,4,0");
  }
  // The page was destroyed at the end of the block above.
  for (const std::string& folder : WorkingFolders(system)) EXPECT_FALSE(platform::Exists(folder)) << folder;
  EXPECT_TRUE(platform::IsFolder(system)) << "the system folder itself stays";
}

// Three ways the system folder cannot be used, each reported by message 1001 naming the folder it
// tried. No profile folder names nothing. An OS major version of 5 with the relative SystemFolder
// "work" names "work". A profile that is a file names the zentrovia folder beneath it. Each case
// leaves func ID 5, mode 5, status 3, an upload dialog whose button reads 閉じる, and no folder
// paths.
TEST(FormStartup, SystemFolderThatCannotServe) {
  testing_support::TempFolder root;
  WriteRaw(root / "file", "not a folder");
  struct Case {
    const char* name;
    std::string profile;
    int osMajor;
    std::string param;
    std::string shown;  // the folder message 1001 names
  } cases[] = {
      {"no profile folder", "", 10, "", ""},
      {"a relative folder of an old system", "", 5, "work", "work"},
      {"a folder beneath a file", root / "file", 10, "", root / "file/zentrovia"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake environment lasts for one case, and its fields decide where the form looks for its
    // system folder.
    testing_support::FakeEnvironmentScope env;
    env.env.profileFolder = c.profile;
    env.env.osMajor = c.osMajor;
    env.env.tempFolder = root.path();
    FormPage page(Params{{"SystemFolder", c.param}});
    EXPECT_EQ(Show(page.Boxes().at(0)), Show(Message(1001, {c.shown})));
    EXPECT_EQ(page.ctrl().GetFuncID(), 5);
    EXPECT_EQ(page.ctrl().GetMode(), 5);
    EXPECT_EQ(page.ctrl().GetStatus(), 3u);
    quillon::CUploadDialog& upload = *page.ctrl().UploadDialog();
    EXPECT_EQ(upload.ItemText(quillon::CUploadDialog::kIdButton), "閉じる");
    EXPECT_EQ(page.form().FolderPaths().size(), 0u);
  }
}

// A second form that finds the system folder held by a live form is refused with
// kMessageFormOpenElsewhere and mode 5. Neither its start nor its end touches the first form's
// folders.
TEST(FormStartup, ASecondLiveFormIsRefusedAndTouchesNothing) {
  testing_support::TempFolder photos;
  MakePhotos(photos, 2);
  FormPage first(Params{{"ImageFolder", photos.path()}});
  // Staging a photo puts p01.jpg in the first form's ImageUploadTemp, whose bytes are compared
  // before and after the second form.
  first.form().AddPhotoToRegistration(0, CFormDialog::kFromFolderPage);
  const std::string staged = first.SystemFolder() + "ImageUploadTemp/p01.jpg";
  const std::string before = ReadRaw(staged);
  ASSERT_FALSE(before.empty());
  {
    FormPage second(Params{{"ImageFolder", photos.path()}});
    std::string folder = second.SystemFolder();
    // The message names the folder without its trailing separator.
    folder.pop_back();
    // Told as what it is: the folder is there, held by the other form.
    EXPECT_EQ(second.Boxes(), std::vector<std::string>{Message(quillon::kMessageFormOpenElsewhere, {folder})});
    EXPECT_EQ(second.ctrl().GetMode(), 5);
    EXPECT_EQ(ReadRaw(staged), before);
  }
  EXPECT_EQ(ReadRaw(staged), before) << "the refused form's end leaves the first one's folders";
  // DBDownloadTemp/9, the last of the working folders, still stands after the second form has
  // ended.
  EXPECT_TRUE(platform::IsFolder(first.SystemFolder() + "DBDownloadTemp/9"));
}

TEST(FormStartup, EmptyingAFolderFails) {
  FormPage page(Params{}, false);
  std::filesystem::create_directories(page.SystemFolder() + "DBDownloadTemp");
  WriteRaw(page.SystemFolder() + "DBDownloadTemp/old.jpg", "old");
  // The first delete made through the platform's file calls fails; during Create that is the
  // delete emptying old.jpg from DBDownloadTemp.
  platform::FailNthCall(platform::FileOp::Delete, 1);
  page.Create();
  // Faults are cleared right after Create so that no later delete in the test fails.
  platform::ClearFaults();
  // Message 1009 names the folder that could not be emptied, and mode 5 follows.
  EXPECT_EQ(Show(page.Boxes().at(0)), Show(Message(1009, {page.SystemFolder() + "DBDownloadTemp"})));
  EXPECT_EQ(page.ctrl().GetMode(), 5);
}

// Fixture for downloads of registered photos from a local image server; SetUp stops any test whose
// server did not start.
class FormDownloads : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.ok()); }
  // The PARAM values of registered photo n (1-9).
  void Photo(Params& p, int n, const std::string& server, const std::string& local, const std::string& fileTime,
             const std::string& entryTime, int size) {
    const std::string s = std::to_string(n);
    p["DBImageFileNM" + s] = server;
    p["DBImageFilePrtNM" + s] = local;
    p["DBImageFileTime" + s] = fileTime;
    p["DBImageEntryTime" + s] = entryTime;
    p["DBImageFileSize" + s] = std::to_string(size);
  }
  // Builds a JPEG of the given size in a temporary folder and returns its bytes for serving.
  std::string Jpeg(int width, int height) {
    testing_support::TempFolder t;
    WritePhoto(t / "x.jpg", width, height);
    return ReadRaw(t / "x.jpg");
  }
  testing_support::ImageServer server;
};

// Each photo comes down into DBDownloadTemp/<slot>/<local name>. A 404 leaves an empty file, names
// that leave their folder or are too long are not stored, and the text file's slot takes no row.
TEST_F(FormDownloads, RegisteredPhotosComeDownAndIntoTheList) {
  const std::string a = Jpeg(300, 200), b = Jpeg(40, 30);
  ASSERT_TRUE(server.AddFile("/img/S001.jpg", a, "image/jpeg"));
  ASSERT_TRUE(server.AddFile("/img/S003.jpg", b, "image/jpeg"));
  // S004 is served with status 404.
  ASSERT_TRUE(server.AddFile("/img/S004.jpg", b, "image/jpeg", {}, 404));
  Params p{{"ImageServerURL", server.Url("/img/")}};
  Photo(p, 1, "S001.jpg", "front.jpg", "20240101101010", "20240202121212", 5000);
  // A slot whose file is no photograph: the slots after it keep their own times and sizes.
  Photo(p, 2, "S002.txt", "notes.txt", "20230101000000", "20230101000001", 7);
  Photo(p, 3, "S003.jpg", "back.jpg", "20240303030303", "20240404040404", 3000);
  Photo(p, 4, "S004.jpg", "side.jpg", "20240505050505", "20240606060606", 100);
  // S005 is never added to the server, and its local name climbs out of DBDownloadTemp. Nothing is
  // written for it anywhere, yet it keeps a row and a message.
  Photo(p, 5, "S005.jpg", "../../escape.jpg", "20240505050505", "20240606060606", 100);
  // Dots inside a name lead nowhere: the photo comes down and is shown.
  ASSERT_TRUE(server.AddFile("/img/S006.jpg", b, "image/jpeg"));
  Photo(p, 6, "S006.jpg", "IMG..2.jpg", "20240707070707", "20240808080808", 200);
  // A name longer than the disk holds cannot be stored, not even empty.
  const std::string tooLong = std::string(300, 'x') + ".jpg";
  ASSERT_TRUE(server.AddFile("/img/S007.jpg", b, "image/jpeg"));
  Photo(p, 7, "S007.jpg", tooLong, "20240909090909", "20241010101010", 300);
  p["UPLOAD_CHECK"] = "0";
  // S002.txt is served, yet its slot takes no row below.
  ASSERT_TRUE(server.AddFile("/img/S002.txt", "text"));
  FormPage page(p);
  const std::string system = page.SystemFolder();
  EXPECT_EQ(ReadRaw(system + "DBDownloadTemp/1/front.jpg"), a);
  EXPECT_EQ(ReadRaw(system + "DBDownloadTemp/3/back.jpg"), b);
  EXPECT_EQ(ReadRaw(system + "DBDownloadTemp/6/IMG..2.jpg"), b);
  EXPECT_TRUE(platform::IsFile(system + "DBDownloadTemp/4/side.jpg")) << "a failed download leaves an empty file";
  EXPECT_EQ(ReadRaw(system + "DBDownloadTemp/4/side.jpg"), "");
  EXPECT_FALSE(platform::Exists(system + "escape.jpg"));
  EXPECT_FALSE(platform::Exists(system + "DBDownloadTemp/escape.jpg"));
  const std::vector<std::string> boxes = page.Boxes();
  // The empty file of the failed download keeps its row, and is not read as a photo: one message each. So do
  // the photos that could not be fetched at all.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(Show(boxes[0]), Show(Message(1008, {"side.jpg"})));
  EXPECT_EQ(Show(boxes[1]), Show(Message(1008, {"../../escape.jpg"})));
  EXPECT_EQ(Show(boxes[2]), Show(Message(1008, {tooLong})));

  const quillon::FileEntryList& list = page.form().RegistrationList();
  // Seven slots give six rows: the text file's slot is dropped and the rows after it move up.
  ASSERT_EQ(list.Count(), 6);
  struct Row {
    std::string name;
    const char* state;
    std::int64_t size;
  } rows[] = {{"front.jpg", "2024/02/02 12:12:12", 5000},     {"back.jpg", "2024/04/04 04:04:04", 3000},
              {"side.jpg", "2024/06/06 06:06:06", 100},       {"../../escape.jpg", "2024/06/06 06:06:06", 100},
              {"IMG..2.jpg", "2024/08/08 08:08:08", 200},     {tooLong, "2024/10/10 10:10:10", 300}};
  for (int r = 0; r < 6; ++r) {
    SCOPED_TRACE(rows[r].name);
    const quillon::FileEntry* e = list.At(r);
    EXPECT_EQ(e->fileName, rows[r].name);
    EXPECT_EQ(e->group, "登録済画像");
    EXPECT_EQ(e->size, rows[r].size);
    // The state is the entry time written as yyyy/mm/dd hh:mm:ss, so 20240202121212 reads
    // 2024/02/02 12:12:12; the row's state item shows the same text.
    EXPECT_EQ(page.form().RowState(r), rows[r].state);
    EXPECT_EQ(page.form().ItemText(quillon::form_ids::kRowStates[r]), rows[r].state);
    EXPECT_TRUE(page.form().IsItemVisible(quillon::form_ids::kRowPictures[r]));
    EXPECT_FALSE(page.form().IsItemVisible(quillon::form_ids::kRowEdit[r])) << "registered photos are not edited";
  }
  // lastWriteKey keeps DBImageFileTime and entryKey keeps DBImageEntryTime, both unformatted; row
  // 1 is slot 3.
  EXPECT_EQ(list.At(0)->lastWriteKey, "20240101101010");
  EXPECT_EQ(list.At(1)->lastWriteKey, "20240303030303");
  EXPECT_EQ(list.At(1)->entryKey, "20240404040404");
  // The 300 x 200 photo gives a thumbnail 194 wide whose height keeps the ratio: 200 * 194 / 300 =
  // 129.3, shown as 129.
  EXPECT_EQ(page.form().RowImage(0)->Width(), 194);
  EXPECT_EQ(page.form().RowImage(0)->Height(), 129);
  // Items 436 and 480 show the row count, 6.
  EXPECT_EQ(page.form().ItemText(436), "6");
  EXPECT_EQ(page.form().ItemText(480), "6");
  EXPECT_TRUE(page.form().IsItemVisible(quillon::form_ids::kRowZoom[0]));
  // Row 2 is the empty side.jpg: it has no thumbnail, so it has no zoom button.
  EXPECT_FALSE(page.form().IsItemVisible(quillon::form_ids::kRowZoom[2])) << "no thumbnail, no zoom";
  // Row 4 (IMG..2.jpg) came down and loaded, while row 3 (escape) and row 5 (the long name) have
  // nothing to load.
  EXPECT_TRUE(list.At(4)->imageLoaded);
  EXPECT_FALSE(list.At(3)->imageLoaded);
  EXPECT_FALSE(list.At(5)->imageLoaded);
  EXPECT_FALSE(platform::Exists(system + "ImageUploadTemp/escape.jpg"));

  // Every registered photo keeps its line in the record, with its name on the server.
  ASSERT_EQ(page.form().PreRegistrationCheck(system + "ImageUploadTemp"), 1);
  const quillon::UploadSet& set = page.form().LastUploadSet();
  ASSERT_EQ(set.photos.size(), 6u);
  const char* servers[] = {"S001.jpg", "S003.jpg", "S004.jpg", "S005.jpg", "S006.jpg", "S007.jpg"};
  for (std::size_t r = 0; r < 6; ++r) {
    EXPECT_TRUE(set.photos[r].registered) << r;
    EXPECT_EQ(set.photos[r].serverName, servers[r]) << r;
  }
}

// With slot 1 empty, slot 2 is not fetched, no row is made and no box is shown.
TEST_F(FormDownloads, AnEmptyFirstSlotDownloadsNothing) {
  ASSERT_TRUE(server.AddFile("/img/S002.jpg", Jpeg(20, 20)));
  Params p{{"ImageServerURL", server.Url("/img/")}};
  Photo(p, 2, "S002.jpg", "two.jpg", "20240101101010", "20240202121212", 10);
  FormPage page(p);
  EXPECT_EQ(server.Requests().size(), 0u);
  EXPECT_EQ(page.form().RegistrationList().Count(), 0);
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{});
}

// No server listens on port 1 of the loopback address here, so every download fails. Each photo
// gets one 1008, and the form still starts in mode 0.
TEST_F(FormDownloads, AServerThatIsDownCostsEachPhotoOneMessage) {
  Params p{{"ImageServerURL", "http://127.0.0.1:1/img/"}};
  Photo(p, 1, "S001.jpg", "a.jpg", "20240101101010", "20240202121212", 10);
  Photo(p, 2, "S002.jpg", "b.jpg", "20240101101010", "20240202121212", 10);
  FormPage page(p);
  std::vector<std::string> boxes = page.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(Show(boxes[0]), Show(Message(1008, {"a.jpg"})));
  EXPECT_EQ(Show(boxes[1]), Show(Message(1008, {"b.jpg"})));
  EXPECT_EQ(page.ctrl().GetMode(), 0) << "the form goes on without them";
}

// A server that keeps silent costs the start-up one time limit, however many photos: the first that times out
// ends the waiting, and each photo after it is announced and left empty without a request.
TEST_F(FormDownloads, AfterOneDownloadTimedOutTheRestAreNotWaitedFor) {
  platform::web::SetTimeoutScale(0.05);  // the stall limit of 30 s becomes 1.5 s
  const std::string a = Jpeg(40, 30);
  ASSERT_TRUE(server.AddFile("/img/S001.jpg", a, "image/jpeg"));
  // S002 hangs for 20 s, far past the scaled 1.5 s stall limit.
  ASSERT_TRUE(server.Step("/img/S002.jpg", R"("kind": "hang", "seconds": 20)"));
  Params p{{"ImageServerURL", server.Url("/img/")}};
  Photo(p, 1, "S001.jpg", "a.jpg", "20240101101010", "20240202121212", 10);
  const char* later[] = {"b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg", "h.jpg", "i.jpg"};
  for (int n = 2; n <= 9; ++n) {
    // Slots 2 to 9 ask for S002.jpg to S009.jpg. Of these only S002 is on the server, and that one
    // hangs.
    Photo(p, n, "S00" + std::to_string(n) + ".jpg", later[n - 2], "20240101101010", "20240202121212", 10);
  }
  const std::uint64_t start = platform::TickMilliseconds();
  FormPage page(p);
  const std::uint64_t took = platform::TickMilliseconds() - start;
  // The scale is set back before any ASSERT below can end the test while it is still in force.
  platform::web::SetTimeoutScale(0);
  // Waiting out each of the eight later slots would cost 8 * 1.5 = 12 s; one stall costs 1.5 s,
  // well under 6000 ms.
  EXPECT_LT(took, 6000u) << "one stall limit, not eight";
  std::vector<std::string> expected;
  for (const char* name : later) expected.push_back(Message(1008, {name}));
  EXPECT_EQ(page.Boxes(), expected) << "one message each, none for reading the empty files";
  // The two requests are S001 and the silent S002.
  EXPECT_EQ(server.Requests().size(), 2u) << "nothing asked after the silence";
  const quillon::FileEntryList& list = page.form().RegistrationList();
  ASSERT_EQ(list.Count(), 9) << "each photo keeps its row";
  EXPECT_TRUE(list.At(0)->imageLoaded);
  for (int r = 1; r < 9; ++r) {
    // Row r is slot r + 1 with the name later[r - 1], so r = 1 reads DBDownloadTemp/2/b.jpg.
    EXPECT_EQ(ReadRaw(page.SystemFolder() + "DBDownloadTemp/" + std::to_string(r + 1) + "/" + later[r - 1]), "");
    EXPECT_FALSE(list.At(r)->imageLoaded) << r;
  }
  EXPECT_EQ(page.ctrl().GetMode(), 0);
}

// A server that trickles its bytes, never silent for the stall limit, holds the start-up only for the downloads'
// whole time: then the photo under way and those after it are announced and left empty, as after a stall.
TEST_F(FormDownloads, TheDownloadsWholeTimeEndsATrickleAndTheRestAreNotWaitedFor) {
  platform::web::SetTimeoutScale(0.05);  // the whole minute becomes 3 s, the stall limit 1.5 s
  const std::string a = Jpeg(40, 30);
  ASSERT_TRUE(server.AddFile("/img/S001.jpg", a, "image/jpeg"));
  // S002 sends the bytes of a 60 x 60 JPEG a piece every 0.2 s, so it is never silent for the 1.5
  // s stall limit.
  ASSERT_TRUE(server.Step("/img/S002.jpg", R"("kind": "trickle", "every": 0.2, "content_type": "image/jpeg",
                                             "data_b64": ")" + testing_support::Base64(Jpeg(60, 60)) + "\""));
  Params p{{"ImageServerURL", server.Url("/img/")}};
  Photo(p, 1, "S001.jpg", "a.jpg", "20240101101010", "20240202121212", 10);
  Photo(p, 2, "S002.jpg", "b.jpg", "20240101101010", "20240202121212", 10);
  Photo(p, 3, "S003.jpg", "c.jpg", "20240101101010", "20240202121212", 10);
  const std::uint64_t start = platform::TickMilliseconds();
  FormPage page(p);
  const std::uint64_t took = platform::TickMilliseconds() - start;
  platform::web::SetTimeoutScale(0);
  // At least 2500 ms shows the wait ran close to the 3 s whole time rather than stopping at a
  // stall. Below 7000 ms shows it did not wait for the trickle to end.
  EXPECT_GE(took, 2500u);
  EXPECT_LT(took, 7000u) << "the whole time, not the trickle's";
  // b.jpg, under way, and c.jpg, after it, each get one 1008; c.jpg is never requested.
  EXPECT_EQ(page.Boxes(), (std::vector<std::string>{Message(1008, {"b.jpg"}), Message(1008, {"c.jpg"})}));
  EXPECT_EQ(server.Requests().size(), 2u) << "nothing asked after the time ran out";
  EXPECT_EQ(ReadRaw(page.SystemFolder() + "DBDownloadTemp/1/a.jpg"), a);
  EXPECT_EQ(ReadRaw(page.SystemFolder() + "DBDownloadTemp/2/b.jpg"), "");
  // All three slots keep their rows.
  EXPECT_EQ(page.form().RegistrationList().Count(), 3);
  EXPECT_EQ(page.ctrl().GetMode(), 0);
}

// A registered file larger than the host lets the control register (MaxByte, kilobytes) is not taken: it is
// announced and left empty, told its length or not, and the files after it still come.
TEST_F(FormDownloads, ARegisteredFileLargerThanMaxByteIsRefused) {
  // MaxByte "2" allows 2 * 1024 = 2048 bytes. S001 is 2049 bytes, one over, and sends its length.
  // S002 is 900000 bytes with no length, so it is refused while it comes in. S003 is the small
  // photo.
  const std::string small = Jpeg(40, 30);
  ASSERT_TRUE(server.Step("/img/S001.jpg", R"("kind": "generate", "content_type": "image/jpeg", "size": 2049)"));
  ASSERT_TRUE(server.Step("/img/S002.jpg", R"("kind": "generate", "content_type": "image/jpeg", "size": 900000,
                                             "length": false)"));
  ASSERT_TRUE(server.AddFile("/img/S003.jpg", small, "image/jpeg"));
  // Guards the premise that the small photo fits within 2048 bytes.
  ASSERT_LE(small.size(), 2048u);
  Params p{{"ImageServerURL", server.Url("/img/")}, {"MaxByte", "2"}};
  Photo(p, 1, "S001.jpg", "a.jpg", "20240101101010", "20240202121212", 10);
  Photo(p, 2, "S002.jpg", "b.jpg", "20240101101010", "20240202121212", 10);
  Photo(p, 3, "S003.jpg", "c.jpg", "20240101101010", "20240202121212", 10);
  FormPage page(p);
  // Only a.jpg and b.jpg are refused, and c.jpg still comes down whole.
  EXPECT_EQ(page.Boxes(), (std::vector<std::string>{Message(1008, {"a.jpg"}), Message(1008, {"b.jpg"})}));
  EXPECT_EQ(ReadRaw(page.SystemFolder() + "DBDownloadTemp/1/a.jpg"), "");
  EXPECT_EQ(ReadRaw(page.SystemFolder() + "DBDownloadTemp/2/b.jpg"), "");
  EXPECT_EQ(ReadRaw(page.SystemFolder() + "DBDownloadTemp/3/c.jpg"), small);
}

// Photos of the server are told apart by their whole names: two that differ only in case are both registered.
TEST_F(FormDownloads, NamesThatDifferInCaseAreTwoPhotos) {
  const std::string a = Jpeg(40, 30), b = Jpeg(30, 40);
  ASSERT_TRUE(server.AddFile("/img/S001.jpg", a, "image/jpeg"));
  ASSERT_TRUE(server.AddFile("/img/S002.jpg", b, "image/jpeg"));
  Params p{{"ImageServerURL", server.Url("/img/")}, {"UPLOAD_CHECK", "0"}};
  Photo(p, 1, "S001.jpg", "front.jpg", "20240101101010", "20240202121212", 10);
  // FRONT.jpg differs from front.jpg only in case, and each keeps its own row and server name.
  Photo(p, 2, "S002.jpg", "FRONT.jpg", "20240101101010", "20240202121212", 10);
  FormPage page(p);
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{});
  const quillon::FileEntryList& list = page.form().RegistrationList();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.At(0)->fileName, "front.jpg");
  EXPECT_EQ(list.At(1)->fileName, "FRONT.jpg");
  ASSERT_EQ(page.form().PreRegistrationCheck(page.SystemFolder() + "ImageUploadTemp"), 1);
  const quillon::UploadSet& set = page.form().LastUploadSet();
  ASSERT_EQ(set.photos.size(), 2u);
  EXPECT_EQ(set.photos[0].serverName, "S001.jpg");
  EXPECT_EQ(set.photos[1].serverName, "S002.jpg");
  // A person's choice is still checked without regard to case.
  testing_support::TempFolder photos;
  WritePhoto(photos / "Front.jpg", 20, 20);
  page.ShowFolder(photos.path());
  page.Boxes();
  // 0 means Front.jpg was not added, and message 2004 names it: it matches the registered
  // front.jpg when case is ignored.
  EXPECT_EQ(page.form().AddPhotoToRegistration(0, CFormDialog::kFromFolderPage), 0);
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{Message(2004, {"Front.jpg"})});
}

// Attachments come from the DBEstimate keys. Slot 1's name leaves its folder and is refused with
// 1008. Slot 2 keeps its name, display name, formatted entry time and size.
TEST(FormStartup, RegisteredAttachmentsFromThePage) {
  FormPage page(Params{{"DBEstimateFileName1", "../../up.vek"}, {"DBEstimateFileName2", "ok&co.vek"},
                       {"DBEstimateFilePrtName2", "見積&控.vek"}, {"DBEstimateEntryTime2", "20240102030405"},
                       {"DBEstimateFileSize2", "1025"}});
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{Message(1008, {"../../up.vek"})});
  EXPECT_TRUE(page.form().Slot(0).path.empty()) << "a name that leads out of its folder takes no slot";
  const CFormDialog::AttachmentSlot& second = page.form().Slot(1);
  EXPECT_EQ(second.path, "ok&co.vek");
  EXPECT_EQ(second.displayName, "見積&控.vek");
  EXPECT_EQ(page.form().ItemText(302), "見積&&控.vek") << "the label shows the ampersand itself";
  EXPECT_EQ(page.form().ItemText(307), "(2024/01/02 03:04:05)");
  // 1025 bytes is just over 1 KB and counts as 2, because sizes are rounded up; 4096 counts as
  // exactly 4.
  EXPECT_EQ(page.form().TotalKB(), 2);
  // Where the host's estimate is unpacked.
  const std::string estimates = page.SystemFolder() + "VekDownloadTemp/";
  // IsInDownloadFolder gives 0 for an empty path and for paths in VekDownloadTemp, compared
  // without regard to case. It gives -1 for a file straight in the system folder.
  EXPECT_EQ(page.form().IsInDownloadFolder(""), 0);
  EXPECT_EQ(page.form().IsInDownloadFolder(estimates + "a.vek"), 0);
  EXPECT_EQ(page.form().IsInDownloadFolder(page.SystemFolder() + "vekdownloadtemp/a.vek"), 0);
  EXPECT_EQ(page.form().IsInDownloadFolder(page.SystemFolder() + "a.vek"), -1);
}

// ---- the host's estimate file ----

std::string UnpackBlocker() {
  // The static lambda runs once per process, so the probe estimate is built only for the first
  // test that asks.
  static const std::string reason = [] {
    testing_support::TempFolder t;
    // An empty string means nothing blocks; otherwise the text is the reason the test is skipped.
    if (!MakeEstimate(t / "probe.vek", {"P0001.jpg"})) return std::string("the fixture generator or gcab failed");
    if (!platform::IsFile(testing_support::BinaryDir() + "/lib/libPakkel.so")) return std::string("no Pakkel");
    return std::string();
  }();
  return reason;
}

// A TorvaneFileName estimate is unpacked into VekDownloadTemp/, which becomes the photo folder,
// with its photos listed and sorted by name. A copy of the estimate fills attachment slot 0 as
// 追加ファイル with the source's size. The control's params 2 and 3 carry the same path and info.
TEST(FormEstimate, TheUnpackedEstimateShowsItsPhotosAndBecomesAnAttachment) {
  if (!UnpackBlocker().empty()) GTEST_SKIP() << UnpackBlocker();
  testing_support::TempFolder data;
  const std::string vek = data / "est.vek";
  ASSERT_TRUE(MakeEstimate(vek, {"P0001.jpg", "P0002.jpg"}));
  FormPage page(Params{{"TorvaneFileName", vek}});
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{});
  const std::string folder = page.SystemFolder() + "VekDownloadTemp/";
  EXPECT_EQ(page.form().PhotoFolder(), folder);
  EXPECT_EQ(page.form().ItemText(206), folder);
  EXPECT_EQ(page.form().FolderPaths(), (std::vector<std::string>{folder + "P0001.jpg", folder + "P0002.jpg"}));
  EXPECT_EQ(page.form().ComboSelection(431), 2) << "with an estimate file: name ascending";
  const CFormDialog::AttachmentSlot& slot = page.form().Slot(0);
  EXPECT_EQ(slot.path, folder + "est.vek");
  EXPECT_EQ(slot.info, "追加ファイル");
  EXPECT_EQ(slot.size, platform::FileSize(vek));
  EXPECT_EQ(page.ctrl().GetParamString(2, 0), folder + "est.vek");
  EXPECT_EQ(page.ctrl().GetParamString(3, 0), "追加ファイル");
  EXPECT_EQ(page.form().ItemText(293), "est.vek");
}

// When the estimate has the name of registered slot 1, one question is asked once start-up is
// over. Yes puts the unpacked copy in slot 0 in place of the registered file, and No keeps the
// registered one. In neither case does anything go into slot 1.
TEST(FormEstimate, AnEstimateOfTheNameRegisteredAsksOnceTheFormIsShown) {
  if (!UnpackBlocker().empty()) GTEST_SKIP() << UnpackBlocker();
  testing_support::TempFolder data;
  const std::string vek = data / "est.vek";
  ASSERT_TRUE(MakeEstimate(vek, {"P0001.jpg"}));
  const Params params{{"TorvaneFileName", vek}, {"DBEstimateFileName1", "est.vek"},
                      {"DBEstimateFilePrtName1", "est.vek"}, {"DBEstimateEntryTime1", "20240101093000"},
                      {"DBEstimateFileTime1", "20231231120000"}, {"DBEstimateFileSize1", "2048"}};
  for (ui::BoxAnswer answer : {ui::BoxAnswer::Yes, ui::BoxAnswer::No}) {
    SCOPED_TRACE(answer == ui::BoxAnswer::Yes ? "Yes" : "No");
    FormPage page(params, false);
    // The answer is queued before Create so that the question box gets it.
    page.services().QueueAnswer(answer);
    page.Create();
    const std::vector<std::string> boxes = page.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Show(boxes[0]), Show("同一ファイル名のゼントロ見積ファイルが登録されています。\n上書きしますか？"));
    // The question comes only after initialising has ended.
    EXPECT_FALSE(page.form().IsInitialising());
    const CFormDialog::AttachmentSlot& first = page.form().Slot(0);
    if (answer == ui::BoxAnswer::Yes) {
      EXPECT_EQ(first.path, page.SystemFolder() + "VekDownloadTemp/est.vek");
      EXPECT_EQ(first.info, "追加ファイル");
      EXPECT_TRUE(page.form().Slot(1).path.empty());
    } else {
      EXPECT_EQ(first.path, "est.vek");
      EXPECT_EQ(first.info, "(2024/01/01 09:30:00)");
      EXPECT_TRUE(page.form().Slot(1).path.empty()) << "a refused candidate takes no slot";
    }
  }
}

// A missing estimate file gives message 1017 alone. The photo folder is still VekDownloadTemp/,
// slot 0 stays empty and the form goes on in mode 0.
TEST(FormEstimate, AnEstimateThatDoesNotUnpack) {
  testing_support::TempFolder data;
  FormPage page(Params{{"TorvaneFileName", data / "missing.vek"}});
  EXPECT_EQ(page.Boxes(), std::vector<std::string>{Message(1017)});
  EXPECT_EQ(page.form().PhotoFolder(), page.SystemFolder() + "VekDownloadTemp/");
  EXPECT_TRUE(page.form().Slot(0).path.empty());
  EXPECT_EQ(page.ctrl().GetMode(), 0);
}

}  // namespace
