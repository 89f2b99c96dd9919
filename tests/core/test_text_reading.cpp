// Rules that prepare text recognition: ink on white from any background, the places left unread, the
// underscores it leaves out, and the languages of a locale.
#include "core/text_contrast.h"
#include "core/text_languages.h"
#include "core/text_regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using core::Rect;

// A grey picture made by a function of the pixel's place.
struct Picture {
    int width, height;
    std::vector<std::uint8_t> pixels;
    Picture(int w, int h, const std::function<int(int, int)>& grey) : width(w), height(h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.push_back(std::uint8_t(grey(x, y)));
    }
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
    core::GrayView view() const { return {pixels.data(), width, height, width}; }
    void toInk() { core::InkOnWhite(pixels.data(), width, height, width); }
};

// Letter-like strokes: 2 pixels wide, 3 apart, in the rectangle `r`.
bool Stroke(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom && (x - r.left) % 5 < 2;
}

TEST(InkOnWhite, TextOfEitherThemeAndOnAnyBackgroundBecomesDarkOnWhite) {
    const Rect words{40, 40, 120, 52};
    struct Case {
        const char* what;
        std::function<int(int)> background; // by column
        int ink;
    } cases[] = {
        {"dark text on a light page", [](int) { return 240; }, 20},
        {"light text on a dark editor", [](int) { return 30; }, 230},
        {"coloured text of little contrast on a dark bar", [](int) { return 40; }, 130},
        {"white text on a gradient", [](int x) { return 40 + x * 140 / 160; }, 255},
    };
    for (const Case& c : cases) {
        Picture p(160, 96, [&](int x, int y) { return Stroke(words, x, y) ? c.ink : c.background(x); });
        p.toInk();
        EXPECT_LT(p.at(words.left, 45), 100) << c.what;
        EXPECT_LT(p.at(words.right - 5, 45), 100) << c.what;
        EXPECT_GT(p.at(words.left + 3, 45), 200) << c.what << ": between strokes";
        EXPECT_GT(p.at(5, 5), 240) << c.what << ": away from the text";
        EXPECT_GT(p.at(150, 90), 240) << c.what << ": away from the text";
    }
}

TEST(InkOnWhite, GrainOfAPhotographIsLeftWhite) {
    Picture p(128, 128, [](int x, int y) { return 100 + int((x * 7919 + y * 104729) % 21) - 10; });
    p.toInk();
    for (std::uint8_t g : p.pixels)
        ASSERT_GT(g, 230);
}

TEST(InkOnWhite, LargeBoldLettersAreNotTakenForTheBackground) {
    // Strokes 12 pixels wide and 12 apart fill half of a patch of a large dark page: the letters stay ink.
    const Rect letters{112, 112, 208, 208};
    Picture p(320, 320, [&](int x, int y) {
        const bool in = x >= letters.left && x < letters.right && y >= letters.top && y < letters.bottom;
        return in && (x - letters.left) % 24 < 12 ? 235 : 25;
    });
    p.toInk();
    EXPECT_LT(p.at(160, 160), 100); // within a stroke in the middle of the patch
    EXPECT_GT(p.at(150, 160), 200); // between two strokes
    EXPECT_GT(p.at(20, 20), 240);
}

TEST(InkOnWhite, ABarThinnerThanTheNeighbourhoodIsABackgroundOfItsOwn) {
    // A blue status bar 20 pixels high under a dark editor, with white words on it.
    const Rect words{20, 106, 100, 114};
    Picture p(200, 120, [&](int x, int y) { return Stroke(words, x, y) ? 250 : y >= 100 ? 100 : 30; });
    p.toInk();
    EXPECT_LT(p.at(20, 110), 100);
    EXPECT_GT(p.at(23, 110), 200);
    EXPECT_GT(p.at(150, 110), 200); // the bar itself is background
}

TEST(InkOnWhite, TheEdgeOfAWindowLeavesNoBand) {
    // A light window on a blue-grey desktop, its edge between two cells' middles.
    Picture p(160, 64, [](int x, int) { return x < 75 ? 90 : 245; });
    p.toInk();
    for (int x = 60; x < 90; ++x)
        EXPECT_GT(p.at(x, 30), 230) << x;

    // Light letters just under a title bar of nearly their grey, in a dark terminal, stay letters.
    const Rect words{20, 22, 100, 32};
    Picture q(160, 96, [&](int x, int y) { return y < 20 ? 212 : Stroke(words, x, y) ? 224 : 30; });
    q.toInk();
    EXPECT_LT(q.at(20, 27), 100);
    EXPECT_LT(q.at(95, 27), 100);
    EXPECT_GT(q.at(80, 10), 230); // the bar
}

