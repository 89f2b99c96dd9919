#include "capture/text/text_verbs.h"

#include "capture/text/capture_indexer.h"
#include "capture/text/store_indexing.h"
#include "core/one_line.h"
#include "platform/index/search_terms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace capture {

namespace {

QString Duration(qint64 seconds) {
    return seconds >= 3600
               ? QStringLiteral("%1:%2:%3")
                     .arg(seconds / 3600)
                     .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(seconds % 60, 2, 10, QLatin1Char('0'))
               : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Text from the index as one field of one line of the listing.
QString Field(const QString& text) {
    return QString::fromStdString(core::OneLine(text.toStdString()));
}

void Print(std::FILE* file, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), file);
    std::fflush(file);
}

// Makes a damaged index's word index again from its lines; false, said, when that fails.
bool Repaired(textindex::TextIndex& index, std::FILE* err) {
    try {
        index.repair();
        Print(err,
              QStringLiteral("qnview-capture: its word index was made again from the lines and titles it "
                             "holds\n"));
        return true;
    } catch (const std::exception& e) {
        Print(err,
              QStringLiteral("qnview-capture: the text index cannot be repaired (%1); run qnview-capture "
                             "--index again to rebuild it\n")
                  .arg(QString::fromUtf8(e.what())));
        return false;
    }
}

// Whether `folder` is a store: it holds a text index, or a folder of a day's captures.
bool IsStore(const QString& folder) {
    const QDir dir(folder);
    if (QFileInfo::exists(textindex::IndexPath(folder)))
        return true;
    for (const QString& name :
         dir.entryList({QStringLiteral("\?\?\?\?-\?\?-\?\?")}, QDir::Dirs | QDir::NoDotAndDotDot))
        if (QDate::fromString(name, QStringLiteral("yyyy-MM-dd")).isValid())
            return true;
    return false;
}

} // namespace

int RunIndexVerb(const QString& storeFolder, const QString& languages, std::FILE* err) {
    if (!QFileInfo(storeFolder).isDir()) {
        Print(err, QStringLiteral("qnview-capture: there is no store at %1\n")
                       .arg(QDir::toNativeSeparators(storeFolder)));
        return 1;
    }
    // An index is made only beside captures: a folder with neither captures nor an index is left alone.
    if (!IsStore(storeFolder)) {
        Print(err,
              QStringLiteral("qnview-capture: %1 is not a store (it holds no day folders of captures and no "
                             "text index); nothing was written there\n")
                  .arg(QDir::toNativeSeparators(storeFolder)));
        return 1;
    }
    QString problem;
    auto index = textindex::TextIndex::Open(storeFolder, textindex::TextIndex::Access::ReadWrite, &problem);
    if (!problem.isEmpty())
        Print(err, QStringLiteral("qnview-capture: %1\n").arg(problem));
    if (!index)
        return 1;
    TextRecogniser recogniser(languages);
    if (!recogniser.problem().isEmpty()) {
        Print(err, QStringLiteral("qnview-capture: %1\n").arg(recogniser.problem()));
        return 1;
    }
    DropMissingDays(*index, storeFolder);
    const std::vector<PendingCapture> pending = PendingCaptures(*index, storeFolder);
    CaptureIndexer indexer(*index, recogniser, storeFolder);
    QElapsedTimer clock;
    clock.start();
    qint64 failed = 0;
    bool repaired = false;
    for (std::size_t k = 0; k < pending.size(); ++k) {
        IndexOutcome outcome;
        try {
            outcome = indexer.index(pending[k].relative, pending[k].previous);
        } catch (const textindex::Damaged& e) {
            // Made again from what it holds, once; the capture is then read again.
            Print(err, QStringLiteral("qnview-capture: %1\n").arg(QString::fromUtf8(e.what())));
            if (repaired || !Repaired(*index, err))
                return 1;
            repaired = true;
            --k;
            continue;
        }
        if (outcome.kind == IndexOutcome::Kind::Failed) {
            ++failed;
            Print(err, QStringLiteral("qnview-capture: %1: %2\n").arg(pending[k].relative, outcome.problem));
        }
        const double seconds = std::max(1e-3, double(clock.elapsed()) / 1000.0);
        const double rate = double(k + 1) / seconds;
        Print(err, QStringLiteral("%1 of %2, %3 captures/s, %4 left\n")
                       .arg(k + 1)
                       .arg(pending.size())
                       .arg(rate, 0, 'f', 2)
                       .arg(Duration(qint64(double(pending.size() - k - 1) / rate))));
    }
    const textindex::Counts counts = index->counts();
    Print(err, QStringLiteral("%1 captures indexed, %2 failed, %3 lines\n")
                   .arg(counts.recognised)
                   .arg(counts.failed)
                   .arg(counts.lines));
    if (failed > 0) {
        Print(err, QStringLiteral("qnview-capture: %1 of %2 captures could not be indexed\n")
                       .arg(failed)
                       .arg(pending.size()));
        return 1;
    }
    return 0;
}

int RunSearchVerb(const QString& storeFolder, const QString& typed, std::FILE* out, std::FILE* err) {
    if (textindex::TypedWords(typed).empty()) {
        Print(err, typed.trimmed().isEmpty()
                       ? QStringLiteral("qnview-capture: --search needs the words to look for\n")
                       : QStringLiteral("qnview-capture: \"%1\" holds no letter or digit to look for\n")
                             .arg(Field(typed)));
        return 2;
    }
    QString problem;
    auto index = textindex::TextIndex::Open(storeFolder, textindex::TextIndex::Access::ReadOnly, &problem);
    if (!index) {
        Print(err,
              problem.isEmpty()
                  ? QStringLiteral("qnview-capture: %1 has no text index yet; build it with: qnview-capture "
                                   "--index --store %1\n")
                        .arg(QDir::toNativeSeparators(storeFolder))
                  : QStringLiteral("qnview-capture: %1; the capture service makes it again, or run: "
                                   "qnview-capture --index --store %2\n")
                        .arg(Field(problem), QDir::toNativeSeparators(storeFolder)));
        return 2;
    }
    const QDir store(storeFolder);
    int hits = 0;
    std::vector<textindex::Hit> found;
    std::optional<QString> nearest;
    try {
        found = index->search(typed, -1);
        if (found.empty())
            nearest = index->nearestSpelling(typed);
    } catch (const textindex::Damaged& e) {
        Print(err,
              QStringLiteral("qnview-capture: %1; the capture service makes it again, or run: qnview-capture "
                             "--index --store %2\n")
                  .arg(QString::fromUtf8(e.what()), QDir::toNativeSeparators(storeFolder)));
        return 2;
    }
    if (found.empty())
        Print(err, nearest ? QStringLiteral("Nothing found for \"%1\". Did you mean \"%2\"?\n")
                                 .arg(Field(typed), Field(*nearest))
                           : QStringLiteral("Nothing found for \"%1\".\n").arg(Field(typed)));
    for (const textindex::Hit& hit : found) {
        const QString matched =
            hit.matched == textindex::Matched::Title ? QStringLiteral("title") : QStringLiteral("text");
        Print(out, QStringLiteral("%1\t%2\t%3\t%4\n")
                       .arg(Field(QDir::toNativeSeparators(store.absoluteFilePath(hit.capture))), hit.when,
                            matched, Field(hit.text)));
        ++hits;
    }
    return hits > 0 ? 0 : 1;
}

} // namespace capture
