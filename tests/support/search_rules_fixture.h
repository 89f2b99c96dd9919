#pragma once
// The rules of a text search as a person types, on a few captures written into a store's text index
// through the index itself: the same screens and the same table of what each typed search finds, for the
// command line's --search and the viewer's Find.
#include "tests/support/text_index_fixture.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace searchrules {

// Captures of 640x480: one of many kinds of words, one with two words on lines apart, one with them on one
// line.
inline const char* const kCaptures[] = {"2026-05-01/08-00-00.jpg", "2026-05-01/08-00-05.jpg",
                                        "2026-05-01/08-00-10.jpg"};

// A line at `top` whose words are 40 pixels apart.
inline textindex::ReadLine Line(const char* text, int top) {
    std::vector<textindex::WordEdges> words;
    int x = 20;
    for (qsizetype n = QString::fromUtf8(text).split(QLatin1Char(' ')).size(); n > 0; --n, x += 60)
        words.push_back({x, x + 50});
    return {{text, {20, top, x, top + 14}}, words};
}

inline void Record(textindex::TextIndex& index) {
    IndexLines(index, kCaptures[0],
               {Line("Kilbrannan Sound ferry", 10), Line("Flight TL-482 boards", 30),
                Line("Total: 2,400 EUR", 50), Line("open ledger.py now", 70), Line("forty-two apples", 90),
                Line("log = getLogger(name)", 110), Line("Café Münsingen", 130),
                Line("Die Größte Stadt", 150), Line("Muensingen Bahnhof", 170)});
    IndexLines(index, kCaptures[1], {Line("alpha report here", 60), Line("beta summary", 380)});
    IndexLines(index, kCaptures[2], {Line("alpha beta together", 200)});
}

struct Rule {
    const char* what;
    const char* typed;
    QStringList found; // "HH:MM:SS line", in the order listed
};

inline const std::vector<Rule>& Rules() {
    static const std::vector<Rule> rules = {
        {"words on one line come first, then words on lines apart",
         "alpha beta",
         {"08:00:10 alpha beta together", "08:00:05 alpha report here … beta summary"}},
        {"the inner part of a word", "brannan", {"08:00:00 Kilbrannan Sound ferry"}},
        {"a camel-case part", "Logger", {"08:00:00 log = getLogger(name)"}},
        {"diacritics folded", "cafe munsingen", {"08:00:00 Café Münsingen"}},
        {"a transliteration finds the umlaut and itself",
         "Muensingen",
         {"08:00:00 Muensingen Bahnhof", "08:00:00 Café Münsingen"}},
        {"an umlaut finds its transliteration",
         "Münsingen",
         {"08:00:00 Muensingen Bahnhof", "08:00:00 Café Münsingen"}},
        {"ß as ss and oe as ö", "Groesste", {"08:00:00 Die Größte Stadt"}},
        {"an identifier without its separator", "TL482", {"08:00:00 Flight TL-482 boards"}},
        {"a number without its separator", "2400", {"08:00:00 Total: 2,400 EUR"}},
        {"a file name without its dot", "ledgerpy", {"08:00:00 open ledger.py now"}},
        {"words joined by a hyphen", "fortytwo", {"08:00:00 forty-two apples"}},
    };
    return rules;
}

// A search that finds nothing, and the spelling the index offers instead.
inline const char* const kMisspelled = "kilbranan";
inline const char* const kNearest = "Kilbrannan";

} // namespace searchrules
