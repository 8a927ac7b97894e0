// A folder of 10,000 photographs in the photo-list form: the folder listed (each file's status read once, with
// its entry), sorted newest first and its first page of 14 thumbnails shown, as the form does when it starts on
// the folder; then the same listing again from the "表示" button, and a page forward. Measured in a child
// process of its own (time inside it, peak memory of the whole child). The peer does the same work in a process of
// its own, timed inside it as ours is: Python lists the folder with each file's status (os.scandir), sorts it
// newest first and makes the first page's 14 thumbnails with Pillow. The ratio is of the listing again with its
// first page, run by run.
//
//   quillon_folder_list_bench [files (default 10000)] [runs (default 7)]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CFormDialog.h"
#include "CQuillonCtrl.h"
#include "JpegFile.h"
#include "QuillonLib.h"
#include "bench_support.h"
#include "platform/com/host.h"
#include "platform/com/property_bag.h"
#include "platform/com/control_window.h"
#include "platform/attributes.h"
#include "platform/files.h"
#include "platform/ui/application.h"
#include "platform/ui/services.h"
#include "platform/ui/window.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;

constexpr int kDistinct = 64;  // different photographs, each written under many names
constexpr int kWidth = 320, kHeight = 240;

bool MakeFolder(const std::string& folder, int files) {
  std::vector<std::string> photos;
  for (int i = 0; i < kDistinct; ++i) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
    bench::Random r(0x51ED27ull + i);
    for (std::size_t p = 0; p < rgb.size(); p += 3) {
      const int x = static_cast<int>(p / 3 % kWidth), y = static_cast<int>(p / 3 / kWidth);
      const int grain = static_cast<int>(r.Next() & 7);
      rgb[p] = static_cast<std::uint8_t>((x + i * 9) & 255);
      rgb[p + 1] = static_cast<std::uint8_t>((y + grain) & 255);
      rgb[p + 2] = static_cast<std::uint8_t>((x + y + i * 31) & 255);
    }
    const std::string path = folder + "/seed.jpg";
    if (quillon::WriteJpegFile(path, rgb.data(), kWidth, kHeight, 80) != 1) return false;
    std::string bytes;
    if (!platform::ReadFile(path, bytes)) return false;
    photos.push_back(std::move(bytes));
    platform::DeleteFile(path);
  }
  bench::Random r(7);
  for (int n = 0; n < files; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/DSC%05d.jpg", n);
    const std::string path = folder + name;
    const std::string& bytes = photos[n % kDistinct];
    if (!platform::WriteFile(path, bytes.data(), bytes.size())) return false;
    // Times over ten years, in no order of the names.
    const platform::FileTime written{1400000000 + static_cast<std::int64_t>(r.Next() % 315360000), 0};
    if (!platform::SetFileTimes(path, nullptr, &written)) return false;
  }
  return true;
}

// The peer: the listing, the sort and the first page's thumbnails, each run's seconds a line.
const char kPeerScript[] =
    "import os, sys, time\n"
    "from PIL import Image\n"
    "folder, runs = sys.argv[1], int(sys.argv[2])\n"
    "for _ in range(runs):\n"
    "    t = time.perf_counter()\n"
    "    entries = [(e.stat().st_mtime, e.path) for e in os.scandir(folder)\n"
    "               if e.is_file() and e.name.lower().endswith('.jpg')]\n"
    "    entries.sort(reverse=True)\n"
    "    for _, path in entries[:14]:\n"
    "        with Image.open(path) as im:\n"
    "            im.draft('RGB', (194, 194))\n"
    "            im.convert('RGB').thumbnail((194, 194))\n"
    "    print(time.perf_counter() - t)\n";

// Each line's seconds, into m, with the peak of the process that wrote them.
void KeepRuns(const std::string& file, const bench::Sample& process, bench::Measure& m) {
  std::FILE* f = std::fopen(file.c_str(), "r");
  double seconds = 0;
  bool any = false;
  while (f && std::fscanf(f, "%lf", &seconds) == 1) {
    bench::Sample s = process;
    s.seconds = seconds;
    m.Keep(s);
    any = true;
  }
  if (f) std::fclose(f);
  if (!any) m.Keep({0, process.peakKiB, process.ownPeakKiB, false});
}

