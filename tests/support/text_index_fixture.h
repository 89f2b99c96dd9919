#pragma once
// Captures with recognised text, written into a store's text index through the index itself: for the
// viewer's tests of what it does with the text (Find, selecting and copying words).
#include "platform/index/text_index.h"

#include <QLatin1String>

#include <vector>

// Records `lines` (text, box and words' edges) as the lines read on capture `relative`, each starting there.
inline void IndexLines(textindex::TextIndex& index, const char* relative,
                       const std::vector<textindex::ReadLine>& lines) {
    core::SpanStep step;
    for (std::size_t i = 0; i < lines.size(); ++i)
        step.started.push_back(i);
    index.record(*textindex::CaptureKey(QLatin1String(relative)), QLatin1String(relative), step, lines);
}

// Records `text` as the one line read on capture `relative`, with its words' edges.
inline void IndexLine(textindex::TextIndex& index, const char* relative, const char* text, core::Rect box,
                      std::vector<textindex::WordEdges> words) {
    IndexLines(index, relative, {{{text, box}, std::move(words)}});
}
