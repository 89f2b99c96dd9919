#pragma once
// The words recognised on a capture in reading order, and what a selection over them holds: rows of lines
// top to bottom, the lines of a row left to right, the words of a line left to right. Plain data in capture
// pixels, so the rules are tested without a window.
#include "core/geometry.h"
#include "core/text_spans.h"

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace core {

struct TextWord {
    std::string text;
    Rect box;
    friend bool operator==(const TextWord&, const TextWord&) = default;
};

// One recognised line as words; never empty once in reading order.
using WordLine = std::vector<TextWord>;

// A word's place in reading order: its line, and the word within that line.
struct WordPlace {
    std::size_t line = 0, word = 0;
    friend auto operator<=>(const WordPlace&, const WordPlace&) = default;
};

// The words of `line`: its text split at white space, each word's box spanning its edges across the line's
// height. When the edges do not pair off with the words (another count, an edge outside the line), each
// word takes the whole line's box, so that a selection still reaches it.
WordLine LineWords(const TextLine& line, const std::vector<WordEdges>& edges);

// `lines` in reading order. A row is led by the topmost line not yet placed and holds every line whose
// vertical middle lies above that line's bottom; rows go top to bottom, the lines of a row left to right,
// the words of a line left to right. Lines without words are dropped.
std::vector<WordLine> ReadingOrder(std::vector<WordLine> lines);

// The rectangle a drag from (x0, y0) to (x1, y1) covers, both end pixels inside.
Rect DragRect(int x0, int y0, int x1, int y1);
// The words whose boxes `drag` crosses (shares a pixel with), in reading order.
std::vector<WordPlace> WordsCrossed(const std::vector<WordLine>& ordered, Rect drag);
// The word whose box holds the pixel (x, y); the first in reading order when boxes overlap.
std::optional<WordPlace> WordAt(const std::vector<WordLine>& ordered, int x, int y);
// Every word of `place`'s line.
std::vector<WordPlace> LineOf(const std::vector<WordLine>& ordered, WordPlace place);
// The text of the words at `places` (in reading order): the words of a line joined by one space, the lines
// by newlines.
std::string SelectedText(const std::vector<WordLine>& ordered, const std::vector<WordPlace>& places);
// Every word, lines joined by newlines.
std::string AllText(const std::vector<WordLine>& ordered);

} // namespace core
