#pragma once
// Figures the benches share: medians of measured times, processor time, and a target's verdict.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include <sys/resource.h>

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

// This process's processor time so far (user and system), in seconds.
inline double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}
