#pragma once
// Makes every kind of text on a screen look the same to text recognition: dark ink on plain white. A
// screen's text stands on white pages, dark editors, coloured bars, gradients and photographs; what marks a
// letter everywhere is how far its pixels are from the background around them, whichever way round. So the
// background is estimated in every small neighbourhood (the commonest grey there), and each pixel becomes
// darker the farther it is from its background, measured against the strongest contrast nearby.
#include <cstdint>

namespace core {

struct InkRule {
    int cell = 16;        // the background is estimated for each cell x cell square of pixels,
    int reach = 2;        // from the cells this many cells around it each way too (and twice as many where
                          // large letters fill that window)
    int minContrast = 80; // a smaller spread of greys around a cell is grain or shading, not letters
    int quiet = 15;       // percent of that spread that is left white: the grain of a photograph
};

// Rewrites `pixels` (grey, `width` x `height`, rows `stride` bytes apart) in place: 255 where a pixel is
// its neighbourhood's background, down to 0 where it is as far from it as the farthest grey there.
void InkOnWhite(std::uint8_t* pixels, int width, int height, int stride, const InkRule& rule = {});

} // namespace core
