#include "tools/mkstore/kind_screens.h"

#include "tools/mkstore/rng.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace mkstore {

namespace {

const char* const kFontFiles[] = {
    "dejavu/DejaVuSans.ttf",           "dejavu/DejaVuSans-Bold.ttf",       "dejavu/DejaVuSerif.ttf",
    "dejavu/DejaVuSerif-Bold.ttf",     "dejavu/DejaVuSansMono.ttf",        "dejavu/DejaVuSansMono-Bold.ttf",
    "liberation/LiberationSans-Regular.ttf",  "liberation/LiberationSans-Bold.ttf",
    "liberation/LiberationSerif-Regular.ttf", "liberation/LiberationSerif-Bold.ttf",
    "liberation/LiberationMono-Regular.ttf",  "liberation/LiberationMono-Bold.ttf",
    "noto/NotoSans-Regular.ttf",       "noto/NotoSans-Bold.ttf",           "noto/NotoSerif-Regular.ttf",
    "noto/NotoSerif-Bold.ttf",
};

const char* const kProportional[] = {"DejaVu Sans",   "DejaVu Serif", "Liberation Sans",
                                     "Liberation Serif", "Noto Sans",  "Noto Serif"};
const char* const kMonospace[] = {"DejaVu Sans Mono", "Liberation Mono"};

const char* const kEnglish[] = {
    "account",  "address",   "agenda",    "answer",   "archive",   "balance",   "billing",   "branch",
    "budget",   "calendar",  "camera",    "channel",  "client",    "coffee",    "company",   "contract",
    "country",  "customer",  "delivery",  "design",   "device",    "dinner",    "document",  "download",
    "driver",   "editor",    "energy",    "engine",   "evening",   "exactly",   "family",    "feature",
    "figure",   "filter",    "finance",   "folder",   "follow",    "garden",    "general",   "global",
    "ground",   "happy",     "header",    "health",   "history",   "holiday",   "income",    "invoice",
    "island",   "kitchen",   "language",  "launch",   "layout",    "letter",    "library",   "license",
    "little",   "machine",   "manager",   "market",   "meeting",   "memory",    "message",   "method",
    "minute",   "mobile",    "module",    "morning",  "mountain",  "network",   "number",    "office",
    "online",   "option",    "orange",    "output",   "package",   "paper",     "parent",    "partner",
    "payment",  "people",    "percent",   "picture",  "planet",    "please",    "pocket",    "policy",
    "portal",   "power",     "price",     "private",  "problem",   "process",   "product",   "profile",
    "project",  "public",    "purple",    "quarter",  "question",  "quick",     "random",    "reader",
    "really",   "reason",    "record",    "release",  "remote",    "report",    "request",   "result",
    "review",   "river",     "router",    "safety",   "salary",    "sample",    "screen",    "script",
    "search",   "season",    "second",    "secret",   "select",    "server",    "service",   "session",
    "settings", "shipping",  "silver",    "simple",   "socket",    "source",    "spring",    "status",
    "storage",  "street",    "string",    "studio",   "subject",   "summer",    "support",   "system",
    "table",    "ticket",    "timeline",  "travel",   "update",    "upload",    "useful",    "version",
    "village",  "weather",   "window",    "winter",   "wireless",  "yellow",    "harbour",   "Kilbrannan",
    "lighthouse", "festival", "weekend",  "journey",  "beautiful", "together",  "children",  "breakfast",
    "the",      "and",       "for",       "with",     "from",      "that",      "this",      "will",
    "into",     "over",      "under",     "about",    "after",     "before",    "while",     "where",
};

const char* const kFrench[] = {
    "élève",     "été",       "être",      "fenêtre",   "château",    "hôpital",   "garçon",    "français",
    "déjà",      "très",      "forêt",     "crème",     "problème",   "réunion",   "équipe",    "numéro",
    "période",   "société",   "données",   "fichier",   "paramètres", "prochaine", "semaine",   "résumé",
    "écran",     "début",     "fête",      "hôtel",     "leçon",      "cœur",      "sœur",      "théâtre",
    "bibliothèque", "connaître", "réponse", "sécurité",  "mis à jour", "dernière",  "première",  "voilà",
    "maison",    "jardin",    "travail",   "rendez-vous", "après",    "pendant",   "toujours",  "quelque",
    "chose",     "pourquoi",  "année",     "journée",   "ensemble",   "vérifier",  "télécharger", "envoyé",
};

const char* const kGerman[] = {
    "Größte",     "Münsingen",   "Straße",     "Brücke",     "Übersicht",  "Änderungen", "Prüfung",
    "Eisenbahnfreunde", "Grüße", "schön",      "Mädchen",    "Bäckerei",   "Gemüse",     "Zürich",
    "Düsseldorf", "Köln",        "Österreich", "Fußball",    "Rechnung",   "Tabelle",    "Einstellungen",
    "Nachricht",  "Überweisung", "Kündigung",  "für",        "Tür",        "Schlüssel",  "Wörterbuch",
    "natürlich",  "möglich",     "Gebäude",    "während",    "gemäß",      "Flughafen",  "Bahnhof",
    "heute",      "morgen",      "zwischen",   "Mitarbeiter", "Geschäft",  "Lösung",     "Größe",
    "Öffnungszeiten", "ändern",  "Bücher",     "Frühstück",  "übermorgen", "Käse",       "Häuser",
    "Vorschläge", "Unterstützung", "weiß",     "Spaß",       "draußen",    "über",       "können",
};

const char* const kStems[] = {"ledger", "bucket", "limiter", "config", "parser", "socket", "invoice", "report",
                              "session", "cache", "worker", "render", "buffer", "logger", "client", "server",
                              "handler", "router", "account", "refills", "interval", "tests", "payment"};
const char* const kExtensions[] = {"py", "cpp", "rs", "json", "md", "yaml", "toml", "txt", "js", "h"};

QString Pick(Rng& rng, const char* const* list, int size) {
    return QString::fromUtf8(list[rng.Range(0, size - 1)]);
}
template <std::size_t N>
QString Pick(Rng& rng, const char* const (&list)[N]) {
    return Pick(rng, list, int(N));
}

QString Capitalised(QString w) {
    if (!w.isEmpty())
        w[0] = w[0].toUpper();
    return w;
}

QString Grouped(long long n, QChar separator) {
    QString digits = QString::number(n), out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

QString Number(Rng& rng) {
    switch (rng.Range(0, 7)) {
    case 0:
        return Grouped(rng.Range(1000, 99999), QLatin1Char(','));
    case 1:
        return Grouped(rng.Range(1000, 9999999), QLatin1Char(',')) +
               QStringLiteral(".%1").arg(rng.Range(0, 99), 2, 10, QLatin1Char('0'));
    case 2:
        return QStringLiteral("%1-%2-%3")
            .arg(rng.Range(2019, 2027))
            .arg(rng.Range(1, 12), 2, 10, QLatin1Char('0'))
            .arg(rng.Range(1, 28), 2, 10, QLatin1Char('0'));
    case 3:
        return QStringLiteral("%1:%2").arg(rng.Range(0, 23), 2, 10, QLatin1Char('0')).arg(rng.Range(0, 59), 2, 10,
                                                                                          QLatin1Char('0'));
    case 4:
        return QStringLiteral("%1.%2%").arg(rng.Range(10, 99)).arg(rng.Range(0, 9));
    case 5:
        return QStringLiteral("$") + Grouped(rng.Range(1000, 99999), QLatin1Char(','));
    default:
        return QString::number(rng.Range(1000, 999999));
    }
}

QString Compound(Rng& rng) {
    const QString a = Pick(rng, kStems), b = Pick(rng, kStems);
    switch (rng.Range(0, 6)) {
    case 0:
        return QStringLiteral("%1%2-%3")
            .arg(QChar(u'A' + rng.Range(0, 25)))
            .arg(QChar(u'A' + rng.Range(0, 25)))
            .arg(rng.Range(100, 999));
    case 1:
        return a + QLatin1Char('.') + Pick(rng, kExtensions);
    case 2:
        return a + QLatin1Char('_') + b;
    case 3:
        return QStringLiteral("get") + Capitalised(a);
    case 4:
        return a + QStringLiteral("::") + b + QStringLiteral("::") + Pick(rng, kStems) + QLatin1Char('_') +
               Pick(rng, kStems);
    case 5:
        return Capitalised(a) + Capitalised(b);
    default:
        return QStringLiteral("v%1.%2.%3").arg(rng.Range(1, 9)).arg(rng.Range(0, 20)).arg(rng.Range(0, 9));
    }
}

using WordSource = std::function<QString(Rng&)>;

WordSource English(int numbersPercent = 8, int compoundPercent = 0) {
    return [=](Rng& rng) {
        if (rng.Chance(numbersPercent))
            return Number(rng);
        if (rng.Chance(compoundPercent))
            return Compound(rng);
        const QString w = Pick(rng, kEnglish);
        return rng.Chance(12) ? Capitalised(w) : w;
    };
}

WordSource Language(const char* const* list, int size) {
    return [=](Rng& rng) {
        if (rng.Chance(5))
            return Number(rng);
        return Pick(rng, list, size);
    };
}

struct Font {
    QString family;
    bool bold = false;
    int pixels = 14; // device pixels
};

QString SizeKind(int pixels) {
    return pixels <= 13 ? QStringLiteral("11-13 px")
           : pixels < 40 ? QStringLiteral("14-39 px")
           : pixels <= 60 ? QStringLiteral("40-60 px")
                          : QStringLiteral("61-80 px");
}

// What one screen is drawn with: the painter, the words' randomness, the scale, and the blocks drawn so far.
struct Page {
    QPainter& painter;
    Rng& rng;
    double scale;
    std::vector<DrawnBlock>& blocks;

    // A logical size in device pixels, kept within the sizes measured.
    int px(double logical) const { return std::clamp(int(std::lround(logical * scale)), 11, 80); }
    int at(double logical) const { return int(std::lround(logical * scale)); }
    Font proportional(double logical, bool bold = false) {
        return {Pick(rng, kProportional), bold, px(logical)};
    }
    Font monospace(double logical) { return {Pick(rng, kMonospace), false, px(logical)}; }

    // Lines of words from `source` inside `area`, from its top, as many as `lines` (0: as many as fit).
    // Returns the height used.
    int text(const QRect& area, const Font& font, QColor ink, const QStringList& kinds, const WordSource& source,
             int lines = 0, int wordsPerLine = 0) {
        QFont f(font.family);
        f.setPixelSize(font.pixels);
        f.setBold(font.bold);
        f.setHintingPreference(QFont::PreferFullHinting);
        const QFontMetrics metrics(f);
        const int lineHeight = metrics.height() * 13 / 10;
        DrawnBlock block{{}, {}, kinds};
        block.kinds << QStringLiteral("scale %1").arg(scale);
        block.kinds << SizeKind(font.pixels);
        painter.setFont(f);
        painter.setPen(ink);
        int y = area.top();
        for (int n = 0; (lines == 0 || n < lines) && y + lineHeight <= area.bottom(); ++n) {
            QString line;
            QStringList words;
            for (int tries = 0; tries < 40 && (wordsPerLine == 0 || words.size() < wordsPerLine); ++tries) {
                const QString w = source(rng);
                const QString longer = line.isEmpty() ? w : line + QLatin1Char(' ') + w;
                if (metrics.horizontalAdvance(longer) > area.width()) {
                    if (!line.isEmpty())
                        break;
                    continue;
                }
                line = longer;
                words << w.split(QLatin1Char(' '));
            }
            if (line.isEmpty())
                break;
            painter.drawText(area.left(), y + metrics.ascent() + (lineHeight - metrics.height()) / 2, line);
            block.box |= QRect(area.left(), y, metrics.horizontalAdvance(line), lineHeight);
            block.words += words;
            y += lineHeight;
        }
        if (!block.words.isEmpty())
            blocks.push_back(block);
        return y - area.top();
    }
};

const QStringList kLight{QStringLiteral("dark on light"), QStringLiteral("plain")};
const QStringList kDark{QStringLiteral("light on dark"), QStringLiteral("plain")};

QStringList With(QStringList kinds, const char* where) {
    return kinds << QLatin1String(where);
}

// A photograph-like picture: a smooth field of soft coloured blobs over a base tone, with grain.
void Photo(QPainter& p, Rng& rng, const QRect& area, int tone) {
    QImage small(std::max(1, area.width() / 8), std::max(1, area.height() / 8), QImage::Format_RGB32);
    small.fill(QColor::fromHsv(rng.Range(0, 359), rng.Range(40, 160), tone));
    {
        QPainter sp(&small);
        sp.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 14; ++i) {
            const QPointF c(rng.Range(0, small.width()), rng.Range(0, small.height()));
            const double r = rng.Range(small.height() / 8 + 1, small.height() / 2 + 2);
            QRadialGradient g(c, r);
            const QColor colour = QColor::fromHsv(rng.Range(0, 359), rng.Range(60, 220),
                                                  std::clamp(tone + rng.Range(-50, 50), 0, 255));
            g.setColorAt(0, colour);
            QColor edge = colour;
            edge.setAlpha(0);
            g.setColorAt(1, edge);
            sp.fillRect(small.rect(), g);
        }
    }
    QImage big = small.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < big.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(big.scanLine(y));
        for (int x = 0; x < big.width(); ++x) {
            const int d = int(rng.Next() % 25) - 12;
            row[x] = qRgb(std::clamp(qRed(row[x]) + d, 0, 255), std::clamp(qGreen(row[x]) + d, 0, 255),
                          std::clamp(qBlue(row[x]) + d, 0, 255));
        }
    }
    p.drawImage(area.topLeft(), big);
}

