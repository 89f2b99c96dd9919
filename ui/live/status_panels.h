#pragma once
// The texts of the status bar's three panels, and the status bar's writer. The texts are pure functions of
// what they show, so their tests need no window.
#include "core/capture_link.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <array>

class QLabel;
class QStatusBar;

namespace status {

// On the picture page: the capture's date and time with its pixel size and file size, and "n of N" within
// its day. `index` counts from 0. An archived capture's size is its frame's share of the day's video, marked
// "archived". The fourth panel names the window in front at the capture (`window`), when known.
QStringList PictureTexts(const QString& day, const QString& caption, int index, int count, int width,
                         int height, qint64 bytes, bool archived = false, const QString& window = {});
// During a fill: "Loading thumbnails k of N".
QStringList LoadingTexts(int done, int count);
// On the thumbnail page after a fill: the day and its number of captures, and what is damaged in its
// archive's index when something is (`damage`).
QStringList DayTexts(const QString& day, int count, const QString& damage = {});

// The capture service's section: its state as it answered at `now`, with the way it reads the screen and
// the time of its last capture while capturing.
QString CaptureServiceText(const core::link::ServiceStatus& status, const QDateTime& now);
// The section when no service listens (`noService`), or one listens but does not answer.
QString UnreachableServiceText(bool noService);

} // namespace status

// Writes texts into the status bar's panels (its QLabel children, in order; those without a text are
// cleared). Loading progress is written at
// most every ProgressMs, so that a fill of thousands of tiles spends no time on it.
class StatusPanels {
public:
    static constexpr int ProgressMs = 250;

    explicit StatusPanels(QStatusBar* bar) : bar_(bar) {}
    void show(const QStringList& texts);
    // Progress of a fill: its first and last steps always show, others when ProgressMs has passed.
    void progress(int done, int count);

private:
    QStatusBar* bar_;
    QElapsedTimer sinceProgress_;
};
