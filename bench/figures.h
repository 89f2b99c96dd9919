#pragma once
// Figures the benches share: medians of measured times.
#include <algorithm>
#include <vector>

// The middle one of `v` (of an even count, the upper of the two).
inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
