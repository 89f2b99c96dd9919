#include "ui/live/status_panels.h"

#include "core/caption.h"
#include "platform/link/capture_pause.h"

#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <QTimeZone>

namespace status {

QStringList PictureTexts(const QString& day, const QString& caption, int index, int count, int width,
                         int height, qint64 bytes, bool archived, const QString& window) {
    QString size = QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    if (archived)
        size += QStringLiteral(" archived");
    return {QStringLiteral("%1 %2   %3 x %4   %5").arg(day, caption).arg(width).arg(height).arg(size),
            QStringLiteral("%1 of %2").arg(index + 1).arg(count), QString(), window};
}

QStringList LoadingTexts(int done, int count) {
    return {QStringLiteral("Loading thumbnails %1 of %2").arg(done).arg(count), QString(), QString()};
}

QStringList DayTexts(const QString& day, int count, const QString& damage) {
    return {day, QString::fromStdString(core::CapturesCounted(count)), damage};
}

namespace {

// "14:32" within a day of `now`, else with its date.
QString TimeOfDay(std::int64_t seconds, const QDateTime& now) {
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, now.timeZone());
    return time.toString(qAbs(time.secsTo(now)) < 24 * 60 * 60 ? QStringLiteral("HH:mm")
                                                                : QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

QString CaptureServiceText(const core::link::ServiceStatus& status, const QDateTime& now) {
    using core::link::ServiceState;
    switch (status.state) {
    case ServiceState::Capturing: {
        QString text = QStringLiteral("Capturing");
        if (!status.way.empty())
            text += QStringLiteral(" (%1)").arg(QString::fromStdString(status.way));
        if (status.lastCapture)
            text += QStringLiteral(", last at %1").arg(TimeOfDay(*status.lastCapture, now));
        return text;
    }
    case ServiceState::Paused:
        return PausedText(status.pausedUntil ? QDateTime::fromSecsSinceEpoch(*status.pausedUntil, now.timeZone())
                                             : QDateTime(),
                          now);
    case ServiceState::Idle:
        return QStringLiteral("Not capturing while you are away");
    case ServiceState::Failing:
        return QStringLiteral("Not capturing: %1").arg(QString::fromStdString(status.reason));
    case ServiceState::Locked:
        return QString::fromLatin1(LockedText);
    case ServiceState::Waiting:
        return status.reason.empty() ? QString::fromUtf8(WaitingText) : QString::fromStdString(status.reason);
    case ServiceState::Unchanged:
        if (!status.lastCapture)
            return QStringLiteral("Screen unchanged");
        return UnchangedText(QDateTime::fromSecsSinceEpoch(*status.lastCapture, now.timeZone()), now);
    }
    return {};
}

QString UnreachableServiceText(bool noService) {
    return noService ? QStringLiteral("Capture service not running")
                     : QStringLiteral("Capture service not answering");
}

} // namespace status

void StatusPanels::show(const QStringList& texts) {
    const QList<QLabel*> panels = bar_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < panels.size(); ++i)
        panels[i]->setText(i < texts.size() ? texts[i] : QString());
}

void StatusPanels::progress(int done, int count) {
    if (done > 1 && done != count && sinceProgress_.isValid() && sinceProgress_.elapsed() < ProgressMs)
        return;
    sinceProgress_.start();
    show(status::LoadingTexts(done, count));
}
