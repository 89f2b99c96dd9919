#pragma once
// Watches the screen log store for changes: the store folder (days come and go) and the day folders that can
// still change. The kernel's notifications are used where a watch can be had; folders it cannot watch (watch
// limits, network file systems) are looked at again every few seconds instead. Changes are reported once
// things have been quiet for a moment, with the folders they concern.
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class StoreWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int QuietMs = 100;    // changes are gathered until none came for this long
    static constexpr int RecheckMs = 1000; // the look at folders without a kernel watch

    explicit StoreWatcher(QObject* parent = nullptr);

    // Watches `storeFolder` and the day folders `days` inside it (names, not paths); folders watched
    // before and not named now are no longer watched.
    void watch(const QString& storeFolder, const QStringList& days);
    // Asks for one more report after `ms`, with the day `day` (a file there was not complete yet).
    void lookAgain(const QString& day, int ms);
    // The day folders that have no kernel watch and are looked at on the timer.
    QStringList unwatchedDays() const;
    bool storeUnwatched() const { return storeUnwatched_; }

signals:
    // `store` when the store folder itself changed; `days` the names of the day folders that changed.
    void changed(bool store, const QStringList& days);

private:
    void folderChanged(const QString& path);
    void report();
    void recheck();

    QFileSystemWatcher watcher_;
    QString store_;
    QStringList days_;
    QSet<QString> unwatched_;
    bool storeUnwatched_ = false;
    bool storeChanged_ = false;
    QSet<QString> changedDays_;
    QTimer quiet_;
    QTimer recheck_;
};
