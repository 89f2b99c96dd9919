#pragma once
// File system writes by raw byte paths (POSIX calls), so names that are not valid UTF-8 are written as
// given. Every failure throws std::runtime_error with the path and the system's reason.
#include <cstddef>
#include <string>

namespace mkstore {

using Path = std::string;

Path Join(const Path& folder, const std::string& name);

// Creates `folder` and any missing parents; an existing folder is fine.
void MakeFolders(const Path& folder);

// Writes `data` to a temporary "*.part" name in the same folder and renames it to `path` once complete,
// so a reader never sees a half-written capture under its final name ("*.part" does not match "*.jpg").
void WriteWhole(const Path& path, const void* data, std::size_t size);

// Creates or empties `path` with one open and close: the fast path for stores of empty captures.
void WriteEmpty(const Path& path);

// Makes the existing file `path` `size` bytes long; what it gains is a hole, which takes no room on disk.
void ExtendWithHole(const Path& path, long long size);

// Creates a FIFO at `path`; an existing FIFO is fine.
void MakeFifo(const Path& path);

} // namespace mkstore
