// The rules that turn a line's text and a typed search into terms: what the index holds for a line, and
// which typed words a line holds, case, diacritics, umlauts, separators and inner parts alike; the words of
// a line to outline; the trigram query, which is only ever words; the distance between spellings.
#include "platform/index/search_terms.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using textindex::FoldedForms;
using textindex::FoundWords;
using textindex::Holds;
using textindex::IndexTerms;
using textindex::TypedWords;

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Whether the line holds every typed word, as the index decides it after its trigram lookup.
bool Finds(const char* line, const char* typed) {
    const QString terms = IndexTerms(U(line));
    const std::vector<textindex::TypedWord> words = TypedWords(U(typed));
    return !words.empty() && std::all_of(words.begin(), words.end(),
                                         [&](const textindex::TypedWord& w) { return Holds(terms, w); });
}

TEST(SearchTerms, WordsAreFoldedAsTheIndexHoldsThem) {
    const std::pair<const char*, QStringList> cases[] = {
        {"Invoice", {"invoice"}},
        {"TL-482", {"tl482"}},
        {"2,400", {"2400"}},
        {"ledger.py", {"ledgerpy"}},
        {"forty-two", {"fortytwo"}},
        {"getLogger", {"getlogger"}},
        {"refills_after_interval", {"refillsafterinterval"}},
        {"Café", {"cafe"}},
        {"Münsingen", {"munsingen", "muensingen"}},
        {"Größte", {"grosste", "groesste"}},
        {"STRASSE", {"strasse"}},
        {"Straße", {"strasse"}},
        {"Ölfeld", {"olfeld", "oelfeld"}},
        {"--", {}},
        {"\"", {}},
    };
    for (const auto& [word, forms] : cases)
        EXPECT_EQ(FoldedForms(U(word)), forms) << word;
    EXPECT_EQ(IndexTerms(U("Invoice  TL-482 — paid")), QStringLiteral("  invoice  tl482  paid"));
}

// The terms of UTF-8 text, as a search reads many lines, are those of the text.
TEST(SearchTerms, TermsOfUtf8AreTheTermsOfTheText) {
    for (const char* text : {"", "  Invoice  TL-482 \t paid\n", "log = getLogger(name)", "-- ;;",
                             "a\x1f"
                             "b c",
                             "Café Münsingen", "Größte 2,400"}) {
        QString terms = QStringLiteral("left over");
        textindex::IndexTermsOf(text, qsizetype(std::strlen(text)), terms);
        EXPECT_EQ(terms, IndexTerms(U(text))) << text;
    }
}

TEST(SearchTerms, ALineHoldsTheWordsAsAPersonTypesThem) {
    struct Case {
        const char* line;
        const char* typed;
        bool found;
    };
    const Case cases[] = {
        // Words, prefixes and case, as before.
        {"Invoice 2291 paid", "invoice", true},
        {"Invoice 2291 paid", "INV 22", true},
        {"Invoice 2291 paid", "i", true},
        {"Invoice 2291 paid", "nv", false}, // one or two letters: the start of a word only
        {"Invoice 2291 paid", "invoice unpaid", false},
        // The inner part of a word, three letters or more; a camel-case or snake-case part.
        {"Kilbrannan Sound", "brannan", true},
        {"Eisenbahnfreunde e.V.", "freunde", true},
        {"log = getLogger(name)", "Logger", true},
        {"limiter::bucket::tests::refills_after_interval", "refills", true},
        {"limiter::bucket::tests::refills_after_interval", "after_interval", true},
        {"Invoice 2291 paid", "voi", true},
        {"Invoice 2291 paid", "aid", true},
        // Diacritics folded; umlauts and their transliterations both ways; ß and ss.
        {"Café Münsingen", "cafe munsingen", true},
        {"Café Münsingen", "Muensingen", true},
        {"Muensingen Bahnhof", "Münsingen", true},
        {"Die Größte Stadt", "Groesste", true},
        {"Die Größte Stadt", "Größte", true},
        {"Die Groesste Stadt", "größte", true},
        {"Straße", "strasse", true},
        {"Strasse", "Straße", true},
        {"Über uns", "ueber", true},
        {"Muensingen", "Munsingen", false}, // a transliteration is not the letter without its dots
        // Identifiers and numbers with or without their separators.
        {"Flight TL-482 boards", "TL482", true},
        {"Flight TL-482 boards", "TL-482", true},
        {"Flight TL482 boards", "TL-482", true},
        {"Total: 2,400 EUR", "2400", true},
        {"Total: 2400 EUR", "2,400", true},
        {"open ledger.py", "ledgerpy", true},
        {"open ledger.py", "ledger.py", true},
        {"forty-two apples", "fortytwo", true},
        {"forty two apples", "fortytwo", false}, // words apart stay apart
        // Query syntax is only words.
        {"NEAR(a b) x OR y", "NEAR(a", true},
        {"say \"quoted\" word", "\"quoted\"", true},
        {"anything", "*", false},
        {"anything", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Finds(c.line, c.typed), c.found) << c.line << " / " << c.typed;
}

TEST(SearchTerms, TheWordsToOutlineAreThoseHoldingATypedWord) {
    struct Case {
        const char* line;
        const char* typed;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"Error 404: file not found", "error", {0}},
        {"Error 404: file not found", "40 FOUND", {1, 4}},
        {"Error 404: file not found", "rror", {0}},
        {"see invoice-2291 today", "2291", {1}},
        {"Café Münsingen, log getLogger", "muensingen logger", {1, 3}},
        {"", "x", {}},
        {"some words", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FoundWords(U(c.line), U(c.typed)), c.expected) << c.line << " / " << c.typed;
}

// The trigrams that tile each needle, so every letter is looked up; the forms of a word as alternatives.
TEST(SearchTerms, TheTrigramQueryIsOnlyEverQuotedTrigrams) {
    const std::pair<const char*, const char*> cases[] = {
        {"invoice", "((\"inv\" AND \"oic\" AND \"ice\"))"},
        {"ledger", "((\"led\" AND \"ger\"))"},
        {"abc", "((\"abc\"))"},
        {"in", "((\" in\"))"},
        {"a\"b", "((\" ab\"))"},
        {"über", "((\"ube\" AND \"ber\") OR (\"ueb\" AND \"ber\"))"},
        {"NOT OR", "((\"not\")) AND ((\" or\"))"},
        {"*", ""},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(textindex::TrigramExpression(TypedWords(U(typed))), U(expected)) << typed;
}

TEST(SearchTerms, EditDistanceCountsTheLettersToChange) {
    const std::tuple<const char*, const char*, int> cases[] = {
        {"invoice", "invoice", 0}, {"invoise", "invoice", 1}, {"invoce", "invoice", 1}, {"", "abc", 3},
        {"kitten", "sitting", 3},
    };
    for (const auto& [a, b, d] : cases)
        EXPECT_EQ(textindex::EditDistance(U(a), U(b)), d) << a << " / " << b;
}

} // namespace