TEST(InkOnWhite, TextJustInsideAWindowBesideADarkerDesktopKeepsItsFirstLetters) {
    // A light window with a grey title bar on a blue-grey desktop; a line of words starts 10 pixels inside
    // its left edge or under its top edge, or both at its corner. Only the words turn dark: neither the
    // window's white beside them nor the desktop beside the window.
    struct Case {
        const char* what;
        Rect window;
        bool titleBar;
        Rect words;
    } cases[] = {
        {"the left edge", {40, 0, 400, 300}, false, {50, 150, 200, 162}},
        {"the top edge", {0, 40, 400, 300}, false, {150, 50, 300, 62}},
        {"the corner", {40, 40, 400, 300}, false, {50, 50, 200, 62}},
        {"the corner under a title bar", {40, 40, 400, 300}, true, {50, 76, 200, 88}},
        {"the left edge under a title bar", {40, 40, 400, 300}, true, {50, 124, 200, 136}},
    };
    for (const Case& c : cases) {
        const auto inside = [](const Rect& r, int x, int y) {
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        };
        Picture p(320, 240, [&](int x, int y) {
            if (!inside(c.window, x, y))
                return 90;
            if (c.titleBar && y < c.window.top + 26)
                return 211;
            return Stroke(c.words, x, y) ? 32 : 250;
        });
        p.toInk();
        EXPECT_LT(p.at(c.words.left, c.words.top + 6), 100) << c.what << ": the first stroke";
        EXPECT_LT(p.at(c.words.left + 5, c.words.top + 6), 100) << c.what << ": the second stroke";
        // Level with the words and above and below them, and on the desktop, all is white.
        std::string dark;
        for (int y = 0; y < p.height && dark.empty(); ++y)
            for (int x = 0; x < p.width && dark.empty(); ++x) {
                const bool beside = (y >= c.words.top && y < c.words.bottom) || (x >= c.words.left && x < c.words.right);
                if ((beside || !inside(c.window, x, y)) && !inside(c.words, x, y) && p.at(x, y) <= 200)
                    dark = std::to_string(x) + "," + std::to_string(y);
            }
        EXPECT_EQ(dark, "") << c.what << ": dark beside the words";
        EXPECT_GT(p.at(c.words.left + 3, c.words.top + 6), 200) << c.what << ": between strokes";
    }
}

TEST(UnreadInk, PlacesWithTextThatNothingReadCovers) {
    const Rect word{20, 20, 60, 30}, other{70, 20, 100, 30}, far{150, 20, 180, 30};
    struct Case {
        const char* what;
        std::vector<Rect> ink, read, expected;
    } cases[] = {
        {"a word read", {word}, {{18, 18, 62, 32}}, {}},
        {"a word not read", {word}, {}, {{12, 12, 65, 38}}},
        {"two words of one line, less than their height apart", {word, other}, {}, {{12, 12, 105, 38}}},
        {"two words far apart", {word, far}, {}, {{12, 12, 65, 38}, {142, 12, 185, 38}}},
        {"only the word not read", {word, far}, {{18, 18, 62, 32}}, {{142, 12, 185, 38}}},
        {"a rule", {{0, 50, 200, 51}}, {}, {}},
        {"a solid block", {{20, 40, 60, 58}}, {}, {}},
        {"the frame of a window", {{0, 0, 200, 1}, {0, 59, 200, 60}, {0, 0, 1, 60}, {199, 0, 200, 60}}, {}, {}},
    };
    for (const Case& c : cases) {
        Picture p(200, 60, [&](int x, int y) {
            for (const Rect& r : c.ink)
                if (r.height() <= 1 || r.width() <= 1 || r.height() > 12 ? x >= r.left && x < r.right && y >= r.top && y < r.bottom
                                                        : Stroke(r, x, y))
                    return 0;
            return 255;
        });
        EXPECT_EQ(core::UnreadInk(p.view(), {0, 0, 200, 60}, c.read), c.expected) << c.what;
    }
    Picture p(200, 60, [&](int x, int y) { return Stroke(word, x, y) ? 0 : 255; });
    const std::vector<Rect> within = {{30, 12, 50, 38}};
    EXPECT_EQ(core::UnreadInk(p.view(), {30, 0, 50, 60}, {}), within) << "clipped to the area";
}

