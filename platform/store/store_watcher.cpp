#include "platform/store/store_watcher.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

StoreWatcher::StoreWatcher(QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    recheck_.setInterval(RecheckMs);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &StoreWatcher::folderChanged);
    connect(&quiet_, &QTimer::timeout, this, &StoreWatcher::report);
    connect(&recheck_, &QTimer::timeout, this, &StoreWatcher::recheck);
}

void StoreWatcher::watch(const QString& storeFolder, const QStringList& days) {
    QString store = QDir::cleanPath(storeFolder);
    QStringList wanted{store};
    for (const QString& day : days)
        wanted << store + QLatin1Char('/') + day;
    QStringList stale = watcher_.directories();
    stale.removeIf([&](const QString& path) { return wanted.contains(path); });
    if (!stale.isEmpty())
        watcher_.removePaths(stale);
    QStringList added = wanted;
    added.removeIf([&](const QString& path) { return watcher_.directories().contains(path); });
    // A path that does not exist (a day not begun yet) is simply not watched; the store folder's watch
    // reports its creation.
    added.removeIf([](const QString& path) { return !QFileInfo(path).isDir(); });
    if (!added.isEmpty())
        watcher_.addPaths(added);

    store_ = store;
    days_ = days;
    unwatched_.clear();
    const QStringList watched = watcher_.directories();
    storeUnwatched_ = !watched.contains(store);
    for (const QString& day : days)
        if (!watched.contains(store + QLatin1Char('/') + day) &&
            QFileInfo(store + QLatin1Char('/') + day).isDir())
            unwatched_.insert(day);
    if (storeUnwatched_ || !unwatched_.isEmpty())
        recheck_.start();
    else
        recheck_.stop();
}

QStringList StoreWatcher::unwatchedDays() const {
    return QStringList(unwatched_.cbegin(), unwatched_.cend());
}

void StoreWatcher::lookAgain(const QString& day, int ms) {
    changedDays_.insert(day);
    if (!quiet_.isActive() || quiet_.remainingTime() < ms)
        quiet_.start(ms);
}

void StoreWatcher::folderChanged(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (clean == store_)
        storeChanged_ = true;
    else
        changedDays_.insert(QFileInfo(clean).fileName());
    quiet_.start(QuietMs);
}

void StoreWatcher::recheck() {
    storeChanged_ = storeChanged_ || storeUnwatched_;
    for (const QString& day : unwatched_)
        changedDays_.insert(day);
    quiet_.start(QuietMs);
}

void StoreWatcher::report() {
    const bool store = std::exchange(storeChanged_, false);
    QStringList days(changedDays_.cbegin(), changedDays_.cend());
    changedDays_.clear();
    days.sort();
    emit changed(store, days);
}
