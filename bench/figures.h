#pragma once
// Figures the benches share: medians of measured times.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// The middle one of `v` (of an even count, the upper of the two).
inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median wall time of `rounds` runs of `run`, in ms.
inline double MedianMs(int rounds, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return Median(std::move(times));
}
