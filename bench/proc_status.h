#pragma once
// Resident memory of this process, read from /proc/self/status.
#include <fstream>
#include <string>

// A field of /proc/self/status in KiB ("VmRSS" now, "VmHWM" the peak); -1 when the field is missing.
inline long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}