TEST(InkPieces, EachGroupOfTouchingInkIsOnePiece) {
    using Rects = std::vector<Rect>;
    struct Case {
        const char* what;
        Rects ink;
        Rect area;
        Rects expected;
    } cases[] = {
        {"two letters apart", {{2, 2, 6, 10}, {8, 2, 12, 10}}, {0, 0, 40, 20}, {{2, 2, 6, 10}, {8, 2, 12, 10}}},
        {"touching at a corner", {{2, 2, 6, 6}, {6, 6, 10, 10}}, {0, 0, 40, 20}, {{2, 2, 10, 10}}},
        {"a U joined at its foot", {{2, 2, 4, 10}, {8, 2, 10, 10}, {2, 8, 10, 10}}, {0, 0, 40, 20}, {{2, 2, 10, 10}}},
        {"clipped to the area", {{2, 2, 30, 10}}, {10, 0, 20, 20}, {{10, 2, 20, 10}}},
        {"no ink", {}, {0, 0, 40, 20}, {}},
    };
    for (const Case& c : cases) {
        Picture p(40, 20, [&](int x, int y) {
            for (const Rect& r : c.ink)
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                    return 0;
            return 255;
        });
        Rects pieces = core::InkPieces(p.view(), c.area);
        std::sort(pieces.begin(), pieces.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
        EXPECT_EQ(pieces, c.expected) << c.what;
    }
}

TEST(UnderscoreBetween, OnlyAThinStrokeAtTheFootOfTheGapJoinsTwoWords) {
    // Two words of one line, 16 pixels high, 6 apart: `refills` ends at x 40, `tests` starts at x 46.
    const Rect before{10, 10, 40, 26}, after{46, 10, 80, 26};
    struct Case {
        const char* what;
        std::vector<Rect> ink; // besides the words' strokes
        bool expected;
    } cases[] = {
        {"an underscore below the foot", {{40, 28, 46, 30}}, true},
        {"an underscore on the foot, touching neither word", {{41, 25, 45, 26}}, true},
        {"a space", {}, false},
        {"a stroke across half the gap", {{40, 28, 43, 30}}, false},
        {"an underline running on under both words", {{10, 28, 80, 30}}, false},
        {"a stroke too thick for an underscore", {{40, 26, 46, 34}}, false},
        {"the top of a letter of the line below", {{38, 34, 48, 35}, {42, 34, 44, 44}}, false},
        {"a letter left out in the gap, with a foot", {{41, 12, 43, 30}, {40, 28, 46, 30}}, false},
    };
    for (const Case& c : cases) {
        Picture p(100, 50, [&](int x, int y) {
            if (Stroke(before, x, y) || Stroke(after, x, y))
                return 0;
            for (const Rect& r : c.ink)
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                    return 0;
            return 255;
        });
        EXPECT_EQ(core::UnderscoreBetween(p.view(), before, after), c.expected) << c.what;
    }
    const Picture blank(100, 50, [](int, int) { return 255; });
    EXPECT_FALSE(core::UnderscoreBetween(blank.view(), {10, 10, 40, 26}, {200, 10, 230, 26})) << "words far apart";
    EXPECT_FALSE(core::UnderscoreBetween(blank.view(), {10, 10, 40, 26}, {41, 10, 60, 26})) << "no gap";
}

TEST(LanguagesOfLocale, TheLocalesLanguagesWithEnglishWhereInstalled) {
    using Names = std::vector<std::string>;
    const Names all = {"deu", "eng", "fra", "por", "srp_latn"};
    struct Case {
        const char* locale;
        const char* languages;
        Names installed, read, missing;
    } cases[] = {
        {"de_DE.UTF-8", "", all, {"deu", "eng"}, {}},
        {"fr_FR.UTF-8", "", {"eng"}, {"eng"}, {"fra"}},
        {"de_CH.UTF-8", "fr_CH:de_CH", all, {"fra", "deu", "eng"}, {}},
        {"en_US.UTF-8", "de", all, {"deu", "eng"}, {}},
        {"en_GB.UTF-8", "", all, {"eng"}, {}},
        {"pt_BR.UTF-8@euro", "", all, {"por", "eng"}, {}},
        {"sr_RS.UTF-8@latin", "", all, {"srp_latn", "eng"}, {}},
        {"zh_TW.UTF-8", "", all, {"eng"}, {"chi_tra"}},
        {"zh_CN.UTF-8", "", all, {"eng"}, {"chi_sim"}},
        {"C", "de_DE", all, {"eng"}, {}},          // LANGUAGE counts only with a locale
        {"C.UTF-8", "de_DE", all, {"eng"}, {}},
        {"", "", all, {"eng"}, {}},
        {"xx_YY.UTF-8", "", all, {"eng"}, {}},     // a language Tesseract has no data for
        {"de_DE.UTF-8", "", {"deu"}, {"deu"}, {}}, // no English data: the locale's alone
    };
    for (const Case& c : cases) {
        const core::LocaleLanguages got = core::LanguagesOfLocale(c.locale, c.languages, c.installed);
        EXPECT_EQ(got.read, c.read) << c.locale << " / " << c.languages;
        EXPECT_EQ(got.missing, c.missing) << c.locale << " / " << c.languages;
    }
    EXPECT_EQ(core::TesseractPackageOf("deu"), "tesseract-ocr-deu");
    EXPECT_EQ(core::TesseractPackageOf("chi_tra"), "tesseract-ocr-chi-tra");
}

} // namespace