// 0. An article: a dark bar of links, a heading, paragraphs in a column, a sidebar of small grey labels.
void Article(Page& pg) {
    QPainter& p = pg.painter;
    const int bar = pg.at(48);
    p.fillRect(0, 0, 1920, 1080, QColor(0xff, 0xff, 0xff));
    p.fillRect(0, 0, 1920, bar, QColor(0x24, 0x29, 0x2f));
    pg.text(QRect(pg.at(24), (bar - pg.px(14) * 2) / 2 + 2, 1600, bar), pg.proportional(14, true), QColor(0xf0, 0xf0, 0xf0),
            With(kDark, "label"), English(0), 1, 8);
    int y = bar + pg.at(40);
    const int left = pg.at(80), column = 1920 * 55 / 100;
    y += pg.text(QRect(left, y, column, 1080), pg.proportional(44, true), QColor(0x1f, 0x23, 0x28),
                 With(kLight, "heading"), English(0), 1, 4);
    y += pg.at(16);
    const Font body = pg.proportional(pg.rng.Chance(50) ? 15 : 17);
    while (y < 1080 - pg.at(80)) {
        y += pg.text(QRect(left, y, column, 1080 - y), body, QColor(0x24, 0x29, 0x2f), With(kLight, "body"),
                     English(8, 4), pg.rng.Range(2, 5));
        y += pg.at(18);
    }
    const int side = left + column + pg.at(60);
    p.fillRect(side - pg.at(20), bar, 1920 - side + pg.at(20), 1080 - bar, QColor(0xf6, 0xf8, 0xfa));
    int sy = bar + pg.at(40);
    for (int i = 0; sy < 1000; ++i)
        sy += pg.text(QRect(side, sy, 1920 - side - pg.at(20), 1080 - sy), pg.proportional(i % 3 ? 11 : 12),
                      QColor(0x57, 0x60, 0x6a), With(kLight, "label"), English(15), 1, 3) +
              pg.at(6);
}

