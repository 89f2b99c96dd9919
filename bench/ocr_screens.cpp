// Screens of every kind (tools/mkstore/kind_screens), each stored as the service stores a capture (JPEG) and
// read whole as the service reads a capture that changed all over. A word drawn counts when it has four or
// more letters or digits once the punctuation around it is left out; it is found when a word read on it (its
// centre within the block of text the word was drawn in) is the same, case aside. Precision is the share of
// the words read (four or more letters) that are words drawn there. The reference is Debian's tesseract
// command line on the same decoded pictures, one OpenMP thread as the service, its child processor time.
#include "bench/ocr_screens.h"

#include "capture/text/text_recogniser.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/jpeg_writer.h"
#include "tools/mkstore/kind_screens.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <sys/resource.h>

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ChildCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QString Normalised(const QString& word) {
    static const QString around = QStringLiteral(".,;:!?\"'()[]{}“”‘’«»…|");
    int from = 0, to = int(word.size());
    while (from < to && around.contains(word[from]))
        ++from;
    while (to > from && around.contains(word[to - 1]))
        --to;
    return word.mid(from, to - from).toLower();
}

bool Counted(const QString& normalised) {
    return normalised.size() >= 4;
}

// A word read, with its centre in picture coordinates.
struct ReadWord {
    QString text;
    QPoint centre;
};

struct Share {
    long long hit = 0, all = 0;
    double percent() const { return all ? 100.0 * double(hit) / double(all) : 0; }
};

struct Tally {
    std::map<QString, Share> recall, precision;
    Share recallAll, precisionAll;
    double seconds = 0;
    int screens = 0;

    void add(const mkstore::KindScreen& screen, const std::vector<ReadWord>& read, bool misses) {
        ++screens;
        // The words drawn in each block, not yet matched.
        std::vector<std::multiset<QString>> open(screen.blocks.size());
        for (std::size_t b = 0; b < screen.blocks.size(); ++b)
            for (const QString& w : screen.blocks[b].words)
                open[b].insert(Normalised(w));
        std::vector<std::multiset<QString>> matched(screen.blocks.size());
        for (const ReadWord& r : read) {
            const QString text = Normalised(r.text);
            if (!Counted(text))
                continue;
            long found = -1, inside = -1;
            for (std::size_t b = 0; b < screen.blocks.size() && found < 0; ++b) {
                if (!screen.blocks[b].box.adjusted(-4, -4, 4, 4).contains(r.centre))
                    continue;
                inside = long(b);
                if (const auto it = open[b].find(text); it != open[b].end()) {
                    open[b].erase(it);
                    matched[b].insert(text);
                    found = long(b);
                }
            }
            QStringList kinds;
            if (found >= 0 || inside >= 0) {
                const mkstore::DrawnBlock& block = screen.blocks[std::size_t(found >= 0 ? found : inside)];
                kinds = block.kindsOf(r.text);
            }
            precisionAll.all++;
            precisionAll.hit += found >= 0;
            for (const QString& k : kinds) {
                precision[k].all++;
                precision[k].hit += found >= 0;
            }
            if (misses && found < 0)
                std::fprintf(stderr, "  %s: read \"%s\" not drawn there\n", qPrintable(screen.name),
                             qPrintable(r.text));
        }
        for (std::size_t b = 0; b < screen.blocks.size(); ++b)
            for (const QString& w : screen.blocks[b].words) {
                const QString text = Normalised(w);
                if (!Counted(text))
                    continue;
                const bool hit = matched[b].count(text) > 0;
                if (hit)
                    matched[b].erase(matched[b].find(text));
                recallAll.all++;
                recallAll.hit += hit;
                for (const QString& k : screen.blocks[b].kindsOf(w)) {
                    recall[k].all++;
                    recall[k].hit += hit;
                }
                if (misses && !hit)
                    std::fprintf(stderr, "  %s: missed \"%s\" (%s)\n", qPrintable(screen.name), qPrintable(w),
                                 qPrintable(screen.blocks[b].kindsOf(w).join(QStringLiteral(", "))));
            }
    }
};

QImage AsStored(const QImage& picture) {
    TJPEGImage jpeg;
    jpeg.LoadFromData(jpegwrite::Encode(picture));
    jpeg.DIBNeeded();
    return jpeg.bitmap();
}

std::vector<ReadWord> WordsOf(const std::vector<textindex::ReadLine>& lines) {
    std::vector<ReadWord> words;
    for (const textindex::ReadLine& l : lines) {
        const QStringList texts = QString::fromStdString(l.line.text).split(QLatin1Char(' '));
        for (qsizetype i = 0; i < texts.size() && std::size_t(i) < l.words.size(); ++i)
            words.push_back({texts[i], QPoint((l.words[std::size_t(i)].left + l.words[std::size_t(i)].right) / 2,
                                              (l.line.box.top + l.line.box.bottom) / 2)});
    }
    return words;
}

// The words Debian's tesseract reads on `png`, from its TSV output; `seconds` gets its processor time.
std::vector<ReadWord> CommandLineWords(const QString& program, const QString& png, const QString& languages,
                                       double& seconds) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    const double t0 = ChildCpuSeconds();
    p.start(program, {png, QStringLiteral("stdout"), QStringLiteral("-l"), languages,
                      QStringLiteral("tsv")});
    p.waitForFinished(600'000);
    seconds += ChildCpuSeconds() - t0;
    std::vector<ReadWord> words;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 12 || f[0] != QLatin1String("5") || f[11].trimmed().isEmpty())
            continue;
        words.push_back({f[11].trimmed(), QPoint(f[6].toInt() + f[8].toInt() / 2, f[7].toInt() + f[9].toInt() / 2)});
    }
    return words;
}

