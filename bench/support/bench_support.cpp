/*
 * Gives the benchmarks their shared helpers: a monotonic clock, file and folder helpers, child
 * processes that are timed and measured, summaries of run times, and a generated corpus that can
 * be packed into an estimate file. RunChild sets the variable that names a peak file and then
 * spawns the child. A child of our own calls ReportOwnPeak to write its VmHWM into that file, and
 * RunChild reads and deletes it once the wait returns. Measure::Keep collects each Sample in run
 * order, and Report and Ratio summarise those per-run times. The corpus writers draw every byte
 * from one Random, so the same seed gives the same files.
 */
#include "bench_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

// Passed to posix_spawnp so the child inherits the environment, including the peak variable that
// RunChild has just set.
extern char** environ;

namespace bench {

namespace {

// RunChild sets this variable and ReportOwnPeak in the child reads it; both must use the same
// name.
const char kPeakVariable[] = "VEK_BENCH_PEAK";

// Walks the folder depth-first and appends names relative to the start, such as "Image/P0001.jpg".
// lstat is used, so symbolic links are neither followed nor counted. A folder that cannot be
// opened, or an entry whose lstat fails, is skipped without any notice.
void ListTree(const std::string& folder, const std::string& prefix, std::vector<std::string>& out,
              std::uint64_t& bytes) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string p = folder + "/" + n;
    struct stat st{};
    if (lstat(p.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      ListTree(p, prefix + n + "/", out, bytes);
    } else if (S_ISREG(st.st_mode)) {
      out.push_back(prefix + n);
      bytes += static_cast<std::uint64_t>(st.st_size);
    }
  }
  closedir(d);
}

// The fixture generator beside the tests.
std::string MakeVekScript() { return std::string(VEK_SOURCE_DIR) + "/tests/fixtures/make_vek.py"; }

}  // namespace

// For example, tv_sec 12 and tv_nsec 500000000 give 12.5. Differences between two calls are
// unaffected by changes to the wall clock.
double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string SelfPath() {
  char self[4096];
  // readlink does not add a terminating NUL, so the length it returns builds the string. A failure
  // gives an empty string.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
}

std::string MakeTempFolder(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so on success pattern already holds the new folder's
  // name.
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  // Each single quote closes the quoting, adds an escaped quote and reopens it, so it's becomes
  // 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool Shell(const std::string& command) {
  // Flushed so that our buffered output appears before anything the command prints.
  std::fflush(stdout);
  if (std::system(command.c_str()) == 0) return true;
  std::fprintf(stderr, "failed: %s\n", command.c_str());
  return false;
}

void RemoveTree(const std::string& path) { Shell("rm -rf " + Quoted(path)); }

// Errors, an existing folder among them, are ignored.
void MakeFolder(const std::string& path) { mkdir(path.c_str(), 0755); }

std::uint64_t SizeOf(const std::string& path) {
  struct stat st{};
  // A missing file counts as 0 bytes.
  return stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::uint64_t TreeBytes(const std::string& folder, std::size_t& count) {
  std::vector<std::string> names;
  std::uint64_t bytes = 0;
  ListTree(folder, "", names, bytes);
  count = names.size();
  return bytes;
}

std::vector<std::string> TreeFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::uint64_t bytes = 0;
  ListTree(folder, "", names, bytes);
  std::sort(names.begin(), names.end());
  return names;
}

std::string PythonWithPillow() {
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    // The failed import's message is discarded; the first candidate that imports PIL wins.
    if (std::system((std::string(candidate) + " -c 'import PIL' 2>/dev/null").c_str()) == 0) return candidate;
  }
  return {};
}

