#pragma once
// Keeps the catalogue in step with the store while the viewer runs. The store watcher reports which
// folders changed; a look at those folders finds what came and went, and the form applies it. A look is
// put off while the form is busy (a fill of the thumbnail page) and made when it is done. A file counts
// as a capture once its size was the same at two looks: the capture service renames a complete file into
// place, and anything else still being written is held back until it stops growing.
#include "core/store_changes.h"
#include "platform/store/store_watcher.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <string>
#include <unordered_map>

class LiveStore : public QObject {
    Q_OBJECT
public:
    // Time between the two looks at a new file.
    static constexpr int SettleMs = 250;

    struct Hooks {
        std::function<const core::Catalogue&()> catalogue;
        // True while changes must wait (a fill in progress, the window closed).
        std::function<bool()> busy;
        // Applies what a look found to the tree and the page.
        std::function<void(const core::StoreChanges&)> apply;
        // The day folders (names) that can still change: today's, yesterday's, the one shown.
        std::function<QStringList()> daysToWatch;
    };

    LiveStore(QObject* parent, Hooks hooks);

    // Starts watching the catalogue's store folder.
    void start();
    // Watches the folders that daysToWatch names now.
    void rewatch();
    // Looks at the whole store now and applies what changed; every file found counts.
    void refresh();
    // Makes the look that was put off while the form was busy.
    void resume();
    // Looks at the store folder (when `store`) and the day folders `days` now, as a change reported for them.
    void lookNow(bool store, const QStringList& days) { changed(store, days); }

    const StoreWatcher& watcher() const { return watcher_; }

signals:
    // A day (its folder path; every capture in it went with it) or a capture (its file path) left the
    // catalogue, through a change in the store or a move to the trash. Paths are file-system bytes. Whatever
    // keeps data about captures (thumbnails, recognised text) lets go of theirs here.
    void dayRemoved(const QByteArray& dayPath);
    void captureRemoved(const QByteArray& capturePath);

private:
    void changed(bool store, const QStringList& days);
    void look(const core::LookScope& scope, bool settle);
    bool settled(std::string_view day, std::string_view file);
    void reportRemovals(const std::string& store, const core::StoreChanges& changes);

    Hooks hooks_;
    StoreWatcher watcher_;
    // The look put off while busy.
    bool pendingStore_ = false;
    QStringList pendingDays_;
    bool pendingRefresh_ = false;
    // New files seen at the last look and not admitted yet: their sizes then, and whether this look saw them.
    struct Seen {
        qint64 size;
        bool again;
    };
    std::unordered_map<std::string, Seen> unsettled_;
};
