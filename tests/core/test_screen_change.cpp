// Whether two pictures show the same screen: the blocks that differ must all fit in one 2 x 2 block square.
#include "core/screen_change.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace core::screen;

namespace {

// A picture of `width` x `height` pixels of `bytesPerPixel` bytes, rows `padding` bytes longer than their
// pixels; a pattern of text-like stripes, so that neighbouring blocks differ.
struct Picture {
    int width, height, bytesPerPixel, padding;
    std::vector<std::uint8_t> bytes;

    Picture(int w, int h, int bpp = 4, int pad = 0)
        : width(w), height(h), bytesPerPixel(bpp), padding(pad), bytes(std::size_t(stride()) * h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < bpp; ++c)
                    at(x, y)[c] = std::uint8_t((x * 7 + y * 13 + c * 50) % 251);
    }
    std::ptrdiff_t stride() const { return std::ptrdiff_t(width) * bytesPerPixel + padding; }
    std::uint8_t* at(int x, int y) { return bytes.data() + y * stride() + x * bytesPerPixel; }
    // Every byte of the pixels in the rectangle changed.
    void paint(int x0, int y0, int w, int h, std::uint8_t value = 255) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                for (int c = 0; c < bytesPerPixel; ++c)
                    at(x, y)[c] = value;
    }
    Fingerprint print() const { return FingerprintOf({bytes.data(), stride(), width, height, bytesPerPixel}); }
};

} // namespace

TEST(ScreenChange, TheRuleOnATable) {
    struct Case {
        const char* what;
        std::function<void(Picture&)> change;
        bool same;
    };
    const Case cases[] = {
        {"nothing", [](Picture&) {}, true},
        {"a text cursor of 2 x 18 pixels across four blocks", [](Picture& p) { p.paint(31, 10, 2, 18); }, true},
        {"a block cursor of 9 x 16 pixels across four blocks", [](Picture& p) { p.paint(60, 60, 9, 16); }, true},
        {"one pixel one level lighter", [](Picture& p) { ++p.at(100, 100)[0]; }, true},
        {"a change of 32 x 32 pixels aligned on blocks", [](Picture& p) { p.paint(32, 32, 32, 32); }, true},
        {"a word of 40 x 16 pixels", [](Picture& p) { p.paint(40, 40, 40, 16); }, false},
        {"a line 3 blocks tall", [](Picture& p) { p.paint(200, 20, 1, 40); }, false},
        {"two pixels far apart", [](Picture& p) { ++p.at(5, 5)[1]; ++p.at(300, 190)[1]; }, false},
        {"every pixel one level lighter",
         [](Picture& p) {
             for (std::size_t i = 0; i < p.bytes.size(); ++i)
                 ++p.bytes[i];
         },
         false},
        {"a bar along the cut bottom edge", [](Picture& p) { p.paint(0, p.height - 3, 100, 3); }, false},
        {"the last pixel of the cut right column and the first",
         [](Picture& p) { ++p.at(p.width - 1, 0)[0]; ++p.at(0, 0)[0]; }, false},
    };
    for (const int bpp : {4, 3, 1})
        for (const Case& c : cases) {
            const Picture before(330, 203, bpp);
            Picture after = before;
            c.change(after);
            EXPECT_EQ(SameScreen(before.print(), after.print()), c.same) << c.what << ", " << bpp << " bytes a pixel";
        }
}

TEST(ScreenChange, OnlyPicturesOfOneSizeCompare) {
    const Picture picture(64, 48);
    EXPECT_FALSE(SameScreen(picture.print(), Picture(64, 49).print()));
    EXPECT_FALSE(SameScreen(picture.print(), Picture(65, 48).print()));
    EXPECT_FALSE(SameScreen(picture.print(), Fingerprint{}));
    EXPECT_FALSE(SameScreen(Fingerprint{}, Fingerprint{}));
    EXPECT_TRUE(FingerprintOf({nullptr, 0, 10, 10, 4}).empty());
    EXPECT_TRUE(FingerprintOf({picture.bytes.data(), 256, 0, 48, 4}).empty());
}

// The bytes between rows are no part of the picture.
TEST(ScreenChange, RowPaddingDoesNotCount) {
    const Picture before(50, 40, 4, 24);
    Picture after = before;
    for (int y = 0; y < after.height; ++y)
        after.at(after.width, y)[3] ^= 0xff; // in the padding
    EXPECT_TRUE(SameScreen(before.print(), after.print()));
    EXPECT_EQ(before.print().columns, 4);
    EXPECT_EQ(before.print().rows, 3);
}
