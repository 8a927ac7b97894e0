// Where a log line is written from: file, function and line, taken at the call as a default argument.
#pragma once

#include "platform/source_place.h"

using ZkSourcePlace = platform::SourcePlace;
