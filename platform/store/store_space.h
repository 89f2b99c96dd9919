#pragma once
// How much room the store takes and how much its disk has left: for the viewer's status bar, the capture
// settings window and the capture service's budget. A day folder's size is added up once and kept; a
// refresh lists the store folder (days that came are added up, days that went are dropped) and adds up
// again only the days named as changed (the store watcher's reports, the day being written), so its cost
// does not grow with the store's age. Free space is one statvfs call.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <map>
#include <vector>

namespace storespace {

// The file system holding a folder; both -1 when it cannot be asked.
struct DiskSpace {
    qint64 free = -1;  // bytes an unprivileged program may still write
    qint64 total = -1; // the file system's size
    bool known() const { return total > 0 && free >= 0; }
    friend bool operator==(const DiskSpace&, const DiskSpace&) = default;
};

// The disk of `path`, or of its nearest folder that exists (a store not made yet).
DiskSpace DiskSpaceOf(const QString& path);

// The room the files directly inside `folder` take on disk (allocated blocks; links are not followed);
// 0 when it cannot be read. Day folders hold files only.
qint64 FolderBytes(const QString& folder);

struct DaySize {
    QString day; // the folder's name, yyyy-MM-dd
    qint64 bytes = 0;
    friend bool operator==(const DaySize&, const DaySize&) = default;
};

class StoreSizes {
public:
    // Looks at `storeFolder` (another folder than the last starts afresh): new day folders are added up,
    // gone ones dropped, and the days named in `changedDays` added up again. The files lying in the store
    // folder itself (the text index) are looked at each time.
    void refresh(const QString& storeFolder, const QStringList& changedDays = {});
    // The day folders, oldest first.
    std::vector<DaySize> days() const;
    int dayCount() const { return int(days_.size()); }
    // The day folders and the store's own files together.
    qint64 totalBytes() const;
    // The store's own files (the text index and its companions).
    qint64 otherBytes() const { return other_; }

private:
    QString store_;
    std::map<QString, qint64> days_;
    qint64 other_ = 0;
};

// True for a day folder's name: a real date written yyyy-MM-dd.
bool IsDayName(const QString& name);

// "Store 12.3 GB in 41 days, 80.1 GB free", leaving out what is not known (a negative size, an unknown
// disk).
QString SpaceText(qint64 storeBytes, int days, const DiskSpace& disk);

} // namespace storespace
