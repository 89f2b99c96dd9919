// Rules of the text index: where two captures differ, the spans of text lines, and typed searches.
#include "core/one_line.h"
#include "core/text_query.h"
#include "core/text_regions.h"
#include "core/text_spans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using core::Rect;

// A small grey picture drawn from rows of characters: '.' is white, '#' black, digits are greys nearby.
struct Small {
    std::vector<std::string> rows;
    std::vector<std::uint8_t> pixels;
    explicit Small(std::vector<std::string> r) : rows(std::move(r)) {
        for (const std::string& row : rows)
            for (char c : row)
                pixels.push_back(c == '.' ? 255 : c == '#' ? 0 : std::uint8_t(255 - (c - '0') * 4));
    }
    core::GrayView view() const {
        return {pixels.data(), int(rows[0].size()), int(rows.size()), int(rows[0].size())};
    }
};

TEST(ChangedRegions, BoxesOfWhatDiffersAtFullScale) {
    const Small before({"........", "........", "........", "........"});
    struct Case {
        const char* what;
        Small after;
        std::vector<Rect> expected; // full-size pixels, scale 8, padding 1
    };
    const Case cases[] = {
        {"nothing changed", Small({"........", "........", "........", "........"}), {}},
        {"compression noise is no change", Small({"..5.....", "......3.", "........", ".......5"}), {}},
        {"one pixel, padded and clipped",
         Small({"#.......", "........", "........", "........"}),
         {{0, 0, 16, 16}}},
        {"one group", Small({"........", ".##.....", "..#.....", "........"}), {{0, 0, 32, 32}}},
        {"two groups apart",
         Small({"#.......", "........", "........", ".......#"}),
         {{0, 0, 16, 16}, {48, 16, 64, 32}}},
        {"padding makes neighbours one",
         Small({"#.#.....", "........", "........", "........"}),
         {{0, 0, 32, 16}}},
        {"most of the picture is the whole",
         Small({"########", "########", "########", "#......."}),
         {{0, 0, 64, 32}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::ChangedRegions(before.view(), c.after.view(), 64, 32), c.expected) << c.what;
}

TEST(ChangedRegions, NoEarlierPictureOrAnotherSizeIsAllNew) {
    const Small a({"....", "...."}), b({"......", "......"});
    const std::vector<Rect> whole30 = {{0, 0, 30, 14}}, whole48 = {{0, 0, 48, 16}};
    EXPECT_EQ(core::ChangedRegions({}, a.view(), 30, 14), whole30);
    EXPECT_EQ(core::ChangedRegions(a.view(), b.view(), 48, 16), whole48);
    EXPECT_TRUE(core::ChangedRegions(a.view(), a.view(), 0, 0).empty());
}

TEST(DarkTextOnLight, DarkBlocksAreInvertedLightOnesKept) {
    // Two 2 x 2 blocks: light text on dark, then dark text on light.
    std::vector<std::uint8_t> pixels = {20, 200, 230, 10, //
                                        30, 40,  250, 240};
    core::DarkTextOnLight(pixels.data(), 4, 2, 4, 2);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{235, 55, 230, 10, 225, 215, 250, 240}));
    // A partial block at the edge counts its own pixels only.
    std::vector<std::uint8_t> edge = {250, 250, 0};
    core::DarkTextOnLight(edge.data(), 3, 1, 3, 2);
    EXPECT_EQ(edge, (std::vector<std::uint8_t>{250, 250, 255}));
}

