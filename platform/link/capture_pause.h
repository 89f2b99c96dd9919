#pragma once
// Pausing the capture service for a while: when a pause chosen now ends, and how a paused state reads;
// the texts of the other states the viewer and the service both show.
// Pure functions of the clock's reading, so that their tests choose the time and the time zone.
#include <QDateTime>
#include <QString>

enum class PauseSpan { Minutes15, Hour1, UntilTomorrow };

// The end of a pause of `span` started at `now`: 15 minutes or an hour later, or the next midnight of
// now's time zone (the first moment of the next day where a change of clocks skips midnight).
QDateTime PauseEnd(const QDateTime& now, PauseSpan span);

// "Paused until 14:35" for an end within a day of `now` (in now's time zone), "Paused until
// 2026-12-24 14:35" for one further off, and "Paused" without an end.
QString PausedText(const QDateTime& until, const QDateTime& now);

// The state while the session is locked or its screen saver runs.
inline constexpr const char* LockedText = "Paused: the screen is locked";
// The state while a picture asked of the desktop has not come yet, when nothing more is known.
inline constexpr const char* WaitingText = "Waiting for the desktop portal…";

// "Screen unchanged since 14:02" (with its date when more than a day from `now`): nothing is stored while
// the screen shows what the capture taken at `since` shows.
QString UnchangedText(const QDateTime& since, const QDateTime& now);
