#include "platform/store/store_space.h"

#include "platform/store/shortdate.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace storespace {

namespace {

// Calls `each(name, stat)` for each entry of `folder` but . and .. (links not followed).
template <typename Each> void ForEntries(const QString& folder, Each each) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            each(name, st);
    }
    ::closedir(dir);
}

QString Size(qint64 bytes) {
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace

DiskSpace DiskSpaceOf(const QString& path) {
    QString folder = QFileInfo(path).absoluteFilePath();
    while (!folder.isEmpty() && !QFileInfo(folder).isDir() && folder != QLatin1String("/"))
        folder = QFileInfo(folder).path();
    struct statvfs fs {};
    if (folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return {};
    return {qint64(fs.f_bavail) * qint64(fs.f_frsize), qint64(fs.f_blocks) * qint64(fs.f_frsize)};
}

qint64 FolderBytes(const QString& folder) {
    qint64 bytes = 0;
    ForEntries(folder, [&](const char*, const struct stat& st) {
        if (S_ISREG(st.st_mode))
            bytes += qint64(st.st_blocks) * 512;
    });
    return bytes;
}

bool IsDayName(const QString& name) {
    return name.size() == 10 && ShortDateString(QDate::fromString(name, Qt::ISODate)) == name;
}

void StoreSizes::refresh(const QString& storeFolder, const QStringList& changedDays) {
    if (storeFolder != store_) {
        store_ = storeFolder;
        days_.clear();
    }
    std::map<QString, qint64> days;
    qint64 other = 0;
    ForEntries(store_, [&](const char* bytes, const struct stat& st) {
        const QString name = QFile::decodeName(bytes);
        if (S_ISREG(st.st_mode)) {
            other += qint64(st.st_blocks) * 512;
            return;
        }
        if (!S_ISDIR(st.st_mode) || !IsDayName(name))
            return;
        const auto known = days_.find(name);
        days[name] = known != days_.end() && !changedDays.contains(name)
                         ? known->second
                         : FolderBytes(store_ + QLatin1Char('/') + name);
    });
    days_ = std::move(days);
    other_ = other;
}

std::vector<DaySize> StoreSizes::days() const {
    std::vector<DaySize> days;
    days.reserve(days_.size());
    for (const auto& [name, bytes] : days_)
        days.push_back({name, bytes});
    return days;
}

qint64 StoreSizes::totalBytes() const {
    qint64 total = other_;
    for (const auto& [name, bytes] : days_)
        total += bytes;
    return total;
}

QString SpaceText(qint64 storeBytes, int days, const DiskSpace& disk) {
    QStringList parts;
    if (storeBytes >= 0)
        parts << QStringLiteral("Store %1 in %2").arg(Size(storeBytes),
                                                      days == 1 ? QStringLiteral("1 day")
                                                                : QStringLiteral("%1 days").arg(days));
    if (disk.known())
        parts << QStringLiteral("%1 free").arg(Size(disk.free));
    return parts.join(QStringLiteral(", "));
}

} // namespace storespace