// KiB are binary and MB decimal: 2048 KiB gives 2.0 MiB, and 5000000 bytes gives 5.0 MB.
double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }
double MB(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

// ---- Measured children.

long OwnPeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // VmHWM is the kernel's high-water mark of resident memory for this process, in kB. The result
    // is -1 when the line is not found.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

void ReportOwnPeak() {
  const char* out = std::getenv(kPeakVariable);
  // When the variable is unset or empty nothing is written, so a child run by hand reports
  // nothing.
  if (out && *out) std::ofstream(out) << OwnPeakKiB() << "\n";
}

Sample operator+(const Sample& a, const Sample& b) {
  // ownPeakKiB stays -1 only when neither step reported one.
  return {a.seconds + b.seconds, std::max(a.peakKiB, b.peakKiB), std::max(a.ownPeakKiB, b.ownPeakKiB),
          a.ok && b.ok};
}

Sample RunChild(const std::vector<std::string>& args, const std::string& folder) {
  Sample s;
  std::vector<char*> argv;
  // The pointers refer into args, which outlives the spawn. The list must end with a null pointer.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Only stdout is discarded; stderr still reaches the terminal.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The pid keeps concurrent benchmark processes apart. The file is removed before the spawn, so a
  // figure left by an earlier child cannot be read as this one's.
  const std::string peakFile = "/tmp/vek-bench-peak-" + std::to_string(getpid());
  setenv(kPeakVariable, peakFile.c_str(), 1);
  std::remove(peakFile.c_str());
  sync();  // what the last step wrote is not written back during this one
  // The clock starts after sync, so the flush is not counted, but the spawn and the wait are.
  const double start = Now();
  pid_t pid;
  const bool spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  // On a failed spawn or wait, seconds and peaks keep their defaults of 0 and -1.
  if (!spawned || wait4(pid, &status, 0, &usage) < 0) {
    s.ok = false;
    return s;
  }
  s.seconds = Now() - start;
  // A child killed by a signal counts as failed, just like a nonzero exit.
  s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  s.peakKiB = usage.ru_maxrss;
  std::ifstream own(peakFile);
  long kib = -1;
  // When the child wrote nothing, ownPeakKiB stays -1 and Report leaves out "own".
  if (own >> kib) s.ownPeakKiB = kib;
  std::remove(peakFile.c_str());
  return s;
}

Spread SpreadOf(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  s.min = values.front();
  s.max = values.back();
  // {3,1,2} gives 2; {1,2,3,4} gives (2+3)/2 = 2.5.
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return s;
}

void Measure::Keep(const Sample& s) {
  // seconds starts at 1e30, so the first sample replaces it. A failed sample still enters runs,
  // with its time, and clears ok.
  seconds = std::min(seconds, s.seconds);
  runs.push_back(s.seconds);
  peakKiB = std::max(peakKiB, s.peakKiB);
  ownPeakKiB = std::max(ownPeakKiB, s.ownPeakKiB);
  ok = ok && s.ok;
}

void Report(const char* step, const char* who, const Measure& m) {
  const Spread t = m.Times();
  std::printf("%-7s %-22s %9.4f %9.4f %9.4f s", step, who, t.min, t.median, t.max);
  // A peakKiB of 0, the default, prints no peak.
  if (m.peakKiB > 0) std::printf("  peak %7.1f MiB", MiB(m.peakKiB));  // none: timed inside this process
  if (m.ownPeakKiB >= 0) std::printf(" (own %.1f MiB)", MiB(m.ownPeakKiB));
  std::printf("%s\n", m.ok ? "" : "  FAILED");
}

Spread Ratio(const Measure& a, const Measure& b) {
  if (a.runs.size() == b.runs.size() && !a.runs.empty()) {
    std::vector<double> ratios;
    // Pairs are matched by index, so both measures must have been kept in the same run order. A
    // denominator that is not positive gives 0, while 3.0 over 2.0 gives 1.5.
    for (std::size_t i = 0; i < a.runs.size(); ++i) ratios.push_back(b.runs[i] > 0 ? a.runs[i] / b.runs[i] : 0);
    return SpreadOf(ratios);
  }
  const Spread x = a.Times(), y = b.Times();
  // Each figure here comes from a different summary: the min ratio is a's fastest over b's
  // fastest, which need not be one run.
  return {y.min > 0 ? x.min / y.min : 0, y.median > 0 ? x.median / y.median : 0, y.max > 0 ? x.max / y.max : 0};
}

void ReportRatio(const char* label, const Spread& ratio) {
  std::printf("%s  min %.3f  median %.3f  max %.3f\n", label, ratio.min, ratio.median, ratio.max);
}

// ---- Corpus.

namespace {

// The file is written through one 64 KiB buffer, however large size is, so memory stays small. The
// head overwrites the start of the first chunk and the tail the end of the last. A size of 0 gives
// an empty file, and the result is the stream's state after all writes.
bool WriteChunks(const std::string& path, std::uint64_t size, Random& r, const std::string& head,
                 const std::string& tail) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> chunk(64 << 10);
  for (std::uint64_t at = 0; at < size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - at));
    for (std::size_t i = 0; i < n; i += 8) {
      std::uint64_t v = r.Next();
      // A partial last word copies only the bytes left: with n - i = 5, 5 of the 8 bytes.
      std::memcpy(&chunk[i], &v, std::min<std::size_t>(8, n - i));
    }
    if (at == 0) std::memcpy(chunk.data(), head.data(), std::min(head.size(), n));
    // The tail is written only when the last chunk can hold it whole.
    if (at + n == size && n >= tail.size()) std::memcpy(&chunk[n - tail.size()], tail.data(), tail.size());
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    at += n;
  }
  return static_cast<bool>(out);
}

}  // namespace

