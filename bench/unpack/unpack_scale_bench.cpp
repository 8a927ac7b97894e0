// Unpacking an estimate of N small files, for N = 1,000, 10,000 and 30,000: OvFMalt (the header library's
// unpacking into a target folder, through a work folder) and OpenVekFile (Dorvik's export opening into a work
// folder, with the database version check it always runs) beside cabextract unpacking the same cabinet into a
// new folder. Each file costs ours a few look-ups of names in a folder that holds up to N of them; the ratio to
// cabextract stays flat as N grows when such a look-up costs the same whatever the folder holds. Every measured
// step runs in a process of its own, each run into folders of its own; the order of the sides turns from run
// to run. On a disk, the file system's own cost of a folder of many files (ext4 passes over recently freed
// inodes; a deletion waits for its discard) weighs on ours, which also deletes its work folder: run it with
// TMPDIR on a tmpfs to see the cost of each file to us.
//
//   unpack_scale_bench [runs (default 3)] [counts (default 1000,10000,30000)]
//   unpack_scale_bench child <library folder> OvSvInfo|Dorvik <estimate file> <target folder>
//     (a child: OvFMalt, or OpenVekFile with its database version check)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/module.h"

namespace {

using OvFMaltFn = std::int16_t (*)(const char*, const char*);
using InitializeFn = int (*)(int, const char*, const char*, int, const char*);
using FinalizeFn = void (*)();
using OpenVekFileFn = int (*)(const char*, const char*, char*);

// Each library as a program outside calls it: loaded by path, the modules it needs found beside it.
int Child(const char* libs, const char* library, const char* vek, const char* target) {
  const bool malt = std::strcmp(library, "OvSvInfo") == 0;
  platform::ModuleHandle module = platform::LoadModuleFrom(std::string(libs) + "/lib" + library + ".so", nullptr);
  if (!module) {
    std::fprintf(stderr, "cannot load lib%s.so: %s\n", library, platform::ModuleError().c_str());
    return 3;
  }
  int r = -100;
  if (malt) {
    if (auto f = platform::GetFunctionAs<OvFMaltFn>(module, "OvFMalt")) r = f(vek, target) == 0 ? 1 : 0;
  } else {
    auto initialize = platform::GetFunctionAs<InitializeFn>(module, "Initialize");
    auto finalize = platform::GetFunctionAs<FinalizeFn>(module, "Finalize");
    auto open = platform::GetFunctionAs<OpenVekFileFn>(module, "OpenVekFile");
    char code[10] = {};
    if (initialize && finalize && open && initialize(0, nullptr, nullptr, 0, "") == 1) {
      r = open(vek, target, code);
      finalize();
    }
  }
  platform::FreeModule(module);
  bench::ReportOwnPeak();
  if (r != 1) std::fprintf(stderr, "%s failed (%d)\n", malt ? "OvFMalt" : "OpenVekFile", r);
  return r == 1 ? 0 : 1;
}

// The ratios of one count, run by run, of each of ours to cabextract.
struct Row {
  std::size_t files = 0;
  bench::Spread malt, open;
};

std::vector<std::size_t> Counts(const char* text) {
  std::vector<std::size_t> counts;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(p, &end, 10);
    if (end == p) break;
    counts.push_back(std::max<std::size_t>(n, 5));
    p = *end == ',' ? end + 1 : end;
  }
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "child") == 0) return Child(argv[2], argv[3], argv[4], argv[5]);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::vector<std::size_t> counts = Counts(argc > 2 ? argv[2] : "1000,10000,30000");
  const std::string self = bench::SelfPath();
  const std::string libs = self.substr(0, self.rfind('/')) + "/../lib";
  const std::string top = bench::MakeTempFolder("vek-unpack-scale-bench");
  if (self.empty() || top.empty() || counts.empty()) return 2;
  // The work folders of OvFMalt go under the benchmark's own folder.
  bench::MakeFolder(top + "/tmp");
  setenv("TMPDIR", (top + "/tmp").c_str(), 1);
  std::printf("in %s, %d runs of each step\n", top.c_str(), runs);

  std::vector<Row> rows;
  bool ok = true;
  for (const std::size_t files : counts) {
    const std::string at = top + "/" + std::to_string(files);
    bench::MakeFolder(at);
    // N files of 1 KB: OvDBInfo.ini, three databases of one byte, and photographs.
    bench::CorpusShape shape;
    shape.textShare = 0;
    shape.photoMin = shape.photoMax = 1000;
    shape.totalBytes = (files - 4) * 1000;
    const bench::Corpus corpus = bench::MakeCorpus(at + "/work", shape);
    const std::string vek = at + "/estimate.vek", cab = at + "/estimate.cab";
    if (!bench::MakeEstimate(corpus, cab, vek)) return 2;
    bench::RemoveTree(corpus.root);

    bench::Measure malt, open, peer;
    for (int run = 0; run < runs; ++run) {
      const std::string n = std::to_string(run);
      const std::string maltOut = at + "/malt-" + n, openOut = at + "/open-" + n, peerOut = at + "/peer-" + n;
      bench::MakeFolder(maltOut);
      bench::MakeFolder(openOut);
      auto ours = [&]() {
        malt.Keep(bench::RunChild({self, "child", libs, "OvSvInfo", vek, maltOut}));
        open.Keep(bench::RunChild({self, "child", libs, "Dorvik", vek, openOut}));
      };
      if (run % 2 == 0) ours();
      peer.Keep(bench::RunChild({"cabextract", "-q", "-d", peerOut, cab}));
      if (run % 2 == 1) ours();
    }
    // Both sides unpacked the same photographs.
    std::size_t maltCount = 0, peerCount = 0;
    bench::TreeBytes(at + "/malt-0", maltCount);
    bench::TreeBytes(at + "/peer-0/Image", peerCount);
    const bool same = maltCount == peerCount + 1 &&  // and the estimate itself
                      bench::Shell("diff -r -q -x HeaderDt.ini -x HistryDt.ini " + bench::Quoted(at + "/open-0") + " " +
                                   bench::Quoted(at + "/peer-0") + " >/dev/null");
    const std::string label = std::to_string(corpus.files.size()) + " files";
    bench::Report(label.c_str(), "OvFMalt", malt);
    bench::Report(label.c_str(), "OpenVekFile", open);
    bench::Report(label.c_str(), "cabextract", peer);
    if (!same) std::printf("%s: the unpacked folders DO NOT MATCH\n", label.c_str());
    ok = ok && malt.ok && open.ok && peer.ok && same;
    rows.push_back({corpus.files.size(), bench::Ratio(malt, peer), bench::Ratio(open, peer)});
    // The next count starts on a file system without this one's files.
    bench::RemoveTree(at);
  }

  std::printf("\nratios to cabextract, run by run (flat as the count grows: each file costs the same)\n");
  for (const Row& r : rows) {
    const std::string files = std::to_string(r.files) + " files";
    bench::ReportRatio((files + ", OvFMalt/cabextract    ").c_str(), r.malt);
    bench::ReportRatio((files + ", OpenVekFile/cabextract").c_str(), r.open);
  }
  if (rows.size() > 1) {
    const Row &first = rows.front(), &last = rows.back();
    std::printf("growth of the median ratio from %zu to %zu files: OvFMalt %.2fx, OpenVekFile %.2fx\n", first.files,
                last.files, last.malt.median / first.malt.median, last.open.median / first.open.median);
  }
  bench::RemoveTree(top);
  return ok ? 0 : 1;
}
