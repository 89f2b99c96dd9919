#include "platform/link/capture_pause.h"

#include <QTimeZone>

QDateTime PauseEnd(const QDateTime& now, PauseSpan span) {
    switch (span) {
    case PauseSpan::Minutes15:
        return now.addSecs(15 * 60);
    case PauseSpan::Hour1:
        return now.addSecs(60 * 60);
    case PauseSpan::UntilTomorrow:
        break;
    }
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0), now.timeZone());
    if (midnight.isValid())
        return midnight;
    // Where the clocks skip midnight (Chile, for one) the next day starts at the second after today's last.
    return QDateTime(now.date(), QTime(23, 59, 59), now.timeZone()).addSecs(1);
}

namespace {

// "14:35" within a day of `now`, else with its date, in now's time zone.
QString ClockText(const QDateTime& time, const QDateTime& now) {
    const bool withinADay = qAbs(now.secsTo(time)) < 24 * 60 * 60;
    return time.toTimeZone(now.timeZone())
        .toString(withinADay ? QStringLiteral("HH:mm") : QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

QString PausedText(const QDateTime& until, const QDateTime& now) {
    if (!until.isValid())
        return QStringLiteral("Paused");
    return QStringLiteral("Paused until %1").arg(ClockText(until, now));
}

QString UnchangedText(const QDateTime& since, const QDateTime& now) {
    return QStringLiteral("Screen unchanged since %1").arg(ClockText(since, now));
}
