#include "tools/mkstore/canvas.h"

#include "tools/mkstore/rng.h"

#include <algorithm>
#include <array>

namespace mkstore {

namespace {

// Glyph cells are 8 x 12 coverage maps; row 9 is the baseline row, rows 10 and 11 hold descenders.
constexpr int kCellRows = 12;
constexpr int kCellColumns = 8;
constexpr int kBaselineRow = 9;
constexpr int kGlyphCount = 96;

struct GlyphShape {
    int width = 0; // ink width; the advance adds one column of space
    std::array<std::array<std::uint8_t, kCellColumns>, kCellRows> coverage{};
};

using Atlas = std::array<GlyphShape, kGlyphCount>;

void Stroke(GlyphShape& g, int column, int fromRow, int toRow) {
    for (int r = fromRow; r <= toRow; ++r)
        g.coverage[size_t(r)][size_t(column)] = 255;
}

void Bar(GlyphShape& g, int row, int fromColumn, int toColumn) {
    for (int c = fromColumn; c <= toColumn; ++c)
        g.coverage[size_t(row)][size_t(c)] = 255;
}

// Softens the corners of a glyph's outline and adds a faint fringe beside its stems, the way smoothed
// screen text looks.
void Smooth(GlyphShape& g, Rng& rng) {
    auto at = [&](int r, int c) -> std::uint8_t& { return g.coverage[size_t(r)][size_t(c)]; };
    for (int r = 0; r < kCellRows; ++r)
        for (int c = 0; c < g.width; ++c) {
            if (at(r, c) != 0)
                continue;
            const bool left = c > 0 && at(r, c - 1) == 255;
            const bool right = c + 1 < g.width && at(r, c + 1) == 255;
            if ((left || right) && rng.Chance(35))
                at(r, c) = std::uint8_t(rng.Range(50, 110));
        }
    const int corners[4][2] = {{4, 0}, {4, g.width - 1}, {8, 0}, {8, g.width - 1}};
    for (const auto& rc : corners)
        if (at(rc[0], rc[1]) == 255 && rng.Chance(60))
            at(rc[0], rc[1]) = 150;
}

GlyphShape MakeGlyph(int index) {
    Rng rng = Rng::Mixed({0x61797068ULL, std::uint64_t(index)});
    GlyphShape g;
    g.width = rng.Range(3, 6);
    const int last = g.width - 1;
    const bool ascender = rng.Chance(30);
    const bool descender = !ascender && rng.Chance(20);
    const int top = ascender ? 1 : 4;
    int strokes = 0;
    if (rng.Chance(60)) {
        Stroke(g, 0, top, 8);
        ++strokes;
    }
    if (rng.Chance(45)) {
        Stroke(g, last, 4, descender ? 11 : 8);
        ++strokes;
    }
    if (rng.Chance(55)) {
        Bar(g, 4, 0, last);
        ++strokes;
    }
    if (rng.Chance(30))
        Bar(g, 6, 0, last);
    if (rng.Chance(50) || strokes < 2)
        Bar(g, 8, 0, last);
    if (strokes == 0)
        Stroke(g, g.width / 2, top, 8);
    Smooth(g, rng);
    return g;
}

const Atlas& Glyphs() {
    static const Atlas atlas = [] {
        Atlas a;
        for (int i = 0; i < kGlyphCount; ++i)
            a[size_t(i)] = MakeGlyph(i);
        return a;
    }();
    return atlas;
}

int Channel(QRgb c, int shift) {
    return int((c >> shift) & 0xff);
}

QRgb Lerp(QRgb a, QRgb b, int t, int span) {
    if (span <= 0)
        return a;
    auto mix = [&](int shift) {
        return Channel(a, shift) + (Channel(b, shift) - Channel(a, shift)) * t / span;
    };
    return qRgb(mix(16), mix(8), mix(0));
}

int Clamp255(int v) {
    return std::clamp(v, 0, 255);
}

} // namespace

QRgb Mixed(QRgb a, QRgb b, int alpha) {
    return Lerp(a, b, alpha, 255);
}

Canvas::Canvas(int width, int height) : image_(width, height, QImage::Format_RGB32) {
    image_.fill(0);
    ResetClip();
}

void Canvas::ResetClip() {
    clip_ = {0, 0, width(), height()};
}

void Canvas::SetClip(const Box& box) {
    ResetClip();
    clip_ = Clip(box);
}

Box Canvas::Clip(const Box& box) const {
    const int x0 = std::max(box.x, clip_.x), y0 = std::max(box.y, clip_.y);
    const int x1 = std::min(box.right(), clip_.right()), y1 = std::min(box.bottom(), clip_.bottom());
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void Canvas::Blend(int x, int y, QRgb colour, int alpha) {
    if (x < clip_.x || y < clip_.y || x >= clip_.right() || y >= clip_.bottom())
        return;
    QRgb* p = reinterpret_cast<QRgb*>(image_.scanLine(y)) + x;
    *p = Mixed(*p, colour, alpha);
}

void Canvas::Fill(const Box& box, QRgb colour) {
    const Box c = Clip(box);
    for (int y = c.y; y < c.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image_.scanLine(y)) + c.x, c.w, colour | 0xff000000u);
}

void Canvas::Frame(const Box& box, QRgb colour) {
    Fill({box.x, box.y, box.w, 1}, colour);
    Fill({box.x, box.bottom() - 1, box.w, 1}, colour);
    Fill({box.x, box.y, 1, box.h}, colour);
    Fill({box.right() - 1, box.y, 1, box.h}, colour);
}

void Canvas::VerticalGradient(const Box& box, QRgb top, QRgb bottom) {
    const Box c = Clip(box);
    for (int y = c.y; y < c.bottom(); ++y)
        Fill({c.x, y, c.w, 1}, Lerp(top, bottom, y - box.y, box.h - 1));
}

void Canvas::HorizontalGradient(const Box& box, QRgb left, QRgb right) {
    const Box c = Clip(box);
    for (int x = c.x; x < c.right(); ++x)
        Fill({x, c.y, 1, c.h}, Lerp(left, right, x - box.x, box.w - 1));
}

void Canvas::Darken(const Box& box, int percent) {
    const Box c = Clip(box);
    for (int y = c.y; y < c.bottom(); ++y) {
        QRgb* p = reinterpret_cast<QRgb*>(image_.scanLine(y)) + c.x;
        for (int i = 0; i < c.w; ++i)
            p[i] = Mixed(p[i], 0, percent * 255 / 100);
    }
}

void Canvas::SoftDisc(int cx, int cy, int radius, QRgb colour, int alpha) {
    if (radius <= 0)
        return;
    const Box c = Clip({cx - radius, cy - radius, 2 * radius + 1, 2 * radius + 1});
    const long long r2 = (long long)radius * radius;
    for (int y = c.y; y < c.bottom(); ++y)
        for (int x = c.x; x < c.right(); ++x) {
            const long long d2 = (long long)(x - cx) * (x - cx) + (long long)(y - cy) * (y - cy);
            if (d2 < r2)
                Blend(x, y, colour, int(alpha * (r2 - d2) / r2));
        }
}

void Canvas::Photo(const Box& box, Rng& rng, int grain) {
    const Box c = Clip(box);
    if (c.w == 0 || c.h == 0)
        return;
    QRgb corner[4];
    for (QRgb& q : corner)
        q = qRgb(rng.Range(20, 235), rng.Range(20, 235), rng.Range(20, 235));
    for (int y = c.y; y < c.bottom(); ++y) {
        const QRgb left = Lerp(corner[0], corner[2], y - box.y, box.h - 1);
        const QRgb right = Lerp(corner[1], corner[3], y - box.y, box.h - 1);
        HorizontalGradient({box.x, y, box.w, 1}, left, right);
    }
    for (int blob = rng.Range(3, 6); blob > 0; --blob) {
        const int radius = rng.Range(std::max(2, box.w / 10), std::max(3, box.w / 3));
        SoftDisc(box.x + rng.Range(0, box.w), box.y + rng.Range(0, box.h), radius,
                 qRgb(rng.Range(0, 255), rng.Range(0, 255), rng.Range(0, 255)), rng.Range(90, 200));
    }
    std::uint32_t noise = std::uint32_t(rng.Next()) | 1u;
    for (int y = c.y; y < c.bottom(); ++y) {
        QRgb* p = reinterpret_cast<QRgb*>(image_.scanLine(y)) + c.x;
        for (int i = 0; i < c.w; ++i) {
            noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
            const int n = int(noise % unsigned(2 * grain + 1)) - grain;
            p[i] = qRgb(Clamp255(Channel(p[i], 16) + n), Clamp255(Channel(p[i], 8) + n),
                        Clamp255(Channel(p[i], 0) + n));
        }
    }
}

int Canvas::Glyph(int x, int baseline, int glyph, const TextStyle& style) {
    const GlyphShape& g = Glyphs()[size_t(glyph % kGlyphCount)];
    const int s = style.scale;
    const int top = baseline - kBaselineRow * s;
    for (int r = 0; r < kCellRows; ++r)
        for (int col = 0; col < g.width; ++col) {
            const int a = g.coverage[size_t(r)][size_t(col)];
            if (a == 0)
                continue;
            for (int dy = 0; dy < s; ++dy)
                for (int dx = 0; dx < s; ++dx)
                    Blend(x + col * s + dx, top + r * s + dy, style.colour, a);
        }
    return ((style.monospace ? 6 : g.width) + 1) * s;
}

int Canvas::Words(int x, int baseline, int maxWidth, Rng& rng, const TextStyle& style) {
    int used = 0;
    const int space = 4 * style.scale;
    while (used < maxWidth) {
        const int letters = rng.Range(1, 9);
        const int wordWidth = letters * 7 * style.scale;
        if (used + wordWidth > maxWidth)
            break;
        for (int i = 0; i < letters; ++i)
            used += Glyph(x + used, baseline, rng.Range(0, kGlyphCount - 1), style);
        used += space;
    }
    return used;
}

int Canvas::Codes(int x, int baseline, const char* codes, const TextStyle& style) {
    int used = 0;
    for (const char* c = codes; *c != '\0'; ++c)
        used += *c == ' ' ? 4 * style.scale
                          : Glyph(x + used, baseline, int(static_cast<unsigned char>(*c)), style);
    return used;
}

} // namespace mkstore