// The child: the control on a window of its own, started on the folder; the seconds of each listing again go to
// timesFile, a line each.
int Child(const std::string& folder, int runs, const std::string& timesFile) {
  ui::EnsureApplication(true);
  ui::ScriptedServices services;
  ui::ServicesScope scope(services);
  const std::string home = bench::MakeTempFolder("vek-folder-bench-home");
  setenv("HOME", home.c_str(), 1);
  com::Module module(quillon::QuillonModuleInfo());
  void* out = nullptr;
  if (com::CreateObject<quillon::CQuillonCtrl>(module, com::IDispatch::kIid, &out) != com::S_OK) return 1;
  com::ComPtr<com::IDispatch> dispatch;
  dispatch.Attach(static_cast<com::IDispatch*>(out));
  com::ComPtr<com::IPersistPropertyBag> persist;
  if (dispatch.As(persist) != com::S_OK) return 1;
  com::ComPtr<com::PropertyBag> bag = com::MakeObject<com::PropertyBag>();
  bag->Set("ImageFolder", folder);
  bag->Set("MaxViewFileNum", "100000");
  bag->Set("MaxByte", "20480");
  bag->Set("TorvaneFileName", "");
  persist->Load(bag.Get());
  auto* ctrl = static_cast<quillon::CQuillonCtrl*>(dispatch.Get());

  ui::Window host;
  host.CreateTopLevel("page", ui::RectAt(0, 0, 1500, 1900));
  com::ComPtr<com::IControlWindow> window;
  if (dispatch.As(window) != com::S_OK) return 1;
  const double start = bench::Now();
  window->CreateControlWindow(host, ui::RectAt(0, 0, 1500, 1900));
  host.Show(true);
  ui::DispatchPendingMessages();
  const double shown = bench::Now() - start;
  quillon::CFormDialog& form = *ctrl->FormDialog();
  const std::size_t listed = form.FolderPaths().size();
  int thumbnails = 0;
  for (int c = 0; c < quillon::CFormDialog::kFolderCells; ++c) thumbnails += form.FolderImage(c)->Width() > 0;

  double again = 1e30, forward = 1e30;
  std::FILE* times = std::fopen(timesFile.c_str(), "w");
  for (int run = 0; run < runs; ++run) {
    double t = bench::Now();
    form.BuildFolderList();
    const double seconds = bench::Now() - t;
    if (times) std::fprintf(times, "%.6f\n", seconds);
    again = std::min(again, seconds);
    t = bench::Now();
    form.PageForward();
    forward = std::min(forward, bench::Now() - t);
  }
  if (times) std::fclose(times);
  std::fprintf(stderr, "listed %zu files, %d thumbnails on the first page, %zu message boxes\n", listed, thumbnails,
              services.Requests().size());
  std::fprintf(stderr, "form started on the folder (list, sort, 14 thumbnails, painted)  %8.1f ms\n", shown * 1e3);
  std::fprintf(stderr, "listed and sorted again with its first page (best of %d)         %8.1f ms\n", runs, again * 1e3);
  std::fprintf(stderr, "a page forward (best of %d)                                      %8.1f ms\n", runs, forward * 1e3);
  window->DestroyControlWindow();
  host.Destroy();
  bench::RemoveTree(home);
  bench::ReportOwnPeak();
  return listed > 0 && thumbnails == quillon::CFormDialog::kFolderCells ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--child") return Child(argv[2], std::max(1, std::atoi(argv[3])), argv[4]);
  const int files = argc > 1 ? std::max(14, std::atoi(argv[1])) : 10000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const std::string folder = bench::MakeTempFolder("vek-folder-bench");
  if (folder.empty()) return 2;
  std::printf("making %d photographs of %d x %d in %s ...\n", files, kWidth, kHeight, folder.c_str());
  if (!MakeFolder(folder, files)) {
    std::fprintf(stderr, "cannot make the folder\n");
    return 1;
  }
  std::size_t count = 0;
  const std::uint64_t bytes = bench::TreeBytes(folder, count);
  std::printf("%zu files, %.1f MB\n", count, bench::MB(bytes));
  std::fflush(stdout);

  const std::string times = folder + ".times";
  bench::Measure start, ours, peer;
  const bench::Sample child = bench::RunChild({bench::SelfPath(), "--child", folder, std::to_string(runs), times});
  start.Keep(child);
  KeepRuns(times, child, ours);
  // The peer's times come on its stdout, which RunChild throws away: into the file instead.
  const bench::Sample pillow = bench::RunChild(
      {"sh", "-c", bench::Quoted(bench::PythonWithPillow()) + " -c " + bench::Quoted(kPeerScript) + " " + bench::Quoted(folder) + " " +
                       std::to_string(runs) + " >" + bench::Quoted(times)});
  KeepRuns(times, pillow, peer);
  std::remove(times.c_str());
  std::printf("min, median and max of %d runs in one process each; peak: the process's maximum resident set\n", runs);
  bench::Report("start", "ours (whole control)", start);
  bench::Report("again", "ours: list, sort, page", ours);
  bench::Report("again", "Python + Pillow", peer);
  bench::ReportRatio("ratio ours / Python + Pillow (list, sort, first page):", bench::Ratio(ours, peer));
  bench::RemoveTree(folder);
  return start.ok && ours.ok && peer.ok ? 0 : 1;
}
