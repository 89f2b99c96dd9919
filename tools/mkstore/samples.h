#pragma once
// A set of small JPEG files that differ in the ways a decoder must handle: baseline and progressive
// coding, grey and CMYK colour, restart markers, odd sizes, a truncated stream and an impossible size.
#include "tools/mkstore/store.h"

#include <string>
#include <vector>

namespace mkstore {

struct Sample {
    std::string name;
    int width; // as the header declares it
    int height;
    std::string what;
};

std::vector<Sample> WriteSamples(const Path& folder, const CaptureLook& look);

} // namespace mkstore
