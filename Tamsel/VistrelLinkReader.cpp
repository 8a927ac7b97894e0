/*
 * Reads a photo-link file into a record. ReadVistrelLinkFile takes at most
 * kMostVistrelLinkFileBytes, splits the bytes into lines and hands each line to ReadLine. ReadLine
 * looks up the element named just before the line's first '>' in kElements, decodes the text up to
 * the next '<', and stores it through that element's member pointer.
 */
#include "VistrelLinkReader.h"

#include <cstdint>
#include <memory>

#include "platform/files.h"
#include "platform/text.h"

namespace tamsel {

namespace {

// Names are matched without regard to ASCII letter case. The first entry that matches wins.
const VistrelLinkElement kElements[] = {
    {"CustomerName1", &CVekHeaderData::strCustomerName},
    {"AdjusterName", &CVekHeaderData::strAdjusterName},
    {"AccidentDate", &CVekHeaderData::strAccidentDate},
    {"TicketNo", &CVekHeaderData::strTicketNo},
    {"CarNo", &CVekHeaderData::strRegistNo},
    {"CarName", &CVekHeaderData::strCarName},
    {"CarMouldNo", &CVekHeaderData::strCarMouldNo},
    {"CarKindNo", &CVekHeaderData::strCarKindNo},
    {"ColorCode", &CVekHeaderData::strColorCode},
    {"OwnerName", &CVekHeaderData::strOwnerName},
    {"UserName", &CVekHeaderData::strUserName},
    {"GarageInDate", &CVekHeaderData::strGarageInDate},
    {"CarNoArea", &CVekHeaderData::strCarNoArea},
    {"CarNoClass", &CVekHeaderData::strCarNoClass},
    {"CarNoKana", &CVekHeaderData::strCarNoKana},
    {"CarNoSeries", &CVekHeaderData::strCarNoSeries},
    {"CarRegistedDateEra", &CVekHeaderData::strCarRegistedDateEra},
    {"CarRegistedDateYear", &CVekHeaderData::strCarRegistedDateYear},
    {"CarRegistedDateMonth", &CVekHeaderData::strCarRegistedDateMonth},
    {"XMLVersion", &CVekHeaderData::strXMLVersion},
};

// A linear search that gives nullptr for a name no entry has.
const VistrelLinkElement* FindElement(std::string_view name) {
  for (const VistrelLinkElement& e : kElements) {
    if (platform::EqualsNoCaseAscii(name, e.name)) return &e;
  }
  return nullptr;
}

// For "  <CarName>A &amp; B</CarName>", head is "  <CarName" and the name is "CarName", so
// strCarName becomes "A & B". If head has no '<', all of head is taken as the name. A line with no
// '>' changes nothing. With no closing '<', the value runs to the end of the line.
void ReadLine(std::string_view line, CVekHeaderData& record) {
  const std::size_t close = platform::FindChar(line, '>');
  std::string_view head = line.substr(0, close);
  const std::size_t open = platform::FindLastChar(head, '<');
  const VistrelLinkElement* element = FindElement(open == std::string_view::npos ? head : head.substr(open + 1));
  if (!element || close == std::string_view::npos) return;
  std::string_view rest = line.substr(close + 1);
  record.*(element->field) = DecodeEntities(rest.substr(0, platform::FindChar(rest, '<')));
}

// The file's bytes when it has no more than the limit; one byte past it tells a longer file without reading
// all of it.
bool ReadWithinLimit(const std::string& path, std::string& bytes) {
  std::unique_ptr<platform::File> f = platform::File::Open(path, platform::OpenMode::Read);
  if (!f) return false;
  // The buffer is one byte larger than the limit. Reading stops when it is full or at end of file,
  // and a negative read fails.
  bytes.resize(kMostVistrelLinkFileBytes + 1);
  std::size_t have = 0;
  while (have < bytes.size()) {
    const std::int64_t n = f->Read(bytes.data() + have, bytes.size() - have);
    if (n < 0) return false;
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  bytes.resize(have);
  // A file of exactly the limit gives true; a file one byte longer gives false.
  return have <= kMostVistrelLinkFileBytes;
}

}  // namespace

std::span<const VistrelLinkElement> VistrelLinkElements() { return kElements; }

// Only a one-byte '&' can start an entity, and longer characters are copied whole. An '&' that
// starts none of the five entities is copied as it is.
std::string DecodeEntities(std::string_view text) {
  static const struct {
    std::string_view entity;
    char character;
  } kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t step = platform::CharLength(text, i);
    bool replaced = false;
    if (step == 1 && text[i] == '&') {
      for (const auto& e : kEntities) {
        if (text.substr(i, e.entity.size()) == e.entity) {
          out += e.character;
          i += e.entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) {
      out.append(text.substr(i, step));
      i += step;
    }
  }
  return out;
}

// An empty file, or one with no known elements, still gives true and leaves the record unchanged.
// A last line without LF is read too.
bool ReadVistrelLinkFile(const std::string& path, CVekHeaderData* record) {
  std::string bytes;
  if (path.empty() || !record || !ReadWithinLimit(path, bytes)) return false;
  std::string_view text = bytes;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Read as text: a line ends in LF or CR LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ReadLine(line, *record);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace tamsel
