// bench_ocr: text recognition and the text index, with ratios against references measured in the same run.
//  1. A generated day of 240 captures of real words (mkstore --text: three windows of text at desktop sizes,
//     one to three lines rewritten between captures, a window showing a new document every 20th) indexed as
//     the capture service does, reading only the areas that changed. Its processor time is given against
//     recognising whole captures (every 24th capture of the day read whole, scaled to 240).
//  2. The words found: of the words drawn on each capture, the share found on the lines whose span covers it.
//  3. The index's bytes per capture of that day.
//  4. The peak resident memory while recognising.
//  5. Searches on an index of a synthetic year (525,600 captures, one a minute; two new lines of six words on
//     each, every other line carried on): median and 95th percentile of 200 searches as the viewer makes
//     them (newest 200 hits), against the same number of plain lookups of a line by its id.
// Tesseract runs with its OpenMP threads limited to one, as in the service. The generated day is written
// under /tmp and reused by later runs.
#include "bench/proc_status.h"
#include "capture/capture_indexer.h"
#include "capture/openmp_limit.h"
#include "platform/jpeg_image.h"
#include "platform/text_index.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

// A synthetic year: words from a vocabulary of common and rare words.
void BuildYear(textindex::TextIndex& index, std::vector<std::string>& vocabulary) {
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string w;
        for (int n = 3 + int(rng() % 7); n > 0; --n)
            w += char('a' + rng() % 26);
        vocabulary.push_back(w);
    }
    std::geometric_distribution<int> pick(0.002); // a few words common, most rare
    auto word = [&] { return vocabulary[std::size_t(std::min(pick(rng), int(vocabulary.size()) - 1))]; };
    const QDate first(2025, 1, 1);
    std::vector<textindex::ReadLine> started(2);
    for (int minute = 0; minute < 525'600; ++minute) {
        const QDate day = first.addDays(minute / 1440);
        const int m = minute % 1440;
        const QString path =
            day.toString(QStringLiteral("yyyy-MM-dd/")) + QStringLiteral("%1-%2-00.jpg")
                                                              .arg(m / 60, 2, 10, QLatin1Char('0'))
                                                              .arg(m % 60, 2, 10, QLatin1Char('0'));
        const qint64 key = *textindex::CaptureKey(path);
        core::SpanStep step;
        if (m > 0)
            for (const core::OpenLine& o :
                 index.linesOn(*textindex::CaptureKey(day.toString(QStringLiteral("yyyy-MM-dd/")) +
                                                      QStringLiteral("%1-%2-00.jpg")
                                                          .arg((m - 1) / 60, 2, 10, QLatin1Char('0'))
                                                          .arg((m - 1) % 60, 2, 10, QLatin1Char('0')))))
                if (o.id % 2 == 0)
                    step.extended.push_back(o.id);
        for (textindex::ReadLine& line : started) {
            line.line.text.clear();
            line.words.clear();
            for (int i = 0; i < 6; ++i) {
                if (i > 0)
                    line.line.text += ' ';
                line.line.text += word();
                line.words.push_back({i * 60, i * 60 + 50});
            }
            line.line.box = {10, int(rng() % 1000), 400, 0};
            line.line.box.bottom = line.line.box.top + 14;
        }
        step.started = {0, 1};
        index.record(key, path, step, started);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    capture::LimitOpenMpThreads(argv);
    QCoreApplication app(argc, argv);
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
    std::printf("index size: %lld bytes, %.0f bytes per capture  [target <= 2048]\n", bytes,
                double(bytes) / Captures);
    std::printf("peak resident memory while recognising: %.0f MB  [target <= 300 MB]\n", peakKiB / 1024.0);
    std::fflush(stdout);

    // 5. A synthetic year.
    QTemporaryDir yearStore(QStringLiteral("/tmp/qnview-bench-year-XXXXXX"));
    std::vector<std::string> vocabulary;
    QElapsedTimer build;
    build.start();
    {
        auto year = textindex::TextIndex::Open(yearStore.path(), textindex::TextIndex::Access::ReadWrite);
        BuildYear(*year, vocabulary);
    }
    auto reader = textindex::TextIndex::Open(yearStore.path(), textindex::TextIndex::Access::ReadOnly);
    const textindex::Counts counts = reader->counts();
    std::printf("synthetic year: %lld captures, %lld lines, %.0f MB, built in %.0f s\n", counts.recognised,
                counts.lines, double(QFileInfo(textindex::IndexPath(yearStore.path())).size()) / 1e6,
                build.elapsed() / 1000.0);
    std::mt19937 rng(11);
    std::vector<double> queries, lookups;
    std::size_t hits = 0;
    for (int i = 0; i < 200; ++i) {
        // Common and rare words, two words, and the first letters of a word as typed.
        const std::string& a = vocabulary[std::size_t(i % 4 == 0 ? rng() % 20 : rng() % vocabulary.size())];
        const std::string& b = vocabulary[rng() % 50];
        const QString typed = i % 3 == 0   ? QString::fromStdString(a + " " + b)
                              : i % 3 == 1 ? QString::fromStdString(a.substr(0, 3))
                                           : QString::fromStdString(a);
        QElapsedTimer t;
        t.start();
        hits += reader->search(typed, 200).size();
        queries.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        reader->linesOn(qint64(rng() % 525'600));
        lookups.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const Percentiles q = Of(queries), l = Of(lookups);
    std::printf(
        "search on the year (200 searches, %zu hits): median %.2f ms, 95th percentile %.2f ms  [target <= 50 "
        "ms]; plain lookups median %.3f ms: %.0fx\n",
        hits, q.median, q.p95, l.median, q.median / std::max(l.median, 1e-6));
    return 0;
}
