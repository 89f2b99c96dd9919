#include "core/text_contrast.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace core {

namespace {

constexpr int kBins = 32; // greys counted 8 to a bin
constexpr float kSameGrey = 12; // greys this close to a background are that background, with JPEG's noise
using Histogram = std::array<std::uint32_t, kBins>;

// The background of a neighbourhood and how far its farthest greys are from it.
struct Background {
    float grey = 255, contrast = 255;
};

// The commonest greys of a histogram, with their neighbours so that a background at a bin's edge is not
// cut in two: their mean grey and their share of all the pixels counted.
struct Peak {
    float grey = 255, share = 0;
};

Peak PeakOf(const Histogram& counts, const Histogram& sums) {
    std::uint32_t total = 0;
    int peak = 0;
    for (int b = 0; b < kBins; ++b) {
        total += counts[std::size_t(b)];
        if (counts[std::size_t(b)] > counts[std::size_t(peak)])
            peak = b;
    }
    if (total == 0)
        return {};
    std::uint64_t n = 0, sum = 0;
    for (int b = std::max(0, peak - 1); b <= std::min(kBins - 1, peak + 1); ++b) {
        n += counts[std::size_t(b)];
        sum += sums[std::size_t(b)];
    }
    return {float(sum) / float(n), float(n) / float(total)};
}

// How far the farthest greys of a histogram that are more than a stray pixel or two lie from `grey`.
float ContrastOf(const Histogram& counts, const Histogram& sums, float grey, int minContrast) {
    std::uint32_t total = 0;
    for (std::uint32_t c : counts)
        total += c;
    const std::uint32_t enough = std::max<std::uint32_t>(4, total / 256);
    float farthest = 0;
    for (int b = 0; b < kBins; ++b)
        if (counts[std::size_t(b)] >= enough)
            farthest = std::max(farthest,
                                std::abs(float(sums[std::size_t(b)]) / float(counts[std::size_t(b)]) - grey));
    return std::max(float(minContrast), farthest);
}

} // namespace

