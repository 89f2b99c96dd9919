#include "tools/mkstore/text_screen.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <stdexcept>

namespace mkstore {

namespace {

const char* const kWords[] = {
    "about",    "account",    "address",  "after",    "again",    "agenda",   "answer",   "apple",
    "april",    "archive",    "backup",   "balance",  "before",   "better",   "billing",  "branch",
    "budget",   "build",      "button",   "calendar", "camera",   "change",   "channel",  "client",
    "closed",   "coffee",     "commit",   "company",  "config",   "contract", "country",  "customer",
    "daily",    "danger",     "debug",    "delete",   "delivery", "design",   "device",   "dinner",
    "document", "download",   "driver",   "during",   "early",    "editor",   "energy",   "engine",
    "error",    "evening",    "exactly",  "export",   "family",   "feature",  "figure",   "filter",
    "finance",  "folder",     "follow",   "format",   "friday",   "garden",   "general",  "github",
    "global",   "government", "green",    "ground",   "happy",    "header",   "health",   "history",
    "holiday",  "import",     "income",   "invoice",  "island",   "kernel",   "kitchen",  "language",
    "launch",   "layout",     "letter",   "library",  "license",  "limit",    "linux",    "little",
    "local",    "machine",    "manager",  "market",   "meeting",  "memory",   "message",  "method",
    "minute",   "mobile",     "module",   "monday",   "morning",  "mountain", "network",  "number",
    "office",   "online",     "option",   "orange",   "order",    "output",   "package",  "paper",
    "parent",   "partner",    "password", "payment",  "people",   "percent",  "picture",  "planet",
    "please",   "pocket",     "policy",   "portal",   "power",    "price",    "print",    "private",
    "problem",  "process",    "product",  "profile",  "project",  "public",   "purple",   "quarter",
    "question", "quick",      "random",   "reader",   "really",   "reason",   "record",   "release",
    "remote",   "report",     "request",  "result",   "review",   "river",    "router",   "safety",
    "salary",   "sample",     "saturday", "screen",   "script",   "search",   "season",   "second",
    "secret",   "select",     "server",   "service",  "session",  "settings", "shipping", "silver",
    "simple",   "socket",     "source",   "spring",   "status",   "storage",  "street",   "string",
    "studio",   "subject",    "summer",   "sunday",   "support",  "system",   "table",    "ticket",
    "timeline", "today",      "tomorrow", "travel",   "update",   "upload",   "useful",   "version",
    "village",  "weather",    "window",   "winter",   "wireless", "yellow",   "2291",     "4096",
    "1984",     "31337",      "8080",     "2026",     "404",      "1207",     "77",
};

constexpr int kTitle = 26;
constexpr int kMargin = 10;

QFont FontFor(const TextWindow& window) {
    QFont font(window.mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(window.pixelSize);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The windows of a desktop of this size: an editor, a chat and a terminal side by side.
std::vector<TextWindow> DesktopWindows(int width, int height) {
    const int top = 20, h = height - 80;
    return {
        {QRect(20, top, width * 40 / 100, h), false, false, 13, {}},
        {QRect(width * 42 / 100, top, width * 27 / 100, h * 70 / 100), false, false, 12, {}},
        {QRect(width * 71 / 100, top, width * 28 / 100, h * 60 / 100), true, true, 13, {}},
    };
}

} // namespace

void LoadTextFonts() {
    static const bool loaded = [] {
        for (const char* file : {"DejaVuSans.ttf", "DejaVuSansMono.ttf"})
            if (QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/") +
                                                  QLatin1String(file)) < 0)
                return false;
        return true;
    }();
    if (!loaded)
        throw std::runtime_error("the DejaVu fonts are missing (fonts-dejavu-core)");
}

int LineHeight(const TextWindow& window) {
    return window.pixelSize * 3 / 2;
}

int LinesThatFit(const TextWindow& window) {
    return std::max(0, (window.frame.height() - kTitle - 2 * kMargin) / LineHeight(window));
}

QImage PaintTextScreen(const TextScreen& screen) {
    QImage image(screen.width, screen.height, QImage::Format_RGB32);
    image.fill(QColor(0x3a, 0x5f, 0x8a));
    QPainter p(&image);
    for (const TextWindow& w : screen.windows) {
        const QColor paper = w.dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xfa, 0xfa, 0xfa);
        const QColor ink = w.dark ? QColor(0xe0, 0xe0, 0xe0) : QColor(0x20, 0x20, 0x20);
        p.fillRect(w.frame, paper);
        p.fillRect(QRect(w.frame.topLeft(), QSize(w.frame.width(), kTitle)), QColor(0xd0, 0xd4, 0xda));
        p.setFont(FontFor(w));
        p.setPen(ink);
        const int x = w.frame.left() + kMargin;
        int y = w.frame.top() + kTitle + kMargin;
        for (const QString& line : w.lines) {
            p.drawText(QRect(x, y, w.frame.width() - 2 * kMargin, LineHeight(w)),
                       Qt::AlignLeft | Qt::AlignVCenter, line);
            y += LineHeight(w);
        }
    }
    return image;
}

QStringList WordsOn(const TextScreen& screen) {
    QStringList words;
    for (const TextWindow& w : screen.windows)
        for (const QString& line : w.lines)
            words += line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words;
}

TextDay::TextDay(std::uint64_t seed, int width, int height) : rng_(seed) {
    screen_.width = width;
    screen_.height = height;
    screen_.windows = DesktopWindows(width, height);
}

QString TextDay::sentence(const TextWindow& window) {
    const QFontMetrics metrics(FontFor(window));
    const int room = window.frame.width() - 2 * kMargin;
    const int wanted = rng_.Range(3, 10);
    QString line;
    for (int i = 0; i < wanted; ++i) {
        const QString word = QLatin1String(kWords[rng_.Range(0, int(std::size(kWords)) - 1)]);
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(longer) > room)
            break;
        line = longer;
    }
    return line;
}

void TextDay::refill(TextWindow& window) {
    window.lines.clear();
    for (int i = LinesThatFit(window); i > 0; --i)
        window.lines << (rng_.Chance(15) ? QString() : sentence(window));
}

const TextScreen& TextDay::next() {
    if (count_ == 0) {
        for (TextWindow& w : screen_.windows)
            refill(w);
    } else if (count_ % 20 == 0) {
        refill(screen_.windows[std::size_t(rng_.Range(0, int(screen_.windows.size()) - 1))]);
    } else {
        for (int changes = rng_.Range(1, 3); changes > 0; --changes) {
            TextWindow& w = screen_.windows[std::size_t(rng_.Range(0, int(screen_.windows.size()) - 1))];
            if (!w.lines.isEmpty())
                w.lines[rng_.Range(0, int(w.lines.size()) - 1)] = sentence(w);
        }
    }
    ++count_;
    return screen_;
}

} // namespace mkstore