TEST(GrowOverLines, ALineTouchedInPartIsReadWhole) {
    struct Case {
        const char* what;
        std::vector<Rect> regions, lines, expected;
    };
    const Case cases[] = {
        {"no lines", {{10, 10, 20, 20}}, {}, {{10, 10, 20, 20}}},
        {"line elsewhere", {{10, 10, 20, 20}}, {{100, 100, 200, 110}}, {{10, 10, 20, 20}}},
        {"line through", {{50, 0, 60, 20}}, {{0, 5, 300, 15}}, {{0, 0, 300, 20}}},
        {"growing reaches a second region",
         {{0, 0, 10, 10}, {200, 0, 210, 10}},
         {{5, 2, 205, 8}},
         {{0, 0, 210, 10}}},
        {"growing reaches a second line",
         {{0, 0, 10, 12}},
         {{5, 2, 100, 12}, {90, 11, 300, 20}},
         {{0, 0, 300, 20}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::GrowOverLines(c.regions, c.lines), c.expected) << c.what;
}

TEST(AdvanceSpans, LinesStayEndAndStart) {
    using core::TextLine;
    const std::vector<core::OpenLine> open = {
        {1, {"error 404 not found", {0, 0, 200, 14}}},
        {2, {"invoice 2291", {0, 20, 120, 34}}},
        {3, {"chat: see you", {0, 40, 150, 54}}},
    };
    struct Case {
        const char* what;
        std::vector<Rect> changed;
        std::vector<TextLine> read;
        std::vector<std::int64_t> extended, ended;
        std::vector<std::size_t> started;
    };
    const Case cases[] = {
        {"nothing changed: all carried forward", {}, {}, {1, 2, 3}, {}, {}},
        {"changed area below every line: a new line",
         {{0, 60, 300, 80}},
         {{"new message", {0, 62, 110, 76}}},
         {1, 2, 3},
         {},
         {0}},
        {"a line read again the same, a few pixels off, stays",
         {{0, 18, 300, 36}},
         {{"invoice 2291", {2, 21, 121, 35}}},
         {1, 2, 3},
         {},
         {}},
        {"a line edited ends and its new text starts",
         {{0, 18, 300, 36}},
         {{"invoice 2292", {0, 20, 120, 34}}},
         {1, 3},
         {2},
         {0}},
        {"the same text elsewhere is a new line",
         {{0, 0, 300, 60}},
         {{"error 404 not found", {0, 40, 200, 54}}},
         {},
         {1, 2, 3},
         {0}},
        {"a changed area with nothing read ends its lines", {{0, 0, 300, 16}}, {}, {2, 3}, {1}, {}},
        {"blank readings start nothing",
         {{0, 60, 300, 80}},
         {{" \t", {0, 62, 10, 76}}, {"", {0, 0, 0, 0}}},
         {1, 2, 3},
         {},
         {}},
        {"one reading keeps one of two equal lines",
         {{0, 0, 300, 60}},
         {{"chat: see you", {0, 40, 150, 54}}, {"chat: see you", {0, 40, 150, 54}}},
         {3},
         {1, 2},
         {1}},
    };
    for (const Case& c : cases) {
        const core::SpanStep step = core::AdvanceSpans(open, c.changed, c.read);
        EXPECT_EQ(step.extended, c.extended) << c.what;
        EXPECT_EQ(step.ended, c.ended) << c.what;
        EXPECT_EQ(step.started, c.started) << c.what;
    }
}

TEST(AdvanceSpans, FirstCaptureStartsEveryLine) {
    const std::vector<core::TextLine> read = {{"a", {0, 0, 5, 5}}, {"b", {0, 10, 5, 15}}};
    const core::SpanStep step = core::AdvanceSpans({}, {{0, 0, 100, 100}}, read);
    EXPECT_TRUE(step.extended.empty());
    EXPECT_TRUE(step.ended.empty());
    EXPECT_EQ(step.started, (std::vector<std::size_t>{0, 1}));
}

TEST(FtsMatchExpression, TypedTextIsOnlyEverWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"   \t ", ""},
        {"invoice", "\"invoice\"*"},
        {"  Invoice  2291 ", "\"Invoice\"* AND \"2291\"*"},
        {"a\"b", "\"a\"\"b\"*"},
        {"NOT OR AND NEAR", "\"NOT\"* AND \"OR\"* AND \"AND\"* AND \"NEAR\"*"},
        {"text:abc col*", "\"text:abc\"* AND \"col*\"*"},
        {"( ) * ^ \" -", ""},
        {"x ) y", "\"x\"* AND \"y\"*"},
        {"'; DROP TABLE lines; --", "\"DROP\"* AND \"TABLE\"* AND \"lines;\"*"},
        {"über", "\"über\"*"},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(core::FtsMatchExpression(typed), expected) << typed;
}

TEST(MatchedWords, PrefixOfAWordOrOfItsParts) {
    struct Case {
        const char* line;
        const char* typed;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"Error 404: file not found", "error", {0}},
        {"Error 404: file not found", "40 FOUND", {1, 4}},
        {"Error 404: file not found", "rror", {}},
        {"see invoice-2291 today", "2291", {1}},
        {"see invoice-2291 today", "invoice-22", {1}},
        {"", "x", {}},
        {"some words", "", {}},
        {"a\"quoted\" word", "\"quoted", {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::MatchedWords(c.line, c.typed), c.expected) << c.line << " / " << c.typed;
}

TEST(OneLine, ControlsThatBreakOrTurnALineAreWrittenVisibly) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"plain title - Editor", "plain title - Editor"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"forged\n/etc/passwd\t2000-01-01 00:00:00\ttext\tx",
         "forged\\n/etc/passwd\\t2000-01-01 00:00:00\\ttext\\tx"},
        {"bell\x07 esc\x1b[2J del\x7f", "bell\\x07 esc\\x1B[2J del\\x7F"},
        {"nul\x01"
         "end",
         "nul\\x01end"},
        {"C1 \xc2\x85 next line, \xc2\x9b csi", "C1 \\u0085 next line, \\u009B csi"},
        {"line\xe2\x80\xa8sep para\xe2\x80\xa9sep", "line\\u2028sep para\\u2029sep"},
        {"gpj.\xe2\x80\xae"
         "exe",
         "gpj.\\u202Eexe"},
        {"\xe2\x81\xa6isolate\xe2\x81\xa9 \xe2\x80\x8fmark \xd8\x9c",
         "\\u2066isolate\\u2069 \\u200Fmark \\u061C"},
        {"Größte Straße — café ✓", "Größte Straße — café ✓"},
        {"back\\slash kept", "back\\slash kept"},
        {"broken \xc2 and \xe2\x80 bytes", "broken \xc2 and \xe2\x80 bytes"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(core::OneLine(text), expected) << text;
}

} // namespace