// 1. A web app: a dark top bar, a light sidebar of labels, and a table of identifiers, amounts and dates.
void TableApp(Page& pg) {
    QPainter& p = pg.painter;
    const int bar = pg.at(40), side = pg.at(220);
    p.fillRect(0, 0, 1920, 1080, QColor(0xfd, 0xfd, 0xfd));
    p.fillRect(0, 0, 1920, bar, QColor(0x1d, 0x3b, 0x53));
    pg.text(QRect(pg.at(16), (bar - pg.px(13) * 3 / 2) / 2, 1800, bar), pg.proportional(13), QColor(0xff, 0xff, 0xff),
            With(kDark, "label"), English(0), 1, 6);
    p.fillRect(0, bar, side, 1080 - bar, QColor(0xf0, 0xf2, 0xf5));
    for (int sy = bar + pg.at(16); sy < 1040;)
        sy += pg.text(QRect(pg.at(16), sy, side - pg.at(24), 1080 - sy), pg.proportional(12),
                      QColor(0x33, 0x33, 0x33), With(kLight, "label"), English(0), 1, 2) +
              pg.at(8);
    const Font cell = pg.proportional(pg.rng.Chance(50) ? 12 : 13);
    const Font head = {cell.family, true, cell.pixels};
    const int x0 = side + pg.at(24), rowHeight = pg.at(30);
    const int widths[] = {pg.at(110), pg.at(200), pg.at(140), pg.at(120), pg.at(120), pg.at(160)};
    const WordSource sources[] = {[](Rng& r) { return Compound(r); }, English(0), [](Rng& r) { return Number(r); },
                                  [](Rng& r) { return Number(r); }, English(0),
                                  [](Rng& r) { return Number(r); }};
    int y = bar + pg.at(24);
    for (int row = 0; y + rowHeight < 1080; ++row, y += rowHeight) {
        if (row % 2 == 1)
            p.fillRect(x0 - pg.at(8), y, 1920 - x0, rowHeight, QColor(0xf3, 0xf5, 0xf8));
        int x = x0;
        for (int c = 0; c < 6 && x + widths[c] < 1920; x += widths[c] + pg.at(16), ++c)
            pg.text(QRect(x, y + (rowHeight - cell.pixels * 3 / 2) / 2, widths[c], rowHeight),
                    row == 0 ? head : cell, QColor(0x22, 0x22, 0x22), With(kLight, "table"),
                    row == 0 ? English(0) : sources[c], 1, 1);
    }
}

