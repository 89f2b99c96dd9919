// The words of a capture in reading order, and what a drag, a word or a line selects of them.
#include "core/reading_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using core::Rect;
using core::TextLine;
using core::WordEdges;

// A screen of three lines as recognition gives them, out of order: a menu row, a status line to its right
// on the same row a little lower, and a second row below.
std::vector<core::WordLine> Screen() {
    return {
        core::LineWords({"Status ok", {200, 12, 280, 22}}, {{200, 250}, {260, 280}}),
        core::LineWords({"second line here", {0, 30, 130, 40}}, {{0, 50}, {60, 90}, {100, 130}}),
        core::LineWords({"File Edit View", {0, 10, 110, 20}}, {{0, 30}, {40, 70}, {80, 110}}),
    };
}

std::string Texts(const std::vector<core::WordLine>& lines) {
    return core::AllText(lines);
}

TEST(ReadingOrder, RowsTopToBottomLinesAndWordsLeftToRight) {
    struct Case {
        const char* name;
        std::vector<core::WordLine> lines;
        std::string text;
    };
    std::vector<core::WordLine> shuffled = Screen();
    std::swap(shuffled[1][0], shuffled[1][2]); // words out of order within a line
    const std::vector<Case> cases = {
        {"a line a little lower in the same row follows on its right", Screen(),
         "File Edit View\nStatus ok\nsecond line here"},
        {"words are ordered within their line", shuffled, "File Edit View\nStatus ok\nsecond line here"},
        {"a line whose middle is below the row's first line starts a row",
         {core::LineWords({"below", {300, 16, 340, 26}}, {{300, 340}}),
          core::LineWords({"top", {0, 0, 30, 10}}, {{0, 30}})},
         "top\nbelow"},
        {"blank lines are dropped", {core::LineWords({"  ", {0, 0, 9, 9}}, {}), core::WordLine{}}, ""},
        {"no lines", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts(core::ReadingOrder(c.lines)), c.text) << c.name;
}

TEST(ReadingOrder, LineWordsTakeTheirEdgesOrTheWholeLine) {
    struct Case {
        const char* name;
        TextLine line;
        std::vector<WordEdges> edges;
        std::vector<core::TextWord> words;
    };
    const Rect line{10, 5, 100, 15};
    const std::vector<Case> cases = {
        {"edges pair off with the words",
         {"ab  cd", line},
         {{10, 40}, {60, 100}},
         {{"ab", {10, 5, 40, 15}}, {"cd", {60, 5, 100, 15}}}},
        {"fewer edges than words", {"ab cd", line}, {{10, 40}}, {{"ab", line}, {"cd", line}}},
        {"an edge outside the line", {"ab cd", line}, {{10, 40}, {60, 101}}, {{"ab", line}, {"cd", line}}},
        {"an empty edge", {"ab", line}, {{20, 20}}, {{"ab", line}}},
        {"no words", {" ", line}, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::LineWords(c.line, c.edges), c.words) << c.name;
}

TEST(ReadingOrder, ADragSelectsTheWordsItCrossesInReadingOrder) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"within one word", 45, 15, 50, 15, "Edit"},
        {"a click's single pixel", 45, 15, 45, 15, "Edit"},
        {"the last pixel of a word, not the gap after it", 69, 15, 75, 15, "Edit"},
        {"in the gap between words", 31, 15, 39, 15, ""},
        {"down across two rows", 45, 15, 70, 35, "Edit\nsecond line"},
        {"up and to the left, the same as down and right", 120, 38, 85, 15, "View\nline here"},
        {"across the row into the line beside", 100, 18, 210, 18, "View\nStatus"},
        {"everything", 0, 0, 300, 50, "File Edit View\nStatus ok\nsecond line here"},
        {"between the rows", 0, 23, 300, 29, ""},
        {"outside every line", 500, 500, 600, 600, ""},
    };
    const std::vector<core::WordLine> screen = core::ReadingOrder(Screen());
    for (const Case& c : cases)
        EXPECT_EQ(
            core::SelectedText(screen, core::WordsCrossed(screen, core::DragRect(c.x0, c.y0, c.x1, c.y1))),
            c.text)
            << c.name;
}

TEST(ReadingOrder, AWordAndItsLine) {
    struct Case {
        const char* name;
        int x, y;
        std::string word, line;
    };
    const std::vector<Case> cases = {
        {"first word", 0, 10, "File", "File Edit View"},
        {"last pixel of the last word", 129, 39, "here", "second line here"},
        {"the line beside", 270, 20, "ok", "Status ok"},
        {"just past a word's right edge", 30, 15, "", ""},
        {"just below a line", 5, 20, "", ""},
    };
    const std::vector<core::WordLine> screen = core::ReadingOrder(Screen());
    for (const Case& c : cases) {
        const std::optional<core::WordPlace> at = core::WordAt(screen, c.x, c.y);
        EXPECT_EQ(at ? core::SelectedText(screen, {*at}) : "", c.word) << c.name;
        EXPECT_EQ(at ? core::SelectedText(screen, core::LineOf(screen, *at)) : "", c.line) << c.name;
    }
}

TEST(ReadingOrder, SelectedTextPassesOverPlacesThatAreNotThere) {
    const std::vector<core::WordLine> screen = core::ReadingOrder(Screen());
    EXPECT_EQ(core::SelectedText(screen, {{0, 2}, {0, 3}, {5, 0}, {1, 0}}), "View\nStatus");
}

} // namespace
