// fuzz-libs: cabinet_fuzzing
// The cabinet reader on arbitrary bytes cut into a cabinet set: it must never crash or hang, read nothing but
// regular files of the set's folder, and hand out only names that are safe to join to a destination folder.
//
// The input is cut before every "MSCF" after its first byte. The first piece is the cabinet "in.cab"; each
// further piece is written under the next-cabinet name that the piece before it names (when that name is a
// plain file name not yet used); such a piece shorter than a cabinet header is made a pipe of that name instead.
//
// Its mutator works on that structure as well as on the bytes: it copies a cabinet into the set, links the
// pieces into a chain (flags, previous and next names, set id and index, the offsets that move with them),
// gives a file another folder (one of the set's continuation marks among them) and adds a folder beside the
// others. So sets whose files continue across cabinets in every way come from single cabinets, without a seed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cabinet/fdi.h"
#include "fuzz_support.h"
#include "platform/text.h"

namespace {

using fuzz_support::Check;

constexpr std::size_t kMostPieces = 6;
constexpr std::size_t kHeaderSize = 36;
constexpr std::size_t kFileEntrySize = 16;

std::string g_folder;              // the set's folder, with its "/" (UTF-8 and CP932 alike: ASCII)
std::vector<std::string> g_made;  // what the last input left in it (UTF-8 paths)

// A handle reads a cabinet of the set or swallows what is written.
struct Handle {
  int fd = -1;  // -1: a sink
  std::uint64_t written = 0;
};

Handle* H(CABHANDLE hf) { return reinterpret_cast<Handle*>(hf); }

// A plain name, as the reader promises for a next cabinet: a file of the set's folder (a trail byte "\\" of a
// double-byte character separates nothing).
bool IsPlain(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (std::size_t i = 0; i < name.size(); i = platform::NextChar(name, i)) {
    if (name[i] == '/' || (name[i] == '\\' && platform::CharLength(name, i) == 1)) return false;
  }
  return true;
}

void* Alloc(std::uint32_t cb) { return std::malloc(cb); }
void Free(void* p) { std::free(p); }
CABHANDLE Open(const char* name, int oflag, int) {
  Check((oflag & (CAB_O_WRONLY | CAB_O_RDWR)) == 0);
  // Only a regular file of the set's folder is ever opened.
  const std::string_view path = name;
  Check(path.substr(0, g_folder.size()) == g_folder && IsPlain(path.substr(g_folder.size())));
  std::string utf8;
  if (!platform::Cp932ToUtf8(path, utf8)) return -1;
  struct stat st;
  if (lstat(utf8.c_str(), &st) != 0) return -1;
  Check(S_ISREG(st.st_mode));
  int fd = ::open(utf8.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return -1;
  return reinterpret_cast<CABHANDLE>(new Handle{fd});
}
std::uint32_t Read(CABHANDLE hf, void* m, std::uint32_t cb) {
  Handle* h = H(hf);
  Check(h->fd != -1);
  ssize_t n = ::read(h->fd, m, cb);
  return n < 0 ? static_cast<std::uint32_t>(-1) : static_cast<std::uint32_t>(n);
}
std::uint32_t Write(CABHANDLE hf, const void*, std::uint32_t cb) {
  Check(H(hf)->fd == -1);
  H(hf)->written += cb;
  return cb;
}
int Close(CABHANDLE hf) {
  if (H(hf)->fd != -1) ::close(H(hf)->fd);
  delete H(hf);
  return 0;
}
long Seek(CABHANDLE hf, long dist, int type) {
  Check(H(hf)->fd != -1);
  return static_cast<long>(::lseek(H(hf)->fd, dist, type));
}

// What the reader promises of every name it hands out.
void CheckName(const char* name) {
  std::string s = name;
  Check(!s.empty() && s.size() < CB_MAX_FILENAME);
  Check(s[0] != '/' && s.find(':') == std::string::npos);
  Check(s.compare(0, 2, "\\\\") != 0);
  // No ".." between separators (either kind). A separator byte that is the second byte of a double-byte
  // character separates nothing: the name becomes a path as CP932.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && platform::CharLength(s, i) == 2) {
      ++i;
      continue;
    }
    if (i == s.size() || s[i] == '/' || s[i] == '\\') {
      if (i - start == 2 && s.compare(start, 2, "..") == 0) Check(false);
      start = i + 1;
    }
  }
}