// 2. A dark code editor: a file list, code in colours, a terminal below and a blue status bar.
void DarkEditor(Page& pg) {
    QPainter& p = pg.painter;
    const int side = pg.at(240), status = pg.at(22), terminal = 1080 * 30 / 100;
    p.fillRect(0, 0, 1920, 1080, QColor(0x1e, 0x1e, 0x1e));
    p.fillRect(0, 0, side, 1080, QColor(0x25, 0x25, 0x26));
    for (int y = pg.at(12); y < 1080 - status - pg.at(20);)
        y += pg.text(QRect(pg.at(16), y, side - pg.at(24), 1080), pg.proportional(13), QColor(0xcc, 0xcc, 0xcc),
                     With(kDark, "label"), [](Rng& r) { return Compound(r); }, 1, 1) +
             pg.at(4);
    const QColor syntax[] = {QColor(0xd4, 0xd4, 0xd4), QColor(0x56, 0x9c, 0xd6), QColor(0xce, 0x91, 0x78),
                             QColor(0x6a, 0x99, 0x55), QColor(0xdc, 0xdc, 0xaa), QColor(0x9c, 0xdc, 0xfe)};
    const Font code = pg.monospace(pg.rng.Chance(50) ? 13 : 15);
    for (int y = pg.at(16); y < 1080 - terminal - pg.at(24);)
        y += pg.text(QRect(side + pg.at(24) + pg.at(24) * pg.rng.Range(0, 3), y, 1920 - side - pg.at(140), 1080),
                     code, syntax[pg.rng.Range(0, 5)], With(kDark, "code"), English(10, 45), 1,
                     pg.rng.Range(2, 7));
    p.fillRect(side, 1080 - terminal, 1920 - side, terminal - status, QColor(0x18, 0x18, 0x18));
    for (int y = 1080 - terminal + pg.at(12); y < 1080 - status - pg.at(20);)
        y += pg.text(QRect(side + pg.at(16), y, 1920 - side - pg.at(40), 1080), pg.monospace(13),
                     QColor(0xcc, 0xcc, 0xcc), With(kDark, "code"), English(25, 30), 1, pg.rng.Range(3, 9));
    p.fillRect(0, 1080 - status, 1920, status, QColor(0x00, 0x7a, 0xcc));
    pg.text(QRect(pg.at(10), 1080 - status + (status - pg.px(12) * 3 / 2) / 2, 1900, status), pg.proportional(12),
            QColor(0xff, 0xff, 0xff), With(kDark, "label"), English(30, 30), 1, 8);
}

