#include "platform/link/capture_pause.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

QDateTime At(const char* zone, QDate date, QTime time) {
    return QDateTime(date, time, QTimeZone(zone));
}

std::string Local(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

TEST(CapturePause, EndOfAPause) {
    struct Case {
        const char* zone;
        QDate date;
        QTime time;
        PauseSpan span;
        const char* end;   // in the same zone
        qint64 seconds;    // from the start
    };
    const QDate berlinSpring(2026, 3, 29), berlinAutumn(2026, 10, 25), santiagoSpring(2026, 9, 5);
    const Case cases[] = {
        {"UTC", QDate(2026, 12, 16), QTime(14, 20), PauseSpan::Minutes15, "2026-12-16 14:35:00", 900},
        {"UTC", QDate(2026, 12, 16), QTime(23, 50, 30), PauseSpan::Minutes15, "2026-12-17 00:05:30", 900},
        {"UTC", QDate(2026, 12, 31), QTime(23, 30), PauseSpan::Hour1, "2027-01-01 00:30:00", 3600},
        {"UTC", QDate(2026, 12, 16), QTime(14, 20), PauseSpan::UntilTomorrow, "2026-12-17 00:00:00", 34800},
        {"UTC", QDate(2026, 12, 16), QTime(0, 0), PauseSpan::UntilTomorrow, "2026-12-17 00:00:00", 86400},
        {"UTC", QDate(2028, 2, 28), QTime(12, 0), PauseSpan::UntilTomorrow, "2028-02-29 00:00:00", 43200},
        // A pause across a change of clocks lasts its span; the local time shows the change.
        {"Europe/Berlin", berlinSpring, QTime(1, 30), PauseSpan::Hour1, "2026-03-29 03:30:00", 3600},
        {"Europe/Berlin", berlinAutumn, QTime(1, 30), PauseSpan::Hour1, "2026-10-25 02:30:00", 3600},
        // Until tomorrow is the next local midnight, however long the day.
        {"Europe/Berlin", berlinSpring, QTime(0, 0), PauseSpan::UntilTomorrow, "2026-03-30 00:00:00", 23 * 3600},
        {"Europe/Berlin", berlinAutumn, QTime(0, 0), PauseSpan::UntilTomorrow, "2026-10-26 00:00:00", 25 * 3600},
        // Chile moves its clocks at midnight: the next day starts at 01:00.
        {"America/Santiago", santiagoSpring, QTime(22, 0), PauseSpan::UntilTomorrow, "2026-09-06 01:00:00", 7200},
    };
    for (const Case& c : cases) {
        if (!QTimeZone(c.zone).isValid()) {
            ADD_FAILURE() << "no time zone data for " << c.zone;
            continue;
        }
        const QDateTime start = At(c.zone, c.date, c.time);
        const QDateTime end = PauseEnd(start, c.span);
        EXPECT_EQ(Local(end), c.end) << c.zone << " " << Local(start);
        EXPECT_EQ(start.secsTo(end), c.seconds) << c.zone << " " << Local(start);
    }
}

TEST(CapturePause, PausedTexts) {
    const QDateTime now = At("UTC", QDate(2026, 12, 16), QTime(14, 20));
    EXPECT_EQ(PausedText(now.addSecs(15 * 60), now).toStdString(), "Paused until 14:35");
    EXPECT_EQ(PausedText(PauseEnd(now, PauseSpan::UntilTomorrow), now).toStdString(), "Paused until 00:00");
    EXPECT_EQ(PausedText(now.addDays(2), now).toStdString(), "Paused until 2026-12-18 14:20");
    EXPECT_EQ(PausedText(QDateTime(), now).toStdString(), "Paused");
    // An end given in another zone reads in the zone of now.
    EXPECT_EQ(PausedText(now.addSecs(3600).toTimeZone(QTimeZone("Asia/Tokyo")), now).toStdString(),
              "Paused until 15:20");
    EXPECT_EQ(UnchangedText(now.addSecs(-18 * 60), now).toStdString(), "Screen unchanged since 14:02");
    EXPECT_EQ(UnchangedText(now.addDays(-2), now).toStdString(), "Screen unchanged since 2026-12-14 14:20");
}

} // namespace
