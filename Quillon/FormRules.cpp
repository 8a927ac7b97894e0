/*
 * Rules of the photo-list form that need no window. The text helpers step through text one
 * character at a time with platform::NextChar and CharLength, so a byte inside a double-byte
 * character is never taken for a delimiter or "&". Time keys are split by position only.
 * SortFolderFiles picks one of four comparators. FitThumbnail works in 64-bit integers to find the
 * rectangle a picture is drawn in.
 */
#include "FormRules.h"

#include <algorithm>

#include "platform/path.h"
#include "platform/text.h"

namespace quillon {

std::string AppendBackslash(const std::string& path) {
  if (path.empty()) return path;
  std::size_t last = 0;
  // Only the start of the last whole character is kept, since a trailing byte of a double-byte
  // character may equal the delimiter's byte.
  for (std::size_t i = 0; i < path.size(); i = platform::NextChar(path, i)) last = i;
  if (path[last] == platform::kDelimiter && platform::CharLength(path, last) == 1) return path;
  return path + platform::kDelimiter;
}

std::string FolderOfPath(const std::string& path) {
  std::size_t slash = platform::FindLastChar(path, platform::kDelimiter);
  // Keeps the delimiter, so a file name can be appended at once.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string DoubleAmpersands(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); i = platform::NextChar(text, i)) {
    std::size_t n = platform::CharLength(text, i);
    out.append(text.substr(i, n));
    // Only a single-byte "&" is doubled: "A&B" becomes "A&&B".
    if (n == 1 && text[i] == '&') out += '&';
  }
  return out;
}

std::string CutPath(std::string_view text) { return std::string(text.substr(0, platform::CutLength(text, kMaxPathBytes))); }

std::string KeyDisplayText(std::string_view key) {
  auto part = [&](std::size_t from, std::size_t n) {
    return from < key.size() ? std::string(key.substr(from, n)) : std::string();
  };
  // Missing parts come out empty while the separators stay: the key "123456" gives "1234/56/ ::".
  return part(0, 4) + "/" + part(4, 2) + "/" + part(6, 2) + " " + part(8, 2) + ":" + part(10, 2) + ":" + part(12, 2);
}

std::int64_t KilobytesOf(std::int64_t bytes) {
  if (bytes <= 0) return 0;
  // Rounded up: 1024 gives 1, 1025 gives 2, and zero or negative gives 0.
  return bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
}

bool IsSafeLocalName(std::string_view name) {
  // Dots inside a name ("IMG..2.jpg") lead nowhere: only a whole step does.
  return !name.empty() && name != "." && name != ".." && platform::FindChar(name, '/') == std::string_view::npos &&
         platform::FindChar(name, '\\') == std::string_view::npos &&
         platform::FindChar(name, ':') == std::string_view::npos;
}

bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
    // The byte is compared as unsigned, so bytes from 0x80 up never count.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

std::string JoinedForMessage(const std::vector<std::string>& paths) {
  std::string joined;
  for (const std::string& p : paths) {
    // Lines are joined with no newline at the end; an empty list gives an empty text.
    if (!joined.empty()) joined += '\n';
    joined += p;
  }
  return joined;
}

int KeyYear(std::string_view key) {
  if (key.size() < 4) return -1;
  int year = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Any non-digit among the first four characters gives -1; "0042…" gives 42.
    if (key[i] < '0' || key[i] > '9') return -1;
    year = year * 10 + (key[i] - '0');
  }
  return year;
}

void SortFolderFiles(std::vector<FolderFile>& files, int order) {
  auto earlier = [](const FolderFile& a, const FolderFile& b) {
    if (a.lastWrite.seconds != b.lastWrite.seconds) return a.lastWrite.seconds < b.lastWrite.seconds;
    return a.lastWrite.nanoseconds < b.lastWrite.nanoseconds;
  };
  auto sameTime = [](const FolderFile& a, const FolderFile& b) {
    return a.lastWrite.seconds == b.lastWrite.seconds && a.lastWrite.nanoseconds == b.lastWrite.nanoseconds;
  };
  switch (order) {
    case kOldestFirst:
      std::sort(files.begin(), files.end(), [&](const FolderFile& a, const FolderFile& b) {
        // A tie in time falls back to the path, so files with equal times always sort in the same
        // order.
        return sameTime(a, b) ? a.path < b.path : earlier(a, b);
      });
      break;
    case kNameAscending:
      std::sort(files.begin(), files.end(), [](const FolderFile& a, const FolderFile& b) { return a.path < b.path; });
      break;
    case kNameDescending:
      std::sort(files.begin(), files.end(), [](const FolderFile& a, const FolderFile& b) { return a.path > b.path; });
      break;
    default:
      std::sort(files.begin(), files.end(), [&](const FolderFile& a, const FolderFile& b) {
        // Newest first: the same comparison with its arguments swapped, ties still by ascending
        // path.
        return sameTime(a, b) ? a.path < b.path : earlier(b, a);
      });
      break;
  }
}

platform::ui::Rect FitThumbnail(int width, int height, int frameWidth, int frameHeight) {
  if (width <= 0 || height <= 0) return {};
  long long w = width, h = height;
  long long cw = frameWidth, ch = frameHeight;
  long long dw, dh;
  // A picture equal to the frame on either side does not count as smaller and is scaled down.
  if (w < cw && h < ch) {
    dw = w;
    dh = h;
  } else if (static_cast<double>(h) / static_cast<double>(ch) >= static_cast<double>(w) / static_cast<double>(cw)) {
    dh = ch - 5;
    dw = dh * w / h;
  } else {
    dw = cw - 5;
    dh = dw * h / w;
  }
  // A very thin picture can scale to 0 on one side; it is kept at 1.
  dw = std::max<long long>(dw, 1);
  dh = std::max<long long>(dh, 1);
  int x = static_cast<int>((cw - dw) / 2);
  int y = static_cast<int>((ch - dh) / 2);
  return platform::ui::RectAt(x, y, static_cast<int>(dw), static_cast<int>(dh));
}

}  // namespace quillon
