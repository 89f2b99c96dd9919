#include "core/geometry.h"

#include <gtest/gtest.h>

using core::FitAndCentre;
using core::Rect;

namespace {

struct Placement {
    int w, h;
    Rect outer;
    int margin;
    Rect expected;
};

constexpr Rect Page{0, 0, 800, 600};
constexpr Rect Frame{15, 5, 137, 97}; // a standard tile's frame

// Worked examples of the picture page (margin 20) and the tile (margin 1).
const Placement kPlacements[] = {
    // Picture page
    {301, 200, Page, 20, {249, 200, 550, 400}},            // natural size, centred
    {1024, 768, Page, 20, {27, 20, 773, 580}},             // equal ratios: full height
    {1920, 1080, Page, 20, {20, 86, 780, 513}},            // wider: full width
    {790, 500, Page, 20, {20, 59, 780, 540}},              // smaller than the page, not than the target
    {700, 500, Page, 20, {50, 50, 750, 550}},              // natural size
    {1024, 768, {0, 0, 473, 348}, 20, {31, 20, 441, 328}}, // Q > A
    {759, 559, Page, 20, {20, 20, 779, 579}},              // one pixel smaller than the target keeps its size
    {760, 100, Page, 20, {20, 250, 780, 350}},             // exactly as wide as the target is scaled
    {950, 460, {0, 0, 1000, 500}, 20, {20, 18, 980, 482}}, // ratio between target's and outer's: enlarged
    {932, 460, {0, 0, 1000, 500}, 20, {20, 14, 980, 487}}, // halving of -13 cut toward zero
    {144, 540, {0, 0, 120, 500}, 20, {20, 100, 100, 399}}, // extended precision gives 299, not 300
    {0, 0, Page, 20, {400, 300, 400, 300}},                // an empty picture sits at the centre
    // Tile
    {100, 75, Frame, 1, {26, 13, 126, 88}},
    {128, 96, Frame, 1, {16, 6, 136, 96}},
    {160, 128, Frame, 1, {20, 6, 132, 96}},
    {240, 135, Frame, 1, {16, 17, 136, 84}},
    {160, 120, Frame, 1, {16, 6, 136, 96}},
    {200, 100, Frame, 1, {16, 21, 136, 81}},
    {120, 90, Frame, 1, {16, 6, 136, 96}}, // exactly the target: not natural, same rectangle
};

TEST(FitAndCentre, WorkedExamples) {
    for (const Placement& p : kPlacements) {
        const auto r = FitAndCentre(p.w, p.h, p.outer, p.margin);
        ASSERT_TRUE(r.has_value()) << p.w << "x" << p.h;
        EXPECT_EQ(*r, p.expected) << p.w << "x" << p.h << " in " << p.outer.width() << "x" << p.outer.height()
                                  << ": got " << r->left << "," << r->top << "," << r->right << ","
                                  << r->bottom;
    }
}

TEST(FitAndCentre, NothingToDrawWhereThePlacementWouldDivideByZero) {
    EXPECT_FALSE(FitAndCentre(1024, 768, {0, 0, 800, 0}, 20)); // page squeezed to no height
    EXPECT_FALSE(FitAndCentre(0, 0, {0, 0, 40, 40}, 20));      // empty picture, empty target
    EXPECT_FALSE(FitAndCentre(0, 0, {0, 0, 800, 30}, 20));     // empty picture, inverted target
    EXPECT_FALSE(FitAndCentre(1024, 0, Page, 20));             // no height, too wide for natural size
}

TEST(FitAndCentre, InvertedTargetFollowsTheRule) {
    // A page 30 pixels high leaves a target of -10 rows: the rule still answers, drawing nothing visible.
    const auto r = FitAndCentre(1920, 1080, {0, 0, 800, 30}, 20);
    ASSERT_TRUE(r);
    EXPECT_LE(r->height(), 0);
}

} // namespace
