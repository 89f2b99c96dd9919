#include "core/reading_order.h"

#include <algorithm>
#include <sstream>

namespace core {

namespace {

std::vector<std::string> SplitAtSpace(const std::string& text) {
    std::istringstream words(text);
    std::vector<std::string> split;
    for (std::string word; words >> word;)
        split.push_back(std::move(word));
    return split;
}

bool EdgesFit(const Rect& line, const std::vector<WordEdges>& edges, std::size_t words) {
    return edges.size() == words && std::all_of(edges.begin(), edges.end(), [&](const WordEdges& e) {
               return line.left <= e.left && e.left < e.right && e.right <= line.right;
           });
}

bool Crosses(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

int Middle(const WordLine& line) {
    return (line.front().box.top + line.front().box.bottom) / 2;
}

} // namespace

WordLine LineWords(const TextLine& line, const std::vector<WordEdges>& edges) {
    const std::vector<std::string> words = SplitAtSpace(line.text);
    const bool fit = EdgesFit(line.box, edges, words.size());
    WordLine placed;
    for (std::size_t i = 0; i < words.size(); ++i) {
        Rect box = line.box;
        if (fit) {
            box.left = edges[i].left;
            box.right = edges[i].right;
        }
        placed.push_back({words[i], box});
    }
    return placed;
}

std::vector<WordLine> ReadingOrder(std::vector<WordLine> lines) {
    std::erase_if(lines, [](const WordLine& line) { return line.empty(); });
    for (WordLine& line : lines)
        std::stable_sort(line.begin(), line.end(),
                         [](const TextWord& a, const TextWord& b) { return a.box.left < b.box.left; });
    const auto top = [](const WordLine& a, const WordLine& b) {
        return a.front().box.top != b.front().box.top ? a.front().box.top < b.front().box.top
                                                      : a.front().box.left < b.front().box.left;
    };
    std::stable_sort(lines.begin(), lines.end(), top);
    std::vector<WordLine> ordered;
    std::vector<bool> placed(lines.size(), false);
    for (std::size_t lead = 0; lead < lines.size(); ++lead) {
        if (placed[lead])
            continue;
        std::vector<std::size_t> row;
        for (std::size_t i = lead; i < lines.size(); ++i)
            if (!placed[i] && Middle(lines[i]) < lines[lead].front().box.bottom)
                row.push_back(i);
        std::stable_sort(row.begin(), row.end(), [&](std::size_t a, std::size_t b) {
            return lines[a].front().box.left < lines[b].front().box.left;
        });
        for (std::size_t i : row) {
            placed[i] = true;
            ordered.push_back(std::move(lines[i]));
        }
    }
    return ordered;
}

Rect DragRect(int x0, int y0, int x1, int y1) {
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
}

std::vector<WordPlace> WordsCrossed(const std::vector<WordLine>& ordered, Rect drag) {
    std::vector<WordPlace> crossed;
    for (std::size_t l = 0; l < ordered.size(); ++l)
        for (std::size_t w = 0; w < ordered[l].size(); ++w)
            if (Crosses(ordered[l][w].box, drag))
                crossed.push_back({l, w});
    return crossed;
}

std::optional<WordPlace> WordAt(const std::vector<WordLine>& ordered, int x, int y) {
    const std::vector<WordPlace> hit = WordsCrossed(ordered, DragRect(x, y, x, y));
    if (hit.empty())
        return std::nullopt;
    return hit.front();
}

std::vector<WordPlace> LineOf(const std::vector<WordLine>& ordered, WordPlace place) {
    std::vector<WordPlace> line;
    if (place.line < ordered.size())
        for (std::size_t w = 0; w < ordered[place.line].size(); ++w)
            line.push_back({place.line, w});
    return line;
}

std::string SelectedText(const std::vector<WordLine>& ordered, const std::vector<WordPlace>& places) {
    std::string text;
    const WordPlace* previous = nullptr;
    for (const WordPlace& p : places) {
        if (p.line >= ordered.size() || p.word >= ordered[p.line].size())
            continue;
        if (previous)
            text += previous->line == p.line ? ' ' : '\n';
        text += ordered[p.line][p.word].text;
        previous = &p;
    }
    return text;
}

std::string AllText(const std::vector<WordLine>& ordered) {
    std::vector<WordPlace> every;
    for (std::size_t l = 0; l < ordered.size(); ++l)
        for (const WordPlace& p : LineOf(ordered, {l, 0}))
            every.push_back(p);
    return SelectedText(ordered, every);
}

} // namespace core
