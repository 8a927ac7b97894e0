// The photo control against an image-server stand-in that sends too much or too slowly, each reply made by the
// stand-in as it is sent (nothing of it on disk):
//   page     a registration whose first step is answered by a reply page of 600 MB: the control on a host
//            window in a process of its own, timed from the registration's start to the upload dialog's message;
//   file     vekpage playing a page whose first registered photo is a 1 GB file: with MaxByte above it (the file
//            is stored, streamed to its folder) and with the usual MaxByte of 20 MB, or half the file when that is
//            less (refused with the download message);
//            timed to the form (OnStatusChanged 1);
//   trickle  vekpage with a registered photo that comes a byte every 0.5 s, never silent long enough to stall:
//            the start-up's whole time ends it (timed to the form).
// Each child's peak is the system's maximum resident set of that process. curl fetching the same reply (to
// /dev/null for the page, to a file for the file) is the peer, run by run beside ours.
//
//   quillon_server_limits_bench [page MB (default 600)] [file MB (default 1000)] [runs (default 3)]
//   quillon_server_limits_bench page <server URL> <folder> <time file>   (a child: one registration)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CUploadDialog.h"
#include "bench_support.h"
#include "hosted_control.h"
#include "image_server.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/services.h"
#include "platform/ui/window.h"

namespace {

namespace ui = platform::ui;

// The control on a host window, as a page holds it, registering with nothing added (the check of changes is
// off): the seconds from the start until the upload dialog shows its message and button, or < 0. message: the
// dialog's text then.
double RegisterOnce(const std::string& url, std::string& message) {
  ui::ScriptedServices services;
  ui::ServicesScope scope(services);
  bench::HostedControl hosted({{"FuncID", "0"}, {"ServerURL", url}, {"GRP_CD", "G01"}, {"MAP_ID", "M01"},
                               {"BTN_ID", "B01"}, {"SES_ID", "S123"}, {"CGI_ID", "C0"}, {"MaxByte", "20480"},
                               {"UPLOAD_CHECK", "0"}});
  if (!hosted.ok()) return -1;
  quillon::CQuillonCtrl* ctrl = &hosted.ctrl();
  const double start = bench::Now();
  ctrl->ShowMode(2);
  ctrl->StartRegistration();
  quillon::CUploadDialog* dialog = ctrl->UploadDialog();
  const bool shown = ui::RunUntil([&] { return dialog->IsItemVisible(quillon::CUploadDialog::kIdButton); }, 600000) ==
                     ui::RunResult::Done;
  const double seconds = bench::Now() - start;
  message = dialog->ItemText(quillon::CUploadDialog::kIdMessage);
  return shown ? seconds : -1;
}

int PageChild(const std::string& url, const std::string& folder, const std::string& timeFile) {
  setenv("HOME", (folder + "/home").c_str(), 1);
  ui::EnsureApplication(true);
  std::string message;
  const double seconds = RegisterOnce(url, message);
  std::string utf8;
  platform::Cp932ToUtf8(message, utf8);
  std::ofstream(timeFile) << seconds << "\n" << utf8 << "\n";
  return seconds < 0 ? 1 : 0;
}

// A page with the photo control whose registered photo 1 is SRV1.jpg of imageUrl.
std::string Page(const std::string& imageUrl, const std::string& maxByte, std::int64_t size) {
  std::string params;
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"FuncID", "0"}, {"ServerURL", imageUrl + "regist"}, {"ImageServerURL", imageUrl}, {"MaxByte", maxByte},
           {"DBImageFileNM1", "SRV1.jpg"}, {"DBImageFilePrtNM1", "one.jpg"}, {"DBImageFileTime1", "20240101090000"},
           {"DBImageEntryTime1", "20240102100000"}, {"DBImageFileSize1", std::to_string(size)}}) {
    params += "<param name=\"" + name + "\" value=\"" + value + "\">\n";
  }
  return "<html><head><meta charset=\"utf-8\"></head><body>\n"
         "<object id=\"Quillon1\" classid=\"clsid:9850172F-5180-4D4F-BFB6-3CB39E817481\">\n" +
         params + "</object>\n</body></html>\n";
}

// vekpage playing the page until the form is shown: the child's time and peak; boxes: the message boxes it
// printed (JSON lines).
bench::Sample Vekpage(const std::string& folder, const std::string& page, std::vector<std::string>& boxes) {
  std::ofstream(folder + "/page.html") << page;
  std::ofstream(folder + "/script.txt") << "wait Quillon1 OnStatusChanged 1\nquit\n";
  const std::string out = folder + "/vekpage.out";
  bench::Sample s = bench::RunChild({"sh", "-c",
                                     "HOME=" + bench::Quoted(folder + "/home") + " VEK_REGISTRY=" +
                                         bench::Quoted(folder + "/registry.ini") + " exec " +
                                         bench::Quoted(VEKPAGE_PATH) + " page.html --script script.txt --timeout 600 >" +
                                         bench::Quoted(out)},
                                    folder);
  boxes.clear();
  std::ifstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"box\"") != std::string::npos) boxes.push_back(line);
  }
  return s;
}

bool Generate(testing_support::ImageServer& server, const std::string& path, std::uint64_t size,
              const std::string& type, const std::string& head = {}) {
  return server.Step(path, "\"kind\": \"generate\", \"content_type\": \"" + type + "\", \"size\": " +
                               std::to_string(size) + ", \"head\": " + testing_support::JsonText(head));
}