// 3. A page with a hero banner: a heading at 60-80 px and a line under it over a gradient, then a light page.
void HeroBanner(Page& pg) {
    QPainter& p = pg.painter;
    const int hero = 1080 * 48 / 100;
    const bool lightHero = pg.rng.Chance(30);
    QLinearGradient g(0, 0, 1920, pg.rng.Chance(50) ? hero : 0);
    if (lightHero) {
        g.setColorAt(0, QColor::fromHsv(pg.rng.Range(0, 359), 40, 255));
        g.setColorAt(1, QColor::fromHsv(pg.rng.Range(0, 359), 90, 230));
    } else {
        g.setColorAt(0, QColor::fromHsv(pg.rng.Range(0, 359), 200, pg.rng.Range(90, 150)));
        g.setColorAt(1, QColor::fromHsv(pg.rng.Range(0, 359), 220, pg.rng.Range(140, 210)));
    }
    p.fillRect(0, 0, 1920, 1080, QColor(0xff, 0xff, 0xff));
    p.fillRect(0, 0, 1920, hero, g);
    const QColor ink = lightHero ? QColor(0x1a, 0x1a, 0x2e) : QColor(0xff, 0xff, 0xff);
    const QStringList kinds{lightHero ? QStringLiteral("dark on light") : QStringLiteral("light on dark"),
                            QStringLiteral("gradient")};
    int y = pg.at(60);
    y += pg.text(QRect(pg.at(80), y, 1920 - pg.at(160), hero), pg.proportional(pg.rng.Range(60, 80), true), ink,
                 With(kinds, "heading"), English(0), 2, 3);
    y += pg.at(12);
    pg.text(QRect(pg.at(80), y, 1920 * 60 / 100, hero - y), pg.proportional(22), ink, With(kinds, "body"),
            English(5), 2);
    int by = hero + pg.at(40);
    by += pg.text(QRect(pg.at(80), by, 1600, 1080), pg.proportional(40, true), QColor(0x20, 0x20, 0x20),
                  With(kLight, "heading"), English(0), 1, 4);
    by += pg.at(16);
    pg.text(QRect(pg.at(80), by, 1920 * 60 / 100, 1080 - by - pg.at(20)), pg.proportional(16),
            QColor(0x30, 0x30, 0x30), With(kLight, "body"), English(8, 4));
}

