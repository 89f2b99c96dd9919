#pragma once
// Screens of every kind a person reads, with what was drawn where: articles in serif and sans, web apps with
// small labels and tables, dark code editors and terminals, chats, text over gradients and photographs,
// French and German pages, large headings, application windows on a desktop, at HiDPI scales from 1 to 2. Drawn with Debian's DejaVu,
// Liberation and Noto fonts (fonts-dejavu-core, fonts-liberation, fonts-noto-core) in regular and bold, so
// that text recognition can be measured on each kind against the words drawn. The same index always gives
// the same screen.
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

namespace mkstore {

// A run of text drawn in one font on one background, and the kinds it belongs to, one name per aspect:
// theme ("dark on light", "light on dark"), background ("plain", "gradient", "picture"), size in device
// pixels ("11-13 px", "14-39 px", "40-60 px", "61-80 px"), content ("words", "numbers", "compound tokens",
// "diacritics"), scale ("scale 1", "scale 1.25", "scale 1.5", "scale 2"), and where it stands ("body",
// "label", "heading", "table", "code", "window edge": just inside a window on a darker desktop).
struct DrawnBlock {
    QRect box;          // covers every word, in device pixels
    QStringList words;  // as drawn, in reading order
    QStringList kinds;  // one name per aspect, as above
    QStringList kindsOf(const QString& word) const; // the block's kinds, with the content told by the word
};

struct KindScreen {
    QString name; // the layout and its scale, e.g. "dark editor at 1.5"
    QImage picture; // 1920 x 1080 device pixels
    std::vector<DrawnBlock> blocks;
};

// Loads the fonts; throws std::runtime_error when one is missing. Needs a QGuiApplication.
void LoadKindFonts();

// How many distinct screens there are before they repeat with other words.
int KindScreenLayouts();

// Screen number `index` (any number: layouts and scales cycle, words change with it).
KindScreen PaintKindScreen(int index);

// What a word's content is: "numbers" (digits with separators), "compound tokens" (letters with '-', '.',
// '_', ':' or capitals inside), "diacritics" (a letter outside ASCII), else "words".
QString ContentOf(const QString& word);

} // namespace mkstore