void PrintTally(const char* title, const Tally& t) {
    std::printf("%s: %d captures, %.2f s processor each; words found %.1f%% of %lld, precision %.1f%% of %lld\n",
                title, t.screens, t.seconds / std::max(1, t.screens), t.recallAll.percent(), t.recallAll.all,
                t.precisionAll.percent(), t.precisionAll.all);
}

} // namespace

int MeasureScreens(const ScreensOptions& options) {
    const QString kMultilingual = options.languages + QStringLiteral("+fra+deu");
    mkstore::LoadKindFonts();
    capture::TextRecogniser recogniser(options.languages);
    capture::TextRecogniser multilingual(kMultilingual);
    if (!recogniser.problem().isEmpty()) {
        std::fprintf(stderr, "bench_ocr: %s\n", qPrintable(recogniser.problem()));
        return 1;
    }
    const QString tesseract = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    QTemporaryDir folder(QStringLiteral("/tmp/qnview-bench-screens-XXXXXX"));
    const int count = options.count < 0 ? mkstore::KindScreenLayouts() : options.count;
    Tally ours, reference, englishOnly;
    for (int i = options.first; i < options.first + count; ++i) {
        const mkstore::KindScreen screen = mkstore::PaintKindScreen(i);
        const QImage stored = AsStored(screen.picture);
        if (!options.save.isEmpty())
            stored.save(QDir(options.save).filePath(QStringLiteral("screen-%1.png").arg(i)));
        // French and German are read as the service reads them for a person whose locale is one of those.
        const bool foreign = screen.name.startsWith(QLatin1String("French"));
        capture::TextRecogniser& reader = foreign && multilingual.problem().isEmpty() ? multilingual : recogniser;
        const double t0 = CpuSeconds();
        const auto lines = reader.read(stored, {{0, 0, stored.width(), stored.height()}});
        ours.seconds += CpuSeconds() - t0;
        ours.add(screen, WordsOf(lines), options.misses);
        if (options.misses)
            for (const textindex::ReadLine& l : lines)
                std::fprintf(stderr, "  %s: line at %d,%d-%d,%d: %s\n", qPrintable(screen.name), l.line.box.left,
                             l.line.box.top, l.line.box.right, l.line.box.bottom, l.line.text.c_str());
        if (foreign && &reader != &recogniser)
            englishOnly.add(screen, WordsOf(recogniser.read(stored, {{0, 0, stored.width(), stored.height()}})),
                            false);
        if (!tesseract.isEmpty() && options.reference) {
            const QString png = folder.filePath(QStringLiteral("screen.png"));
            stored.save(png);
            reference.add(screen, CommandLineWords(tesseract, png, &reader == &recogniser ? options.languages
                                                                                           : kMultilingual,
                                                   reference.seconds),
                          false);
        }
        std::fprintf(stderr, "bench_ocr: %s read\n", qPrintable(screen.name));
    }

    std::printf("screens of every kind (1920x1080 device pixels, DejaVu, Liberation and Noto fonts, regular and "
                "bold, scales 1 to 2), read whole with \"%s\" (French and German with \"%s\"):\n",
                qPrintable(options.languages), qPrintable(kMultilingual));
    std::printf("  %-18s %7s %7s %9s %9s %7s\n", "kind", "words", "found", "tesseract", "precision",
                "tess.");
    for (const auto& [kind, share] : ours.recall) {
        const auto p = ours.precision.find(kind);
        const auto rr = reference.recall.find(kind);
        const auto rp = reference.precision.find(kind);
        std::printf("  %-18s %7lld %6.1f%% %8.1f%% %8.1f%% %6.1f%%\n", qPrintable(kind), share.all, share.percent(),
                    rr != reference.recall.end() ? rr->second.percent() : 0.0,
                    p != ours.precision.end() ? p->second.percent() : 0.0,
                    rp != reference.precision.end() ? rp->second.percent() : 0.0);
    }
    PrintTally("  recognition", ours);
    if (reference.screens > 0) {
        PrintTally("  tesseract command line (its defaults, same languages)", reference);
        std::printf("  processor time per 1080p capture: %.2f s against %.2f s: %.2fx  [target <= 1.0x]\n",
                    ours.seconds / ours.screens, reference.seconds / reference.screens,
                    ours.seconds / std::max(1e-9, reference.seconds));
    } else if (options.reference) {
        std::printf("  (no tesseract command line installed: package tesseract-ocr)\n");
    }
    if (englishOnly.screens > 0) {
        const auto d = englishOnly.recall.find(QStringLiteral("diacritics"));
        std::printf("  French and German screens read with \"%s\" alone: words found %.1f%%, with diacritics "
                    "%.1f%%, precision %.1f%%\n",
                    qPrintable(options.languages), englishOnly.recallAll.percent(),
                    d != englishOnly.recall.end() ? d->second.percent() : 0.0, englishOnly.precisionAll.percent());
    }
    std::printf("  [targets: found >= 98%% overall and >= 95%% on each kind, precision >= 99%%]\n");
    std::fflush(stdout);
    return 0;
}