// 4. Text over a photograph: a heading and a paragraph straight on a dark picture, a caption in a dimmed
// card, dark text on a light picture.
void PhotoPage(Page& pg) {
    QPainter& p = pg.painter;
    Photo(p, pg.rng, QRect(0, 0, 1920, 620), pg.rng.Range(60, 110));
    Photo(p, pg.rng, QRect(0, 620, 1920, 460), pg.rng.Range(200, 235));
    const QStringList onDark{QStringLiteral("light on dark"), QStringLiteral("picture")};
    const QStringList onLight{QStringLiteral("dark on light"), QStringLiteral("picture")};
    const QRect card(1920 * 60 / 100, pg.at(60), 1920 * 36 / 100, 600 - 2 * pg.at(60));
    int y = pg.at(50);
    y += pg.text(QRect(pg.at(70), y, card.left() - pg.at(100), 300), pg.proportional(pg.rng.Range(44, 60), true),
                 QColor(0xff, 0xff, 0xff), With(onDark, "heading"), English(0), 1, 4);
    y += pg.at(16);
    pg.text(QRect(pg.at(70), y, 1920 * 50 / 100, 600 - y), pg.proportional(20, pg.rng.Chance(50)),
            QColor(0xf5, 0xf5, 0xf5), With(onDark, "body"), English(6), 3);
    p.fillRect(card, QColor(0, 0, 0, 120));
    pg.text(card.adjusted(pg.at(16), pg.at(16), -pg.at(16), -pg.at(16)), pg.proportional(15),
            QColor(0xee, 0xee, 0xee), With(onDark, "body"), English(8));
    pg.text(QRect(pg.at(70), 640 + pg.at(20), 1920 - pg.at(140), 420), pg.proportional(18),
            QColor(0x18, 0x18, 0x18), With(onLight, "body"), English(8));
}