void InkOnWhite(std::uint8_t* pixels, int width, int height, int stride, const InkRule& rule) {
    if (width <= 0 || height <= 0)
        return;
    const int cell = std::max(1, rule.cell);
    const int cw = (width + cell - 1) / cell, ch = (height + cell - 1) / cell;
    auto at = [&](int x, int y) -> std::uint8_t& { return pixels[std::size_t(y) * std::size_t(stride) + std::size_t(x)]; };

    // Each cell's greys.
    std::vector<Histogram> counts(std::size_t(cw) * std::size_t(ch)), sums(counts.size());
    for (auto& h : counts)
        h.fill(0);
    for (auto& h : sums)
        h.fill(0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t g = at(x, y);
            const std::size_t c = std::size_t(y / cell) * std::size_t(cw) + std::size_t(x / cell);
            counts[c][g / 8]++;
            sums[c][g / 8] += g;
        }
    // Each cell's background, from the cells around it: a window wide enough that even the strokes of large
    // bold letters are less common in it than the background they stand on.
    std::vector<Peak> own(counts.size());
    for (std::size_t c = 0; c < counts.size(); ++c)
        own[c] = PeakOf(counts[c], sums[c]);
    auto uniform = [&](int cx, int cy, float grey) {
        const Peak& p = own[std::size_t(cy * cw + cx)];
        return p.share >= 0.6f && std::abs(p.grey - grey) <= 12;
    };
    // Whether a cell is one of `run` plain cells of `grey` along its row (dx 1) or its column (dy 1). The edge
    // of the picture counts as more of the same: a bar along it is cut by it.
    auto inRun = [&](int cx, int cy, int dx, int dy, int run, float grey) {
        auto plain = [&](int k) {
            const int x = cx + k * dx, y = cy + k * dy;
            return x < 0 || y < 0 || x >= cw || y >= ch || uniform(x, y, grey);
        };
        for (int from = 1 - run; from <= 0; ++from) {
            int k = from;
            while (k < from + run && plain(k))
                ++k;
            if (k == from + run)
                return true;
        }
        return false;
    };
    // Whether at least an eighth of the pixels of the cells from (x0, y0) to (x1, y1) are about `grey`.
    auto commonIn = [&](int x0, int y0, int x1, int y1, float grey) {
        const int bin = std::clamp(int(grey) / 8, 0, kBins - 1);
        std::uint64_t near = 0, total = 0;
        for (int y = std::max(0, y0); y <= std::min(ch - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(cw - 1, x1); ++x)
                for (int b = 0; b < kBins; ++b) {
                    const std::uint32_t c = counts[std::size_t(y * cw + x)][std::size_t(b)];
                    total += c;
                    near += std::abs(b - bin) <= 1 ? c : 0;
                }
        return total > 0 && near * 8 >= total;
    };
    // Whether `grey` is common in the cells left and right of a cell along its row, or above and below it
    // along its column, within `reach` cells: as a background is on both sides of a letter's stroke, and a
    // desktop beside a window's edge is not (it lies on one side of the cells along the edge, or on two
    // sides that meet at the window's corner).
    auto onOppositeSides = [&](int cx, int cy, int reach, float grey) {
        return (commonIn(cx - reach, cy, cx - 1, cy, grey) && commonIn(cx + 1, cy, cx + reach, cy, grey)) ||
               (commonIn(cx, cy - reach, cx, cy - 1, grey) && commonIn(cx, cy + 1, cx, cy + reach, grey));
    };
    auto around = [&](int cx, int cy, int reach, Histogram& n, Histogram& s) {
        n.fill(0);
        s.fill(0);
        for (int y = std::max(0, cy - reach); y <= std::min(ch - 1, cy + reach); ++y)
            for (int x = std::max(0, cx - reach); x <= std::min(cw - 1, cx + reach); ++x)
                for (int b = 0; b < kBins; ++b) {
                    n[std::size_t(b)] += counts[std::size_t(y * cw + x)][std::size_t(b)];
                    s[std::size_t(b)] += sums[std::size_t(y * cw + x)][std::size_t(b)];
                }
    };
    std::vector<Background> background(counts.size());
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx) {
            Histogram n, s, wide, wideSums;
            around(cx, cy, rule.reach, n, s);
            float grey = PeakOf(n, s).grey;
            // Where large bold letters fill half the window, their grey is as common as the background's:
            // the grey of a window twice as wide decides, when it is common here too and lies on opposite
            // sides of the cell.
            around(cx, cy, 2 * rule.reach, wide, wideSums);
            const Peak outer = PeakOf(wide, wideSums);
            if (std::abs(outer.grey - grey) > 24 && onOppositeSides(cx, cy, rule.reach, outer.grey)) {
                const int bin = std::clamp(int(outer.grey) / 8, 0, kBins - 1);
                std::uint64_t near = 0, nearSum = 0, total = 0;
                for (int b = 0; b < kBins; ++b) {
                    total += n[std::size_t(b)];
                    if (std::abs(b - bin) <= 1) {
                        near += n[std::size_t(b)];
                        nearSum += s[std::size_t(b)];
                    }
                }
                if (near * 4 >= total)
                    grey = float(nearSum) / float(near);
            }
            // A grey the cell hardly holds, lying on one side of it only, is the grey of a desktop or a window
            // beside the one the cell is in: the cell's own commonest grey is its background.
            const Peak& mine = own[std::size_t(cy * cw + cx)];
            if (std::abs(mine.grey - grey) > 24 && !commonIn(cx, cy, cx, cy, grey) &&
                !onOppositeSides(cx, cy, rule.reach, grey))
                grey = mine.grey;
            // A bar thinner than the window is a background of its own: a plain cell in a row of three of one
            // grey (a status bar, a table's header, a title bar), or in a column of eight (the desktop between
            // two windows, a sidebar's edge), longer than a letter's stroke can be.
            if (std::abs(mine.grey - grey) > 24 && uniform(cx, cy, mine.grey) &&
                (inRun(cx, cy, 1, 0, 3, mine.grey) || inRun(cx, cy, 0, 1, 8, mine.grey)))
                grey = mine.grey;
            background[std::size_t(cy * cw + cx)] = {grey, ContrastOf(n, s, grey, rule.minContrast)};
        }
    // Each pixel against its background, which changes smoothly from one cell's middle to the next.
    const float quiet = float(rule.quiet) / 100.0f;
    std::vector<std::uint32_t> pixelsIn(counts.size(), 0);
    for (std::size_t c = 0; c < counts.size(); ++c)
        for (std::uint32_t n : counts[c])
            pixelsIn[c] += n;
    for (int y = 0; y < height; ++y) {
        const float fy = std::clamp((float(y) + 0.5f) / float(cell) - 0.5f, 0.0f, float(ch - 1));
        const int y0 = int(fy), y1 = std::min(ch - 1, y0 + 1);
        const float wy = fy - float(y0);
        for (int x = 0; x < width; ++x) {
            const float fx = std::clamp((float(x) + 0.5f) / float(cell) - 0.5f, 0.0f, float(cw - 1));
            const int x0 = int(fx), x1 = std::min(cw - 1, x0 + 1);
            const float wx = fx - float(x0);
            const Background& a = background[std::size_t(y0 * cw + x0)];
            const Background& b = background[std::size_t(y0 * cw + x1)];
            const Background& c = background[std::size_t(y1 * cw + x0)];
            const Background& d = background[std::size_t(y1 * cw + x1)];
            const float grey = (a.grey * (1 - wx) + b.grey * wx) * (1 - wy) + (c.grey * (1 - wx) + d.grey * wx) * wy;
            const float contrast =
                (a.contrast * (1 - wx) + b.contrast * wx) * (1 - wy) + (c.contrast * (1 - wx) + d.contrast * wx) * wy;
            std::uint8_t& p = at(x, y);
            // At the edge of a window or a bar the background changes at once, not smoothly: a pixel of
            // either side's grey is background, where that grey covers much of the pixel's own cell (light
            // letters just below a light bar are not a part of the bar).
            const float g = float(p);
            const std::size_t mine = std::size_t(y / cell * cw + x / cell);
            auto covers = [&](const Background& side) {
                const int bin = std::clamp(int(side.grey) / 8, 0, kBins - 1);
                std::uint32_t near = 0;
                for (int k = std::max(0, bin - 1); k <= std::min(kBins - 1, bin + 1); ++k)
                    near += counts[mine][std::size_t(k)];
                return near * 4 >= pixelsIn[mine];
            };
            // The pixels of the edge itself, blurred between the two sides' greys, are background too.
            const Background* sides[] = {&a, &b, &c, &d};
            float low = 256, high = -1;
            bool background = false;
            for (const Background* side : sides)
                if (covers(*side)) {
                    background = background || std::abs(g - side->grey) < kSameGrey;
                    low = std::min(low, side->grey);
                    high = std::max(high, side->grey);
                }
            if (background || (high - low > 24 && g > low && g < high)) {
                p = 255;
                continue;
            }
            const float ink = (std::abs(float(p) - grey) / contrast - quiet) * 255.0f / (1 - quiet);
            p = std::uint8_t(255 - std::clamp(int(ink + 0.5f), 0, 255));
        }
    }
}

} // namespace core