bench::Sample Curl(const std::string& url, const std::string& to) {
  return bench::RunChild({"curl", "-s", "-S", "-o", to, url});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "page") return PageChild(argv[2], argv[3], argv[4]);
  const std::uint64_t pageBytes = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 600) * 1000000;
  const std::uint64_t fileBytes = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000) * 1000000;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const std::string folder = bench::MakeTempFolder("quillon-server-limits");
  if (folder.empty()) return 1;
  bench::MakeFolder(folder + "/home");
  testing_support::ImageServer server;
  if (!server.ok() || !server.KeepBodies(false)) {
    std::fprintf(stderr, "the image-server stand-in did not start\n");
    bench::RemoveTree(folder);
    return 1;
  }
  const std::string imageUrl = server.Url("/img/");
  const std::string timeFile = folder + "/page.time";
  bool ok = true;

  // A reply page of pageBytes that begins as an accepted step would.
  bench::Measure page, pageCurl;
  std::string message;
  for (int run = 0; run < runs; ++run) {
    server.Reset();
    server.KeepBodies(false);
    ok = Generate(server, "/img/regist", pageBytes, "text/html; charset=EUC-JP",
                  "<html><body>SENDOK<input type=\"hidden\" name=\"CGI_ID\" value=\"C1\">") && ok;
    bench::Sample child = bench::RunChild({bench::SelfPath(), "page", imageUrl + "regist", folder, timeFile});
    std::ifstream in(timeFile);
    double seconds = -1;
    in >> seconds;
    in.ignore();
    std::getline(in, message);
    child.seconds = seconds;
    child.ok = child.ok && seconds >= 0;
    page.Keep(child);
    ok = Generate(server, "/img/page", pageBytes, "text/html") && ok;
    pageCurl.Keep(Curl(imageUrl + "page", "/dev/null"));
  }

  // A registered file of fileBytes: stored whole under a MaxByte above it, refused under the usual one.
  bench::Measure stored, refused, fileCurl;
  std::vector<std::string> storedBoxes, refusedBoxes, trickleBoxes;
  std::uint64_t storedSize = 0;
  for (int run = 0; run < runs; ++run) {
    server.Reset();
    server.KeepBodies(false);
    ok = Generate(server, "/img/SRV1.jpg", fileBytes, "image/jpeg") && ok;
    stored.Keep(Vekpage(folder, Page(imageUrl, std::to_string(fileBytes / 1024 + 1), 1), storedBoxes));
    ok = Generate(server, "/img/SRV1.jpg", fileBytes, "image/jpeg") && ok;
    refused.Keep(Vekpage(folder, Page(imageUrl, std::to_string(std::min<std::uint64_t>(20480, fileBytes / 2048)), 1),
                         refusedBoxes));
    ok = Generate(server, "/img/file", fileBytes, "image/jpeg") && ok;
    fileCurl.Keep(Curl(imageUrl + "file", folder + "/curl.bin"));
    storedSize = bench::SizeOf(folder + "/curl.bin");
    std::remove((folder + "/curl.bin").c_str());
  }

  // A photo of 4000 bytes, one byte every half second: 2000 s if waited for.
  bench::Measure trickle;
  server.Reset();
  ok = server.Step("/img/SRV1.jpg", "\"kind\": \"trickle\", \"every\": 0.5, \"content_type\": \"image/jpeg\", "
                                    "\"data_b64\": \"" + testing_support::Base64(std::string(4000, 'x')) + "\"") && ok;
  trickle.Keep(Vekpage(folder, Page(imageUrl, "20480", 4000), trickleBoxes));

  std::printf("min, median and max of %d runs (the trickle: one); peak: the process's maximum resident set\n", runs);
  std::printf("reply page of %.0f MB to a registration step:\n", bench::MB(pageBytes));
  bench::Report("page", "ours, to the message", page);
  bench::Report("page", "curl -o /dev/null", pageCurl);
  std::printf("        the dialog's message: %s\n", message.c_str());
  std::printf("registered file of %.0f MB at start-up (curl fetched %.0f MB):\n", bench::MB(fileBytes),
              bench::MB(storedSize));
  bench::Report("file", "ours, stored: to form", stored);
  bench::Report("file", "ours, refused: to form", refused);
  bench::Report("file", "curl -o file", fileCurl);
  bench::ReportRatio("file    ratio ours (stored)/curl, time:", bench::Ratio(stored, fileCurl));
  auto boxes = [](const char* what, const std::vector<std::string>& lines) {
    std::printf("        %s: %zu message box(es)\n", what, lines.size());
    for (const std::string& line : lines) std::printf("          %s\n", line.c_str());
  };
  boxes("stored", storedBoxes);
  boxes("refused", refusedBoxes);
  std::printf("start-up download that trickles (a byte every 0.5 s, 4000 bytes):\n");
  bench::Report("trickle", "ours, to the form", trickle);
  boxes("trickle", trickleBoxes);
  const long peak = std::max({page.peakKiB, stored.peakKiB, refused.peakKiB, trickle.peakKiB});
  std::printf("largest peak of ours %.1f MiB: %s 300 MiB\n", bench::MiB(peak), peak < 300 * 1024 ? "under" : "NOT under");
  server.Stop();
  bench::RemoveTree(folder);
  ok = ok && page.ok && stored.ok && refused.ok && trickle.ok;
  return ok ? 0 : 1;
}