// 5. French and German: two columns of text, a heading each, light or dark.
void Languages(Page& pg, bool dark) {
    QPainter& p = pg.painter;
    p.fillRect(0, 0, 1920, 1080, dark ? QColor(0x20, 0x22, 0x25) : QColor(0xfb, 0xfb, 0xf8));
    const QColor ink = dark ? QColor(0xe8, 0xe8, 0xe8) : QColor(0x22, 0x22, 0x22);
    const QStringList& kinds = dark ? kDark : kLight;
    const WordSource french = Language(kFrench, int(std::size(kFrench)));
    const WordSource german = Language(kGerman, int(std::size(kGerman)));
    const int column = 1920 / 2 - pg.at(90);
    for (int c = 0; c < 2; ++c) {
        const int x = pg.at(60) + c * (1920 / 2);
        int y = pg.at(50);
        y += pg.text(QRect(x, y, column, 1080), pg.proportional(40, true), ink, With(kinds, "heading"),
                     c ? german : french, 1, 3);
        y += pg.at(20);
        const Font body = pg.proportional(pg.rng.Chance(50) ? 14 : 16, pg.rng.Chance(20));
        while (y < 1080 - pg.at(60)) {
            y += pg.text(QRect(x, y, column, 1080 - y - pg.at(20)), body, ink, With(kinds, "body"),
                         c ? german : french, pg.rng.Range(2, 5));
            y += pg.at(14);
        }
    }
}

// 6. Application windows on a darker desktop, their text a few pixels inside their left edge and under their
// top edge (or their title bar's), in the corner too: where the desktop's grey lies beside the letters.
void DesktopWindows(Page& pg) {
    QPainter& p = pg.painter;
    const QColor desktops[] = {QColor(0x3a, 0x5f, 0x8a), QColor(0x2d, 0x34, 0x36), QColor(0x1f, 0x5f, 0x5b),
                               QColor(0x4b, 0x3b, 0x63)};
    p.fillRect(0, 0, 1920, 1080, desktops[pg.rng.Range(0, 3)]);
    struct Window {
        QRect frame;
        bool titleBar, dark;
    };
    const Window windows[] = {
        {QRect(pg.at(40), pg.at(40), 860, 440), true, false},
        {QRect(960, pg.at(24), 920, 420), false, false},
        {QRect(pg.at(20), 560, 880, 500), pg.rng.Chance(50), false},
        {QRect(960 + pg.at(40), 520, 900, 520), false, true},
    };
    const int title = pg.at(26);
    for (const Window& w : windows) {
        p.fillRect(w.frame, w.dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xfa, 0xfa, 0xfa));
        int top = w.frame.top();
        const int margin = pg.at(pg.rng.Range(6, 12));
        if (w.titleBar) {
            p.fillRect(QRect(w.frame.topLeft(), QSize(w.frame.width(), title)), QColor(0xd0, 0xd4, 0xda));
            pg.text(QRect(w.frame.left() + margin, top + (title - pg.px(13) * 3 / 2) / 2, w.frame.width() / 2, title),
                    pg.proportional(13), QColor(0x33, 0x33, 0x33), With(kLight, "label"), English(0), 1, 3);
            top += title;
        }
        const QRect inside(w.frame.left() + margin, top + margin, w.frame.width() - 2 * margin,
                           w.frame.bottom() - top - 2 * margin);
        const Font font = pg.rng.Chance(25) ? pg.monospace(13) : pg.proportional(pg.rng.Range(13, 16));
        pg.text(inside, font, w.dark ? QColor(0xe0, 0xe0, 0xe0) : QColor(0x20, 0x20, 0x20),
                With(w.dark ? kDark : kLight, "window edge"), English(8, 4), pg.rng.Range(3, 8));
    }
}