bool WriteJpegLike(const std::string& path, std::uint64_t size, Random& r) {
  // The length is given because the literal holds a NUL byte, which would otherwise end the string
  // there.
  return WriteChunks(path, size, r, std::string("\xFF\xD8\xFF\xE1\x00\x18" "Exif", 10), "\xFF\xD9");
}

bool WriteTextLike(const std::string& path, std::uint64_t size, Random& r) {
  std::vector<std::string> words;
  for (int i = 0; i < 3000; ++i) {
    std::string w;
    // Word lengths run from 2 to 10 letters.
    const int len = 2 + static_cast<int>(r.Next() % 9);
    for (int k = 0; k < len; ++k) w += static_cast<char>('a' + r.Next() % 26);
    words.push_back(w);
  }
  std::ofstream out(path, std::ios::binary);
  std::string block;
  for (std::uint64_t at = 0; at < size;) {
    block.clear();
    // Each block holds at least 64 KiB of CRLF lines. The last one is cut to the bytes remaining,
    // so the file may end in the middle of a line.
    while (block.size() < (64u << 10)) {
      block += "Key" + std::to_string(r.Next() % 500) + "=" + words[r.Next() % words.size()] + " " +
               words[r.Next() % words.size()] + "\r\n";
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - at));
    out.write(block.data(), static_cast<std::streamsize>(n));
    at += n;
  }
  return static_cast<bool>(out);
}

