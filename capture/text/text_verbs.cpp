#include "capture/text/text_verbs.h"

#include "capture/text/capture_indexer.h"
#include "capture/text/store_indexing.h"
#include "core/one_line.h"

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

} // namespace

int RunIndexVerb(const QString& storeFolder, const QString& languages, std::FILE* err) {
    if (!QFileInfo(storeFolder).isDir()) {
        Print(err, QStringLiteral("qnview-capture: there is no store at %1\n")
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
    for (std::size_t k = 0; k < pending.size(); ++k) {
        const IndexOutcome outcome = indexer.index(pending[k].relative, pending[k].previous);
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
    return 0;
}

int RunSearchVerb(const QString& storeFolder, const QString& typed, std::FILE* out, std::FILE* err) {
    QString problem;
    auto index = textindex::TextIndex::Open(storeFolder, textindex::TextIndex::Access::ReadOnly, &problem);
    if (!index) {
        Print(err,
              problem.isEmpty()
                  ? QStringLiteral("qnview-capture: %1 has no text index yet; build it with: qnview-capture "
                                   "--index --store %1\n")
                        .arg(QDir::toNativeSeparators(storeFolder))
                  : QStringLiteral("qnview-capture: %1\n").arg(problem));
        return 2;
    }
    const QDir store(storeFolder);
    int hits = 0;
    for (const textindex::Hit& hit : index->search(typed, -1)) {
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