constexpr int kLayouts = 7;
constexpr double kScales[] = {1, 1.25, 1.5, 2};
const char* const kLayoutNames[] = {"article",    "table app",         "dark editor",    "hero banner",
                                    "photo page", "French and German", "desktop windows"};
// The first six layouts at each scale, then the desktop windows at each (screens came in that order before
// the desktop windows were drawn, and keep their words).
constexpr int kFirstLayouts = 6;

} // namespace

QStringList DrawnBlock::kindsOf(const QString& word) const {
    return QStringList(kinds) << ContentOf(word);
}

QString ContentOf(const QString& word) {
    bool digits = false, letters = false, wide = false, joined = false, innerCapital = false;
    for (int i = 0; i < word.size(); ++i) {
        const QChar c = word[i];
        if (c.isDigit())
            digits = true;
        else if (c.isLetter()) {
            letters = true;
            wide = wide || c.unicode() > 0x7f;
            innerCapital = innerCapital || (i > 0 && c.isUpper() && word[i - 1].isLower());
        } else if (i > 0 && i + 1 < word.size() && QStringLiteral("-._:").contains(c))
            joined = true;
    }
    if (wide)
        return QStringLiteral("diacritics");
    if (digits && !letters)
        return QStringLiteral("numbers");
    if ((letters && digits) || joined || innerCapital)
        return QStringLiteral("compound tokens");
    return QStringLiteral("words");
}

void LoadKindFonts() {
    static const bool loaded = [] {
        for (const char* file : kFontFiles)
            if (QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/") +
                                                  QLatin1String(file)) < 0)
                return false;
        return true;
    }();
    if (!loaded)
        throw std::runtime_error("fonts are missing (fonts-dejavu-core, fonts-liberation, fonts-noto-core)");
}

int KindScreenLayouts() {
    return kLayouts * int(std::size(kScales));
}

KindScreen PaintKindScreen(int index) {
    const int scales = int(std::size(kScales)), k = index % KindScreenLayouts();
    const int layout = k < kFirstLayouts * scales ? k % kFirstLayouts : kFirstLayouts + (k - kFirstLayouts * scales) / scales;
    const double scale = kScales[k < kFirstLayouts * scales ? k / kFirstLayouts : (k - kFirstLayouts * scales) % scales];
    KindScreen screen;
    screen.name = QStringLiteral("%1 at %2").arg(QLatin1String(kLayoutNames[layout])).arg(scale);
    screen.picture = QImage(1920, 1080, QImage::Format_RGB32);
    screen.picture.fill(Qt::white);
    Rng rng = Rng::Mixed({0x6b696e64ULL, std::uint64_t(index)});
    QPainter painter(&screen.picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Page page{painter, rng, scale, screen.blocks};
    switch (layout) {
    case 0: Article(page); break;
    case 1: TableApp(page); break;
    case 2: DarkEditor(page); break;
    case 3: HeroBanner(page); break;
    case 4: PhotoPage(page); break;
    case 5: Languages(page, (index / kFirstLayouts) % 2 == 1); break;
    default: DesktopWindows(page); break;
    }
    return screen;
}

} // namespace mkstore