Corpus MakeCorpus(const std::string& root, const CorpusShape& shape) {
  Corpus c;
  c.root = root;
  MakeFolder(root);
  MakeFolder(root + "/Image");
  Random r(shape.seed);
  bool ok = true;
  auto added = [&](const std::string& name) {
    c.files.push_back(name);
    // The size is taken from disk, so a file that failed to write counts only as what actually
    // exists.
    c.bytes += SizeOf(root + "/" + name);
  };
  const std::string ini =
      "[General]\r\nSignature=OVDBINFO\r\n[LatestDatabaseFile]\r\nInformationDB=OvSvIf0001.sld\r\n"
      "EstimateDB=OvSvEm0001.sld\r\nImageDB=OvSvIg0001.sld\r\n";
  std::ofstream(root + "/OvDBInfo.ini", std::ios::binary) << ini;
  added("OvDBInfo.ini");
  // With the defaults, 200000000 × 0.06 = 12000000, split as 2 MB, 8 MB and 2 MB.
  const std::uint64_t text = static_cast<std::uint64_t>(static_cast<double>(shape.totalBytes) * shape.textShare);
  // The estimate database is the largest, as in a real estimate.
  const struct {
    const char* name;
    std::uint64_t size;
  } databases[] = {{"OvSvIf0001.sld", text / 6}, {"OvSvEm0001.sld", text * 4 / 6}, {"OvSvIg0001.sld", text / 6}};
  for (const auto& db : databases) {
    // Each database gets at least one byte. The write comes before `&& ok`, so an earlier failure
    // does not skip the later files.
    ok = WriteTextLike(root + "/" + db.name, std::max<std::uint64_t>(db.size, 1), r) && ok;
    added(db.name);
  }
  if (!shape.linkFile.empty()) {
    std::ofstream(root + "/" + shape.linkFile, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<TorVane2Data>\r\n<Svef>\r\n"
           "<AcceptNo>B-0001</AcceptNo>\r\n</Svef>\r\n</TorVane2Data>\r\n";
    added(shape.linkFile);
  }
  // When photoMax ≤ photoMin the modulus is 1, so every photo is photoMin bytes. With the
  // defaults, sizes run from 300000 to 2999999.
  const std::uint64_t spread = shape.photoMax > shape.photoMin ? shape.photoMax - shape.photoMin : 1;
  // Photos are added until c.bytes reaches the total, so the last photo can carry it past.
  // photoBytes counts the sizes asked for.
  for (int i = 1; c.bytes < shape.totalBytes; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Image/P%04d.jpg", i);
    const std::uint64_t size = shape.photoMin + r.Next() % spread;
    ok = WriteJpegLike(root + "/" + name, size, r) && ok;
    added(name);
    c.photos.push_back(name);
    c.photoBytes += size;
  }
  // A failure is only printed; the corpus is returned anyway.
  if (!ok) std::fprintf(stderr, "the corpus could not be written whole in %s\n", root.c_str());
  return c;
}

void PrintCorpus(const Corpus& c) {
  std::printf("corpus: %zu files, %.1f MB (%zu JPEG-like photographs %.1f MB, text %.1f MB)\n", c.files.size(),
              MB(c.bytes), c.photos.size(), MB(c.photoBytes), MB(c.bytes - c.photoBytes));
}

// ---- Estimate files.

bool MakeEstimate(const Corpus& c, const std::string& cab, const std::string& vek) {
  // Running gcab from inside root stores relative names in the cabinet; a relative cab path is
  // therefore taken from root.
  std::string gcab = "cd " + Quoted(c.root) + " && gcab -c -z " + Quoted(cab);
  for (const std::string& f : c.files) gcab += " " + Quoted(f);
  if (!Shell(gcab)) return false;
  const std::string fields = vek + ".json";
  std::ofstream(fields) << "{\"header_info\": {\"AcceptNo\": \"B-0001\", \"CustomerName\": \"Bench\", "
                         "\"CarName\": \"Wagon\", \"GarageInDate\": [2024, 5, 1], \"Progress\": 1, "
                         "\"ImageCount\": "
                      << c.photos.size() << ", \"Total\": 98765.0}}\n";
  const bool made = Shell("python3 " + Quoted(MakeVekScript()) + " " + Quoted(fields) + " " + Quoted(vek) +
                          " --tail " + Quoted(cab));
  // The fields file is removed whether or not the script succeeded.
  std::remove(fields.c_str());
  return made;
}

// Runs an inline script with the fixture generator's path, vek and cab as its arguments, importing
// make_vek from that generator's folder. It reads a fixed-length header and takes a count from it,
// clamped to at least 0, and skips that many history records. It then writes the first 32 bytes
// passed through make_vek.unscramble, followed by the rest copied in 1 MiB pieces.
bool TakeCabinet(const std::string& vek, const std::string& cab) {
  // Streamed: only the first 32 bytes of the archive are scrambled.
  static const char kScript[] =
      "import os, shutil, struct, sys\n"
      "sys.path.insert(0, os.path.dirname(sys.argv[1]))\n"
      "import make_vek\n"
      "with open(sys.argv[2], 'rb') as f, open(sys.argv[3], 'wb') as out:\n"
      "    head = f.read(331)\n"
      "    count = max(struct.unpack('<h', head[329:331])[0], 0)\n"
      "    f.seek(331 + make_vek.HISTORY_INFO_SIZE * count)\n"
      "    out.write(make_vek.unscramble(f.read(32), 3))\n"
      "    shutil.copyfileobj(f, out, 1 << 20)\n";
  // Every argument is quoted for sh, the script text as a single one.
  return Shell(std::string("python3 -c ") + Quoted(kScript) + " " + Quoted(MakeVekScript()) + " " + Quoted(vek) +
               " " + Quoted(cab));
}

}  // namespace bench
