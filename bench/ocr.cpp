// bench_ocr: text recognition and the text index, with ratios against references measured in the same run.
//  1. A generated day of 240 captures of real words (mkstore --text: three windows of text at desktop sizes,
//     one to three lines rewritten between captures, a window showing a new document every 20th) indexed as
//     the capture service does, reading only the areas that changed. Its processor time is given against
//     recognising whole captures (every 24th capture of the day read whole, scaled to 240).
//  2. The words found: of the words drawn on each capture, the share found on the lines whose span covers it.
//  3. The index's bytes per capture of that day.
//  4. The peak resident memory while recognising.
//  5. Searches on the index of a synthetic year (525,600 captures, one a minute, on a desktop of 107 lines
//  that
//     changes as the generated day does, the spans kept by the service's own bookkeeping; words drawn by
//     Zipf's law from 50,000 and numbers): median and 95th percentile of searches as the viewer makes them
//     (newest 200 hits) for common and rare words, two words, inner parts of words, misspelled words, and
//     the first letters as typed, against reading the lines on one capture.
//  6. Screens of every kind (bench/ocr_screens.cpp): the words found and precision by kind of screen, and
//     processor time per 1080p capture against Debian's tesseract command line.
// Tesseract runs with its OpenMP threads limited to one, as in the service. The generated day is written
// under /tmp and reused by later runs; --year-index DIR keeps the synthetic year there for the next run too,
// --year-only measures the year alone; --screens-only the screens alone, --screens N and --first K fewer of
// them, --misses lists what was missed, --no-reference leaves out the command line, --languages L reads them
// in other languages.
#include "bench/ocr_screens.h"
#include "bench/proc_status.h"
#include "capture/text/capture_indexer.h"
#include "capture/text/openmp_limit.h"
#include "platform/index/text_index.h"
#include "platform/pictures/jpeg_image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

const QString Day = QStringLiteral("2026-05-01");
constexpr int Captures = 240;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The day of real words, written once by mkstore; its words file maps each capture to the words drawn.
QString MakeDay(const QString& folder, std::map<QString, QStringList>& drawn) {
    const QString store = folder + QStringLiteral("/store"), words = folder + QStringLiteral("/words.tsv");
    if (!QFileInfo::exists(words)) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const int status =
            QProcess::execute(QStringLiteral(MKSTORE_PROGRAM),
                              {QStringLiteral("--out"), store, QStringLiteral("--text"), words,
                               QStringLiteral("--days"), QStringLiteral("1"), QStringLiteral("--captures"),
                               QString::number(Captures), QStringLiteral("--today"), Day});
        if (status != 0)
            return {};
    }
    QFile file(words);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n'))
        if (const int tab = line.indexOf('\t'); tab > 0)
            drawn[QString::fromUtf8(line.left(tab))] =
                QString::fromUtf8(line.mid(tab + 1)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return store;
}

// Words found on each capture, straight from the index file: the lines whose span covers the capture.
double WordsFoundShare(const QString& indexPath, const std::map<QString, QStringList>& drawn) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(indexPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* lines = nullptr;
    sqlite3_prepare_v2(db, "SELECT text FROM lines WHERE id / 1024 <= ?1 AND last >= ?1", -1, &lines,
                       nullptr);
    long long found = 0, total = 0;
    for (const auto& [path, words] : drawn) {
        sqlite3_bind_int64(lines, 1, *textindex::CaptureKey(path));
        std::multiset<QString> read;
        while (sqlite3_step(lines) == SQLITE_ROW)
            for (const QString& w :
                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(lines, 0)))
                     .split(QLatin1Char(' ')))
                read.insert(w);
        sqlite3_reset(lines);
        for (const QString& w : words) {
            ++total;
            if (const auto it = read.find(w); it != read.end()) {
                ++found;
                read.erase(it);
            }
        }
    }
    sqlite3_finalize(lines);
    sqlite3_close(db);
    return total ? 100.0 * double(found) / double(total) : 0;
}

struct Percentiles {
    double median = 0, p95 = 0;
};

