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
            // the grey of a window twice as wide decides, when it is common here too.
            around(cx, cy, 2 * rule.reach, wide, wideSums);
            const Peak outer = PeakOf(wide, wideSums);
            if (std::abs(outer.grey - grey) > 24) {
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
            // A bar thinner than the window (a status bar, a table's header, a selected line) is a background
            // of its own: a cell of one grey between two more of the same along the row.
            const Peak& mine = own[std::size_t(cy * cw + cx)];
            if (std::abs(mine.grey - grey) > 24 && uniform(cx, cy, mine.grey) &&
                (cx == 0 || uniform(cx - 1, cy, mine.grey)) && (cx + 1 == cw || uniform(cx + 1, cy, mine.grey)))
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
            auto sideOf = [&](const Background& side) {
                if (std::abs(g - side.grey) >= kSameGrey)
                    return false;
                const int bin = std::clamp(int(side.grey) / 8, 0, kBins - 1);
                std::uint32_t near = 0;
                for (int k = std::max(0, bin - 1); k <= std::min(kBins - 1, bin + 1); ++k)
                    near += counts[mine][std::size_t(k)];
                return near * 4 >= pixelsIn[mine];
            };
            if (sideOf(a) || sideOf(b) || sideOf(c) || sideOf(d)) {
                p = 255;
                continue;
            }
            const float ink = (std::abs(float(p) - grey) / contrast - quiet) * 255.0f / (1 - quiet);
            p = std::uint8_t(255 - std::clamp(int(ink + 0.5f), 0, 255));
        }
    }
}

} // namespace core