CABHANDLE Notify(FDINOTIFICATIONTYPE type, FDINOTIFICATION* n) {
  switch (type) {
    case fdintCOPY_FILE:
      CheckName(n->psz1);
      Check(n->cb >= 0);
      return reinterpret_cast<CABHANDLE>(new Handle{});
    case fdintCLOSE_FILE_INFO:
      CheckName(n->psz1);
      Check(H(n->hf)->written == static_cast<std::uint64_t>(n->cb));
      Close(n->hf);
      return 1;
    case fdintNEXT_CABINET:
      Check(IsPlain(n->psz1));
      return 0;
    default:
      return 0;
  }
}

// The next-cabinet name of a piece, read from its header as the layout places it; empty when it has none.
std::string NextName(std::string_view piece) {
  if (piece.size() < kHeaderSize) return {};
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(piece[at]) | (static_cast<unsigned char>(piece[at + 1]) << 8));
  };
  const unsigned flags = u16(30);
  if (!(flags & 2)) return {};
  std::size_t at = kHeaderSize;
  if (flags & 4) {
    if (piece.size() < at + 4) return {};
    at += 4 + u16(at);
  }
  auto text = [&]() -> std::string {
    std::size_t end = piece.find('\0', at);
    if (at > piece.size() || end == std::string_view::npos) return {};
    std::string s(piece.substr(at, end - at));
    at = end + 1;
    return s;
  };
  if (flags & 1) {
    text();
    text();
  }
  return text();
}

void Place(const std::string& name, std::string_view piece, bool first) {
  std::string utf8;
  if (!platform::Cp932ToUtf8(g_folder + name, utf8)) return;
  for (const std::string& made : g_made) {
    if (made == utf8) return;  // a name used once already keeps its piece
  }
  if (!first && piece.size() < kHeaderSize) {
    if (mkfifo(utf8.c_str(), 0600) != 0) return;
  } else {
    int fd = ::open(utf8.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    Check(::write(fd, piece.data(), piece.size()) == static_cast<ssize_t>(piece.size()));
    ::close(fd);
  }
  g_made.push_back(utf8);
}

// The input's pieces: cut before every "MSCF" after the first byte, at most kMostPieces.
std::vector<std::string_view> Cut(std::string_view input) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t at = input.find("MSCF", 1); at != std::string_view::npos && pieces.size() + 1 < kMostPieces;
       at = input.find("MSCF", at + 1)) {
    pieces.push_back(input.substr(start, at - start));
    start = at;
  }
  pieces.push_back(input.substr(start));
  return pieces;
}

// Writes the pieces of the input as the set's files.
void MakeSet(std::string_view input) {
  for (const std::string& made : g_made) ::unlink(made.c_str());
  g_made.clear();
  const std::vector<std::string_view> pieces = Cut(input);
  Place("in.cab", pieces[0], true);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string name = NextName(pieces[i - 1]);
    if (!IsPlain(name)) break;
    Place(name, pieces[i], false);
  }
}


// ---- The mutator: cabinet sets from their structure (the published layout, read here on its own) ----

unsigned Get16(const std::string& b, std::size_t at) {
  return static_cast<unsigned>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t Get32(const std::string& b, std::size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }
void Put16(std::string& b, std::size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// Where a cabinet's parts lie; false when its header is cut short.
struct Layout {
  std::size_t namesAt = 0, namesEnd = 0, foldersAt = 0, folderEntry = 8;
  unsigned folders = 0, files = 0, flags = 0;
};

bool Parse(const std::string& b, Layout& l) {
  if (b.size() < kHeaderSize || b.compare(0, 4, "MSCF") != 0) return false;
  l.folders = Get16(b, 26);
  l.files = Get16(b, 28);
  l.flags = Get16(b, 30);
  l.namesAt = kHeaderSize;
  if (l.flags & 4) {
    if (b.size() < kHeaderSize + 4) return false;
    l.namesAt += 4 + Get16(b, 36);
    l.folderEntry += static_cast<unsigned char>(b[38]);
  }
  l.namesEnd = l.namesAt;
  const int texts = ((l.flags & 1) ? 2 : 0) + ((l.flags & 2) ? 2 : 0);
  for (int i = 0; i < texts; ++i) {
    const std::size_t nul = l.namesEnd < b.size() ? b.find('\0', l.namesEnd) : std::string::npos;
    if (nul == std::string::npos) return false;
    l.namesEnd = nul + 1;
  }
  l.foldersAt = l.namesEnd;
  return l.namesEnd <= b.size();
}

// Bytes inserted (delta > 0) or removed at a cabinet's header move what the offsets point at.
void Moved(std::string& b, const Layout& l, std::ptrdiff_t delta) {
  Put32(b, 8, static_cast<std::uint32_t>(Get32(b, 8) + delta));
  Put32(b, 16, static_cast<std::uint32_t>(Get32(b, 16) + delta));
  for (unsigned k = 0; k < l.folders; ++k) {
    const std::size_t at = l.foldersAt + k * l.folderEntry;
    if (at + 4 > b.size()) break;
    Put32(b, at, static_cast<std::uint32_t>(Get32(b, at) + delta));
  }
}

std::string CabinetName(std::size_t i) { return i == 0 ? "in.cab" : "c" + std::to_string(i) + ".cab"; }

// The pieces as one chain: each names the one before and after it, of one set, at its index.
void Link(std::vector<std::string>& pieces) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string& b = pieces[i];
    Layout l;
    if (!Parse(b, l)) continue;
    unsigned flags = l.flags & ~3u;
    std::string names;
    if (i > 0) flags |= 1, names += CabinetName(i - 1) + '\0' + "disk" + '\0';
    if (i + 1 < pieces.size()) flags |= 2, names += CabinetName(i + 1) + '\0' + "disk" + '\0';
    const std::ptrdiff_t delta =
        static_cast<std::ptrdiff_t>(names.size()) - static_cast<std::ptrdiff_t>(l.namesEnd - l.namesAt);
    b.replace(l.namesAt, l.namesEnd - l.namesAt, names);
    Put16(b, 30, flags);
    Put16(b, 32, 4711);
    Put16(b, 34, static_cast<unsigned>(i));
    l.foldersAt = l.namesAt + names.size();
    Moved(b, l, delta);
  }
}

