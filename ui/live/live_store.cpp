#include "ui/live/live_store.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

LiveStore::LiveStore(QObject* parent, Hooks hooks) : QObject(parent), hooks_(std::move(hooks)) {
    connect(&watcher_, &StoreWatcher::changed, this, &LiveStore::changed);
}

void LiveStore::start() {
    rewatch();
}

void LiveStore::rewatch() {
    const std::string& store = hooks_.catalogue().storeFolder();
    watcher_.watch(QFile::decodeName(QByteArray::fromStdString(store)), hooks_.daysToWatch());
}

void LiveStore::changed(bool store, const QStringList& days) {
    pendingStore_ = pendingStore_ || store;
    for (const QString& day : days)
        if (!pendingDays_.contains(day))
            pendingDays_ << day;
    resume();
}

void LiveStore::refresh() {
    pendingRefresh_ = true;
    resume();
}

void LiveStore::resume() {
    if (hooks_.busy())
        return;
    core::LookScope scope;
    scope.allDays = std::exchange(pendingRefresh_, false);
    scope.days = std::exchange(pendingStore_, false) || scope.allDays;
    for (const QString& day : std::exchange(pendingDays_, {}))
        scope.dayFolders.push_back(QFile::encodeName(day).toStdString());
    if (scope.days || !scope.dayFolders.empty())
        look(scope, !scope.allDays);
}

void LiveStore::look(const core::LookScope& scope, bool settle) {
    const core::Catalogue& catalogue = hooks_.catalogue();
    for (auto& [path, seen] : unsettled_)
        seen.again = false;
    const core::StoreChanges changes =
        core::LookAtStore(catalogue, scope, [&](std::string_view day, std::string_view file) {
            return !settle || settled(day, file);
        });
    // What was held back and is gone now is forgotten; what was not looked at this time stays.
    std::erase_if(unsettled_, [&](const auto& entry) {
        const std::string day = entry.first.substr(0, entry.first.find('/'));
        const bool lookedAt = scope.allDays || std::find(scope.dayFolders.begin(), scope.dayFolders.end(),
                                                         day) != scope.dayFolders.end();
        return lookedAt && !entry.second.again;
    });
    if (changes.empty())
        return;
    const std::string store = catalogue.storeFolder();
    hooks_.apply(changes);
    reportRemovals(store, changes);
    rewatch();
}

bool LiveStore::settled(std::string_view day, std::string_view file) {
    std::string key(day);
    key.append("/").append(file);
    const QFileInfo info(
        QFile::decodeName(QByteArray::fromStdString(hooks_.catalogue().storeFolder() + key)));
    const qint64 size = info.exists() ? info.size() : -1;
    const auto it = unsettled_.find(key);
    if (it != unsettled_.end() && it->second.size == size) {
        unsettled_.erase(it);
        return true;
    }
    unsettled_[key] = Seen{size, true};
    watcher_.lookAgain(QFile::decodeName(QByteArray(day.data(), qsizetype(day.size()))), SettleMs);
    return false;
}

void LiveStore::reportRemovals(const std::string& store, const core::StoreChanges& changes) {
    for (const core::ListEdit& edit : changes.dayEdits)
        if (edit.kind == core::ListEdit::Remove)
            emit dayRemoved(QByteArray::fromStdString(store + edit.name));
    for (const core::StoreChanges::CaptureEdits& day : changes.captureEdits)
        for (const core::ListEdit& edit : day.edits)
            if (edit.kind == core::ListEdit::Remove)
                emit captureRemoved(QByteArray::fromStdString(store + day.day + "/" + edit.name));
}
