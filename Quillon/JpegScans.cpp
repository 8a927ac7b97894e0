#include "JpegScans.h"
#include "platform/files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace quillon {

namespace {

// Bytes of the file read a chunk at a time.
class ByteReader {
 public:
  explicit ByteReader(platform::File& file) : file_(file) {}
  bool Ok() const { return buffer_ != nullptr; }
  // The next byte, or -1 at the end or on a failed read.
  int Next() {
    if (at_ == end_ && !Fill()) return -1;
    return buffer_[at_++];
  }
  // Passes over count bytes; false when the file ends first.
  bool Skip(std::size_t count) {
    while (count > 0) {
      if (at_ == end_ && !Fill()) return false;
      const std::size_t n = std::min(count, end_ - at_);
      at_ += n;
      count -= n;
    }
    return true;
  }
  // Passes over bytes up to the next 0xFF and takes it; false when the file ends first.
  bool ToFF() {
    for (;;) {
      if (at_ == end_ && !Fill()) return false;
      const void* ff = std::memchr(buffer_.get() + at_, 0xFF, end_ - at_);
      if (ff) {
        at_ = static_cast<const std::uint8_t*>(ff) - buffer_.get() + 1;
        return true;
      }
      at_ = end_;
    }
  }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  bool Fill() {
    const std::int64_t n = file_.Read(buffer_.get(), kChunk);
    if (n <= 0) return false;
    at_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
  }
  platform::File& file_;
  std::unique_ptr<std::uint8_t[]> buffer_{new (std::nothrow) std::uint8_t[kChunk]};
  std::size_t at_ = 0, end_ = 0;
};

constexpr int kSOS = 0xDA, kEOI = 0xD9;

// Markers that stand alone, without a length: TEM, the restart markers and SOI.
bool StandsAlone(int marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

}  // namespace

int CountJpegScans(platform::File& file, int most) {
  if (file.Seek(0, SEEK_SET) != 0) return 0;
  ByteReader in(file);
  if (!in.Ok()) return 0;
  int scans = 0;
  // Segments are passed over by their lengths; in coded data a 0xFF is followed by a stuffed 0x00 or a
  // restart marker, which go on, or by the marker after the scan.
  while (scans <= most && in.ToFF()) {
    int marker = in.Next();
    while (marker == 0xFF) marker = in.Next();  // fill bytes
    if (marker < 0 || marker == kEOI) break;
    if (marker == 0x00 || StandsAlone(marker)) continue;  // a stuffed 0xFF in coded data, or no segment
    const int high = in.Next(), low = in.Next();
    if (high < 0 || low < 0) break;
    const int length = high << 8 | low;
    if (length < 2 || !in.Skip(static_cast<std::size_t>(length - 2))) break;
    if (marker == kSOS) ++scans;
  }
  return scans;
}

}  // namespace quillon