// A file of the cabinet given another folder: a number of its own, or a continuation mark.
void Refolder(std::string& b, std::mt19937& rng) {
  Layout l;
  if (!Parse(b, l) || l.files == 0) return;
  std::size_t at = Get32(b, 16);
  const unsigned target = rng() % l.files;
  for (unsigned k = 0; k < target && at + kFileEntrySize < b.size(); ++k) {
    const std::size_t nul = b.find('\0', at + kFileEntrySize);
    if (nul == std::string::npos) return;
    at = nul + 1;
  }
  if (at + kFileEntrySize > b.size()) return;
  const unsigned marks[] = {0, 1, l.folders ? l.folders - 1 : 0, 0xFFFD, 0xFFFE, 0xFFFF};
  Put16(b, at + 8, marks[rng() % (sizeof marks / sizeof marks[0])]);
}

// One more folder, a copy of the first, before the others.
void AddFolder(std::string& b) {
  Layout l;
  if (!Parse(b, l) || l.folders == 0 || l.folders == 0xFFFF || l.foldersAt + l.folderEntry > b.size()) return;
  b.insert(l.foldersAt, b.substr(l.foldersAt, l.folderEntry));
  Put16(b, 26, l.folders + 1);
  l.folders += 1;
  Moved(b, l, static_cast<std::ptrdiff_t>(l.folderEntry));
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  std::mt19937 rng(seed);
  if (rng() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  std::vector<std::string> pieces;
  for (std::string_view p : Cut(std::string_view(reinterpret_cast<const char*>(data), size))) pieces.emplace_back(p);
  for (unsigned ops = 1 + rng() % 3; ops > 0; --ops) {
    std::string& piece = pieces[rng() % pieces.size()];
    switch (rng() % 5) {
      case 0:
        if (pieces.size() < kMostPieces) {
          std::string copy = piece;
          pieces.insert(pieces.begin() + 1 + rng() % pieces.size(), std::move(copy));
        }
        break;
      case 1:
        Link(pieces);
        break;
      case 2:
        Refolder(piece, rng);
        break;
      case 3:
        AddFolder(piece);
        break;
      default: {
        // The bytes of one piece, the others kept.
        if (piece.empty()) break;
        std::string bytes = piece;
        bytes.resize(std::max<std::size_t>(bytes.size() * 2, 64));
        bytes.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(bytes.data()), piece.size(), bytes.size()));
        piece = bytes;
        break;
      }
    }
  }
  std::string out;
  for (const std::string& p : pieces) out += p;
  if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = fuzz_support::MakeFolder("cabinet") + "/";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MakeSet(std::string_view(reinterpret_cast<const char*>(data), size));
  ERF erf{};
  HFDI h = FDICreate(Alloc, Free, Open, Read, Write, Close, Seek, cpu80386, &erf);
  Check(h != nullptr);
  CABHANDLE hf = Open((g_folder + "in.cab").c_str(), CAB_O_RDONLY | CAB_O_BINARY, 0);
  if (hf != -1) {
    FDICABINETINFO info{};
    FDIIsCabinet(h, hf, &info);
    Close(hf);
  }
  FDICopy(h, "in.cab", g_folder.c_str(), 0, Notify, nullptr);
  Check(FDIDestroy(h) != 0);
  return 0;
}
