#pragma once
// Whether a capture shows the same screen as the last one stored, so that it need not be stored again (a
// locked screen, a screen saver, a paused film, a person reading). Pure functions over plain pixel rows.
//
// The rule: the picture is cut into blocks of BlockSide x BlockSide pixels (smaller at the right and bottom
// edges) and each block's bytes are hashed, every pixel of every row. Two pictures show the same screen
// when they have the same size and every block that differs lies within one square of ToleratedBlocks x
// ToleratedBlocks blocks (32 x 32 pixels): a blinking text cursor (a bar 1 or 2 pixels wide, or a block
// the size of a character, up to 16 x 16 pixels wherever it falls) changes no more than that. Anything
// more, or differing blocks in two places, is a change, however small each difference in colour: the
// pictures compared are lossless (the X server's pixels, the portal's PNG), so equal screens give equal
// bytes. A change within one such square (one character typed) is stored once more of the screen has
// changed, since the comparison is with the last capture stored, not the last one taken.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace core::screen {

inline constexpr int BlockSide = 16;
inline constexpr int ToleratedBlocks = 2;

// Pixels in memory: `first` points at the top row's first pixel, rows are `stride` bytes apart, and each
// pixel has `bytesPerPixel` bytes (1 to 4; all of them count). Bytes between rows are passed over.
struct PixelRows {
    const std::uint8_t* first = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0, height = 0;
    int bytesPerPixel = 4;
};

// A picture's block hashes, row of blocks by row of blocks; empty for no picture.
struct Fingerprint {
    int width = 0, height = 0;  // in pixels
    int columns = 0, rows = 0;  // in blocks
    std::vector<std::uint64_t> blocks;
    bool empty() const { return blocks.empty(); }
};

Fingerprint FingerprintOf(const PixelRows& pixels);

// The rule above; false when either has no picture.
bool SameScreen(const Fingerprint& before, const Fingerprint& now);

} // namespace core::screen
