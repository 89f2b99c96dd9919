#pragma once
// A store of awkward entries beside a few good captures, for checking what the viewer's scan lists and
// how it copes with files it cannot show.
#include "tools/mkstore/store.h"

#include <string>
#include <vector>

namespace mkstore {

struct HostileEntry {
    std::string verdict;  // "day", "capture" or "unlisted": what the viewer's scan makes of the entry
    std::string relative; // path below the store folder, as raw bytes
    std::string what;     // a few words on what the entry is
};

// Writes the hostile store into `out` (today's folder named from `today`) and returns what it wrote,
// folders before their contents.
std::vector<HostileEntry> WriteHostileStore(const Path& out, const QDate& today, const CaptureLook& look);

} // namespace mkstore
