// How many scans a JPEG file holds, counted from its markers without decoding anything.
#pragma once

#include "platform/files.h"

namespace quillon {

// No camera or editor writes more scans than this (a progressive file from libjpeg has 10, from the
// optimising encoders some 20); a file with more is made to cost its reader time, each scan being a pass
// over the whole picture.
inline constexpr int kMostJpegScans = 100;

// The number of scans (SOS markers) of the file from its start up to its end marker or its end, counted no
// further than most + 1. Reads the file from its start; where the file stands after is undefined.
int CountJpegScans(platform::File& file, int most);

}  // namespace quillon
