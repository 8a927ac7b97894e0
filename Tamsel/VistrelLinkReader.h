// The reader of the photo-link file that an estimate carries: one element a line, the elements it knows taken
// in any order and letter case into a record, the five standard entities decoded.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "CVekHeaderData.h"

namespace tamsel {

// The most bytes a photo-link file may have. The writer's 37 elements, each no longer than its record field,
// make some 2.5 KB; a file beyond this is no photo-link file and is not read.
inline constexpr std::size_t kMostVistrelLinkFileBytes = 64 * 1024;

// Fills the fields of record from the file's known elements; a later line of an element overwrites an earlier
// one, and the fields of elements the file lacks keep what they held. Nothing is read when the path is empty,
// the file cannot be read, is longer than kMostVistrelLinkFileBytes, or there is no record. False when nothing
// was read.
bool ReadVistrelLinkFile(const std::string& path, CVekHeaderData* record);

// An element the reader knows and the record field it fills.
struct VistrelLinkElement {
  const char* name;
  std::string CVekHeaderData::*field;
};
std::span<const VistrelLinkElement> VistrelLinkElements();

// "&lt;", "&gt;", "&amp;", "&quot;" and "&apos;" replaced in one pass from left to right, so a decoded "&" never
// starts another entity ("&amp;quot;" gives "&quot;").
std::string DecodeEntities(std::string_view text);

}  // namespace tamsel
