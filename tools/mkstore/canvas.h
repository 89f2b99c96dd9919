#pragma once
// Pixel drawing for the generated screens: filled and shaded rectangles, soft discs, glyph-like text and
// photo-like areas, written straight into a 32-bit QImage. Every operation clips to the picture, so any
// size down to 1 x 1 is safe. No fonts are used: text is drawn from a fixed set of generated glyph shapes.
#include <QImage>

namespace mkstore {

class Rng;

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    Box inset(int d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
};

struct TextStyle {
    QRgb colour;
    int scale = 1; // 2 for headings
    bool monospace = false;
};

class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    const QImage& image() const { return image_; }

    // Limits every later drawing to `box` (within the picture) until ResetClip.
    void SetClip(const Box& box);
    void ResetClip();

    void Fill(const Box& box, QRgb colour);
    void Frame(const Box& box, QRgb colour);
    void VerticalGradient(const Box& box, QRgb top, QRgb bottom);
    void HorizontalGradient(const Box& box, QRgb left, QRgb right);
    void Darken(const Box& box, int percent);
    void SoftDisc(int cx, int cy, int radius, QRgb colour, int alpha);
    // Smooth colour field from four corner colours, a few soft blobs and per-pixel grain, like a photo.
    void Photo(const Box& box, Rng& rng, int grain);

    // One glyph with its baseline at `baseline`; returns the advance.
    int Glyph(int x, int baseline, int glyph, const TextStyle& style);
    // Words of glyphs from `rng` until `maxWidth` is reached; returns the width used.
    int Words(int x, int baseline, int maxWidth, Rng& rng, const TextStyle& style);
    // A run of glyphs chosen by `codes` (for clocks and numbers); returns the width used.
    int Codes(int x, int baseline, const char* codes, const TextStyle& style);

    static constexpr int kLineHeight = 16;

private:
    Box Clip(const Box& box) const;
    void Blend(int x, int y, QRgb colour, int alpha);

    QImage image_;
    Box clip_;
};

QRgb Mixed(QRgb a, QRgb b, int alpha); // alpha 0..255 of b over a

} // namespace mkstore
