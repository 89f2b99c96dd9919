#include "core/screen_change.h"

#include <algorithm>
#include <cstring>

namespace core::screen {

namespace {

constexpr std::uint64_t Prime = 0x100000001b3ull;
constexpr std::uint64_t Seed = 0xcbf29ce484222325ull;

std::uint64_t Word(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// Each step (h ^ word) * Prime is one-to-one in h, so a block whose bytes differ in one word always
// hashes differently. Two words at a time go to two lanes, so that the multiplications of one row of a
// block need not wait for each other; the second lane joins the first at the row's end the same way.
std::uint64_t HashBytes(std::uint64_t h, const std::uint8_t* bytes, std::size_t size) {
    std::size_t i = 0;
    std::uint64_t other = Seed;
    for (; i + 16 <= size; i += 16) {
        h = (h ^ Word(bytes + i)) * Prime;
        other = (other ^ Word(bytes + i + 8)) * Prime;
    }
    h = (h ^ other) * Prime;
    for (; i + 8 <= size; i += 8)
        h = (h ^ Word(bytes + i)) * Prime;
    if (i < size) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, size - i);
        h = (h ^ word) * Prime;
    }
    return h;
}

} // namespace

Fingerprint FingerprintOf(const PixelRows& pixels) {
    Fingerprint print;
    if (!pixels.first || pixels.width < 1 || pixels.height < 1 || pixels.bytesPerPixel < 1)
        return print;
    print.width = pixels.width;
    print.height = pixels.height;
    print.columns = (pixels.width + BlockSide - 1) / BlockSide;
    print.rows = (pixels.height + BlockSide - 1) / BlockSide;
    print.blocks.assign(std::size_t(print.columns) * std::size_t(print.rows), Seed);
    const std::size_t blockBytes = std::size_t(BlockSide) * std::size_t(pixels.bytesPerPixel);
    const std::size_t rowBytes = std::size_t(pixels.width) * std::size_t(pixels.bytesPerPixel);
    for (int y = 0; y < pixels.height; ++y) {
        const std::uint8_t* row = pixels.first + std::ptrdiff_t(y) * pixels.stride;
        std::uint64_t* blocks = print.blocks.data() + std::size_t(y / BlockSide) * std::size_t(print.columns);
        for (int x = 0; x < print.columns; ++x) {
            const std::size_t start = std::size_t(x) * blockBytes;
            blocks[x] = HashBytes(blocks[x], row + start, std::min(blockBytes, rowBytes - start));
        }
    }
    return print;
}

bool SameScreen(const Fingerprint& before, const Fingerprint& now) {
    if (before.empty() || now.empty() || before.width != now.width || before.height != now.height)
        return false;
    int left = now.columns, right = -1, top = now.rows, bottom = -1;
    for (int y = 0; y < now.rows; ++y)
        for (int x = 0; x < now.columns; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(now.columns) + std::size_t(x);
            if (before.blocks[i] == now.blocks[i])
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    return right < 0 || (right - left < ToleratedBlocks && bottom - top < ToleratedBlocks);
}

} // namespace core::screen