Percentiles Of(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

// The words of a synthetic year: made of common syllables, so that the first letters typed lead to many
// words as in a language, and drawn by Zipf's law (the n-th word 1/n as often as the first), shorter words
// the more common as in any language; one word in seven is a number, as invoice numbers, times and counters
// are on a screen.
class Vocabulary {
public:
    explicit Vocabulary(std::mt19937& rng) {
        static const char* const syllables[] = {"re",  "in", "con",  "de",  "pro", "ex",  "com",  "ma", "ter",
                                                "ing", "er", "tion", "al",  "ca",  "ly",  "ment", "st", "an",
                                                "or",  "en", "ver",  "per", "ser", "tra", "li",   "mo", "sta",
                                                "pa",  "ne", "ti",   "lo",  "ba",  "ro",  "vi",   "di", "fa",
                                                "ge",  "ha", "ku",   "zo",  "wi",  "bu",  "sy",   "qu"};
        std::set<std::string> seen;
        // Earlier syllables are picked more often, as some beginnings are in any language.
        std::geometric_distribution<int> syllable(0.08);
        std::vector<std::pair<int, std::string>> byLength;
        while (byLength.size() < kWords) {
            std::string w;
            for (int n = 1 + int(rng() % 4); n > 0; --n)
                w += syllables[std::size_t(syllable(rng)) % std::size(syllables)];
            if (w.size() >= 2 && seen.insert(w).second)
                byLength.push_back({int(w.size()) + int(rng() % 3), w});
        }
        std::stable_sort(byLength.begin(), byLength.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [length, w] : byLength)
            words_.push_back(std::move(w));
        double total = 0;
        for (std::size_t r = 0; r < kWords; ++r)
            cumulative_.push_back(total += 1.0 / double(r + 1));
    }
    static constexpr std::size_t kWords = 50'000;

    // The word of rank `r`, 0 the most common.
    const std::string& ranked(std::size_t r) const { return words_[r]; }
    std::string pick(std::mt19937& rng) const {
        if (rng() % 7 == 0)
            return std::to_string(rng() % 100'000);
        const double u = std::uniform_real_distribution<double>(0, cumulative_.back())(rng);
        return words_[std::size_t(std::lower_bound(cumulative_.begin(), cumulative_.end(), u) -
                                  cumulative_.begin())];
    }

private:
    std::vector<std::string> words_;
    std::vector<double> cumulative_;
};

// A desktop of three windows of text lines, 107 lines in all, as on the generated day.
struct YearWindow {
    core::Rect frame;
    int lineHeight = 16;
    int lines() const { return frame.height() / lineHeight; }
};
const YearWindow kYearWindows[] = {
    {{20, 20, 788, 1000}, 16}, {{806, 20, 1324, 720}, 26}, {{1363, 20, 1900, 620}, 30}};

constexpr int kYearDays = 365, kCapturesPerDay = 1440;

textindex::ReadLine YearLine(const Vocabulary& vocabulary, std::mt19937& rng, const YearWindow& w, int row) {
    textindex::ReadLine line;
    int x = w.frame.left + 10;
    for (int n = 3 + int(rng() % 8); n > 0; --n) {
        const std::string word = vocabulary.pick(rng);
        if (!line.line.text.empty())
            line.line.text += ' ';
        line.line.text += word;
        line.words.push_back({x, x + 7 * int(word.size())});
        x += 7 * int(word.size()) + 4;
    }
    const int top = w.frame.top + row * w.lineHeight + 2;
    line.line.box = {w.frame.left + 10, top, x - 4, top + 12};
    return line;
}

// One day of captures a minute apart, kept on a desktop that changes the way the generated day does: one to
// three lines rewritten from one capture to the next, one window showing a new document every 20th. The
// spans come from the capture service's own bookkeeping, each line started where the service would start
// it and ending where it would end, so the rows are those the service writes.
std::vector<textindex::SpannedCapture> YearDay(const QDate& day, const Vocabulary& vocabulary,
                                               std::mt19937& rng) {
    std::vector<textindex::SpannedCapture> captures;
    std::vector<std::pair<std::size_t, std::size_t>> started; // by span id: capture and place
    std::vector<core::OpenLine> open;
    std::vector<std::vector<textindex::ReadLine>> shown(std::size(kYearWindows));
    for (std::size_t w = 0; w < shown.size(); ++w)
        shown[w].resize(std::size_t(kYearWindows[w].lines()));
    for (int m = 0; m < kCapturesPerDay; ++m) {
        std::vector<core::Rect> changed;
        std::vector<textindex::ReadLine> read;
        auto rewrite = [&](std::size_t w, std::size_t row) {
            shown[w][row] = YearLine(vocabulary, rng, kYearWindows[w], int(row));
            read.push_back(shown[w][row]);
        };
        if (m == 0 || m % 20 == 0) {
            const std::size_t first = m == 0 ? 0 : rng() % shown.size(),
                              end = m == 0 ? shown.size() : first + 1;
            for (std::size_t w = first; w < end; ++w) {
                changed.push_back(kYearWindows[w].frame);
                for (std::size_t row = 0; row < shown[w].size(); ++row)
                    rewrite(w, row);
            }
        } else {
            std::set<std::pair<std::size_t, std::size_t>> rewritten; // a line rewritten twice is read once
            for (int n = 1 + int(rng() % 3); n > 0; --n) {
                const std::size_t w = rng() % shown.size(), row = rng() % shown[w].size();
                if (!rewritten.insert({w, row}).second)
                    continue;
                rewrite(w, row);
                changed.push_back(shown[w][row].line.box);
            }
        }
        std::vector<core::TextLine> lines;
        for (const textindex::ReadLine& r : read)
            lines.push_back(r.line);
        const core::SpanStep step = core::AdvanceSpans(open, changed, lines);

        const QString path =
            day.toString(QStringLiteral("yyyy-MM-dd/")) + QStringLiteral("%1-%2-00.jpg")
                                                              .arg(m / 60, 2, 10, QLatin1Char('0'))
                                                              .arg(m % 60, 2, 10, QLatin1Char('0'));
        textindex::SpannedCapture capture{*textindex::CaptureKey(path), path, {}};
        for (std::int64_t id : step.extended) {
            const auto [c, place] = started[std::size_t(id)];
            captures[c].started[place].last = capture.key;
        }
        const std::set<std::int64_t> ended(step.ended.begin(), step.ended.end());
        std::erase_if(open, [&](const core::OpenLine& o) { return ended.count(o.id) > 0; });
        for (std::size_t i : step.started) {
            open.push_back({std::int64_t(started.size()), read[i].line});
            started.push_back({captures.size(), capture.started.size()});
            capture.started.push_back({read[i], capture.key});
        }
        captures.push_back(std::move(capture));
    }
    return captures;
}

// A year of captures, one a minute, recorded a day at a time.
void BuildYear(textindex::TextIndex& index, const Vocabulary& vocabulary) {
    std::mt19937 rng(7);
    const QDate first(2025, 1, 1);
    for (int d = 0; d < kYearDays; ++d)
        index.recordSpanned(YearDay(first.addDays(d), vocabulary, rng));
}

// The index of the year in `folder`: the one an earlier run left there when this generator made it, else
// built anew. Returns whether it was built.
bool PrepareYear(const QString& folder, const Vocabulary& vocabulary) {
    const QString stamp = folder + QStringLiteral("/year-generator"), version = QStringLiteral("4");
    QFile kept(stamp);
    if (kept.open(QIODevice::ReadOnly) && QString::fromLatin1(kept.readAll()) == version &&
        QFileInfo::exists(textindex::IndexPath(folder))) {
        // Brought up to date as the capture service does when it opens it.
        textindex::TextIndex::Open(folder, textindex::TextIndex::Access::ReadWrite);
        return false;
    }
    QDir().mkpath(folder);
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(textindex::IndexPath(folder) + QLatin1String(suffix));
    QFile::remove(stamp);
    {
        auto year = textindex::TextIndex::Open(folder, textindex::TextIndex::Access::ReadWrite);
        BuildYear(*year, vocabulary);
    }
    QFile made(stamp);
    if (made.open(QIODevice::WriteOnly))
        made.write(version.toLatin1());
    return true;
}

struct Query {
    const char* kind;
    QString typed;
};

// What people look for: a common word, a rare one, two words (on one line or anywhere on the screen), the
// inner part of a word, a misspelled word (nothing found, the nearest spelling offered), and a word as it is
// typed, letter by letter (the viewer searches at every key).
std::vector<Query> YearQueries(const Vocabulary& vocabulary) {
    std::mt19937 rng(11);
    std::vector<Query> queries;
    auto word = [&](std::size_t from, std::size_t to) {
        return QString::fromStdString(vocabulary.ranked(from + rng() % (to - from)));
    };
    for (int i = 0; i < 40; ++i) {
        queries.push_back({"common word", word(0, 100)});
        queries.push_back({"rare word", word(10'000, Vocabulary::kWords)});
        queries.push_back({"two words", word(100, 5'000) + QLatin1Char(' ') + word(0, 100)});
        const QString typed = QString::fromStdString(vocabulary.pick(rng));
        // The inner part of a word, as a person remembers "brannan" of "Kilbrannan".
        const QString inner = word(0, 5'000);
        if (inner.size() >= 6)
            queries.push_back({"inner part", inner.mid(1, inner.size() - 2)});
        // A word typed wrong: nothing found, and the nearest spelling looked for.
        queries.push_back({"misspelled", word(100, 5'000) + QStringLiteral("qx")});
        for (int n = 1; n <= 3 && n < typed.size(); ++n)
            queries.push_back({n == 1   ? "first letter"
                               : n == 2 ? "two letters"
                                        : "three letters",
                               typed.left(n)});
    }
    return queries;
}

struct Options {
    QString yearIndex; // a folder whose year index is kept between runs
    bool yearOnly = false, screensOnly = false;
    ScreensOptions screens;
};

Options ParseOptions(const QStringList& arguments) {
    Options o;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--year-index") && i + 1 < arguments.size())
            o.yearIndex = arguments[++i];
        else if (arguments[i] == QLatin1String("--year-only"))
            o.yearOnly = true;
        else if (arguments[i] == QLatin1String("--screens-only"))
            o.screensOnly = true;
        else if (arguments[i] == QLatin1String("--screens") && i + 1 < arguments.size())
            o.screens.count = arguments[++i].toInt();
        else if (arguments[i] == QLatin1String("--first") && i + 1 < arguments.size())
            o.screens.first = arguments[++i].toInt();
        else if (arguments[i] == QLatin1String("--languages") && i + 1 < arguments.size())
            o.screens.languages = arguments[++i];
        else if (arguments[i] == QLatin1String("--save") && i + 1 < arguments.size())
            o.screens.save = arguments[++i];
        else if (arguments[i] == QLatin1String("--no-reference"))
            o.screens.reference = false;
        else if (arguments[i] == QLatin1String("--misses"))
            o.screens.misses = true;
        else
            throw std::invalid_argument(
                "usage: bench_ocr [--year-index DIR] [--year-only] [--screens-only] "
                "[--screens N] [--first K] [--languages L] [--misses] [--save DIR] [--no-reference]");
    }
    return o;
}

// 1. to 4.: the generated day.
int MeasureDay() {
    std::map<QString, QStringList> drawn;
    const QString store = MakeDay(QStringLiteral("/tmp/qnview-bench-ocr"), drawn);
    if (store.isEmpty() || drawn.size() != std::size_t(Captures)) {
        std::fprintf(stderr, "bench_ocr: mkstore could not write the day\n");
        return 1;
    }
    QFile::remove(textindex::IndexPath(store));
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(textindex::IndexPath(store) + QLatin1String(suffix));
    auto index = textindex::TextIndex::Open(store, textindex::TextIndex::Access::ReadWrite);
    capture::TextRecogniser recogniser(QStringLiteral("eng"));
    if (!index || !recogniser.problem().isEmpty()) {
        std::fprintf(stderr, "bench_ocr: %s\n", qPrintable(recogniser.problem()));
        return 1;
    }

    // 1. The day as the service reads it.
    capture::CaptureIndexer indexer(*index, recogniser, store);
    const QStringList files =
        QDir(store + QLatin1Char('/') + Day).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    std::optional<QString> previous;
    double share = 0;
    const double daySeconds0 = CpuSeconds();
    for (const QString& file : files) {
        const QString relative = Day + QLatin1Char('/') + file;
        share += indexer.index(relative, previous).readShare;
        previous = relative;
    }
    const double daySeconds = CpuSeconds() - daySeconds0;
    const long peakKiB = StatusKiB("VmHWM");

    // The reference: whole captures read, every 24th of the day.
    double wholeSeconds = 0;
    int wholeCount = 0;
    for (int i = 0; i < files.size(); i += 24) {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(
            QFile::encodeName(store + QLatin1Char('/') + Day + QLatin1Char('/') + files[i]).toStdString());
        jpeg.DIBNeeded();
        const double t0 = CpuSeconds();
        recogniser.read(jpeg.bitmap(), {{0, 0, jpeg.Width(), jpeg.Height()}});
        wholeSeconds += CpuSeconds() - t0;
        ++wholeCount;
    }
    const double wholeDay = wholeSeconds / wholeCount * Captures;
    index.reset();
    // A reader's open and close folds the write-ahead log into the file, so its size is the index's.
    textindex::TextIndex::Open(store, textindex::TextIndex::Access::ReadWrite).reset();
    const double found = WordsFoundShare(textindex::IndexPath(store), drawn);
    const qint64 bytes = QFileInfo(textindex::IndexPath(store)).size() +
                         QFileInfo(textindex::IndexPath(store) + QStringLiteral("-wal")).size();

    std::printf("recognition, day of %d captures at 1920x1080: %.1f s processor (%.1f%% of the area read), "
                "whole captures %.1f s (%.2f s each, %d read): %.3fx  [target <= 0.25x]\n",
                Captures, daySeconds, 100.0 * share / Captures, wholeDay, wholeSeconds / wholeCount,
                wholeCount, daySeconds / wholeDay);
    std::printf(
        "words found: %.1f%% of the words drawn (DejaVu Sans 12/13 px and Sans Mono 13 px, light and dark "
        "windows; areas read at 2x, LSTM engine, words below 40%% confidence left out)  [target >= 90%%]\n",
        found);
    std::printf("index size: %lld bytes, %.0f bytes per capture  [target <= 4096]\n", bytes,
                double(bytes) / Captures);
    std::printf("peak resident memory while recognising: %.0f MB  [target <= 300 MB]\n", peakKiB / 1024.0);
    std::fflush(stdout);
    return 0;
}

// 5. The synthetic year.
int MeasureYear(const Options& options) {
    const Vocabulary vocabulary = [] {
        std::mt19937 rng(3);
        return Vocabulary(rng);
    }();
    std::optional<QTemporaryDir> temporary;
    QString yearStore = options.yearIndex;
    if (yearStore.isEmpty()) {
        temporary.emplace(QStringLiteral("/tmp/qnview-bench-year-XXXXXX"));
        yearStore = temporary->path();
    }
    QElapsedTimer build;
    build.start();
    const bool built = PrepareYear(yearStore, vocabulary);
    const double buildSeconds = build.elapsed() / 1000.0;
    auto reader = textindex::TextIndex::Open(yearStore, textindex::TextIndex::Access::ReadOnly);
    if (!reader) {
        std::fprintf(stderr, "bench_ocr: no index of the year in %s\n", qPrintable(yearStore));
        return 1;
    }
    const textindex::Counts counts = reader->counts();
    std::printf("synthetic year: %lld captures, %lld lines, %.0f MB, %s\n", counts.recognised, counts.lines,
                double(QFileInfo(textindex::IndexPath(yearStore)).size()) / 1e6,
                built ? qPrintable(QStringLiteral("built in %1 s").arg(buildSeconds, 0, 'f', 0))
                      : qPrintable(QStringLiteral("kept from an earlier run in %1").arg(yearStore)));
    std::fflush(stdout);

    std::mt19937 rng(13);
    std::map<std::string, std::vector<double>> byKind;
    std::vector<double> all, lookups;
    std::size_t hits = 0;
    for (const Query& q : YearQueries(vocabulary)) {
        QElapsedTimer t;
        t.start();
        const std::size_t found = reader->search(q.typed, 200).size();
        if (found == 0)
            reader->nearestSpelling(q.typed); // as the viewer offers one
        hits += found;
        const double ms = double(t.nsecsElapsed()) / 1e6;
        byKind[q.kind].push_back(ms);
        all.push_back(ms);
        const QDate day = QDate(2025, 1, 1).addDays(qint64(rng() % kYearDays));
        const qint64 key = *textindex::CaptureKey(day.toString(QStringLiteral("yyyy-MM-dd/")) +
                                                  QStringLiteral("12-00-00.jpg"));
        t.restart();
        reader->linesOn(key);
        lookups.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    for (const auto& [kind, ms] : byKind) {
        const Percentiles p = Of(ms);
        std::printf("  %-14s %3zu searches: median %6.2f ms, 95th percentile %6.2f ms\n", kind.c_str(),
                    ms.size(), p.median, p.p95);
    }
    const Percentiles q = Of(all), l = Of(lookups);
    std::printf("search on the year (%zu searches as the viewer makes them, newest 200 hits; %zu hits): "
                "median %.2f ms, "
                "95th percentile %.2f ms  [target <= 50 ms]; the lines on a capture read in %.3f ms: %.0fx\n",
                all.size(), hits, q.median, q.p95, l.median, q.median / std::max(l.median, 1e-6));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    capture::LimitOpenMpThreads(argv);
    // The screens are drawn with fonts, which needs a platform; none is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Options options;
    try {
        options = ParseOptions(app.arguments());
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    if (options.screensOnly)
        return MeasureScreens(options.screens);
    if (!options.yearOnly) {
        if (const int status = MeasureDay(); status != 0)
            return status;
        if (const int status = MeasureScreens(options.screens); status != 0)
            return status;
    }
    return MeasureYear(options);
}
