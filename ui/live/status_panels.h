#pragma once
// The texts of the status bar's three panels, and the status bar's writer. The texts are pure functions of
// what they show, so their tests need no window.
#include "core/capture_link.h"
#include "platform/store/store_space.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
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

// The store's size, its number of days and its disk's free space, in a section at the right of the status
// bar ("Store 12.3 GB in 41 days, 80.1 GB free"). The day folders' sizes are kept: a change the store
// watcher reports adds up again only the days it names, and the free space is asked every FreeSpaceMs.
// Adding up every day (at the start, on Refresh) takes as long as a walk of the whole store, so it is done
// on a thread of the pool, the window saying only the free space until it is done.
class StoreSpaceSection : public QObject {
    Q_OBJECT
public:
    static constexpr int FreeSpaceMs = 10'000;

    StoreSpaceSection(QStatusBar* bar, const QString& storeFolder);
    // The store folder changed (`store`: days may have come or gone) and the day folders `days` did.
    void changed(bool store, const QStringList& days);
    // Every day added up again (Refresh: archiving or another program may have changed old days).
    void refresh();
    QLabel* section() const { return text_; }

private:
    void measured(const storespace::StoreSizes& sizes);
    void show();

    QString store_;
    storespace::StoreSizes sizes_;
    bool known_ = false;     // sizes_ holds a whole measure
    bool measuring_ = false; // a whole measure is under way
    bool again_ = false;     // another whole measure was asked for meanwhile
    bool pendingStore_ = false;
    QStringList pendingDays_; // changes reported meanwhile
    QLabel* text_ = nullptr;
    QTimer free_;
};
