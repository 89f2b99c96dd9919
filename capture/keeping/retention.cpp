#include "capture/keeping/retention.h"

#include "platform/store/shortdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace capture {

namespace {

// The day a folder name stands for, or an invalid date for any other name.
QDate dayOf(const QString& name) {
    const QDate day = QDate::fromString(name, Qt::ISODate);
    return ShortDateString(day) == name ? day : QDate();
}

QString Size(qint64 bytes) {
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace

QStringList ExpiredDays(const QStringList& dayNames, const QDate& today, int keepDays) {
    QStringList expired;
    if (keepDays <= 0 || !today.isValid())
        return expired;
    const QDate oldestKept = today.addDays(1 - keepDays);
    for (const QString& name : dayNames) {
        const QDate day = dayOf(name);
        if (day.isValid() && day < oldestKept)
            expired << name;
    }
    return expired;
}

QStringList DaysPastLimits(const std::vector<storespace::DaySize>& days, qint64 otherBytes, const QDate& today,
                           int keepDays, qint64 budgetBytes) {
    std::vector<storespace::DaySize> sorted;
    for (const storespace::DaySize& day : days)
        if (dayOf(day.day).isValid())
            sorted.push_back(day);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.day < b.day; });
    QStringList names;
    for (const storespace::DaySize& day : sorted)
        names << day.day;
    QStringList drop = ExpiredDays(names, today, keepDays);
    if (budgetBytes <= 0 || !today.isValid())
        return drop;
    qint64 total = otherBytes;
    for (const storespace::DaySize& day : sorted)
        if (!drop.contains(day.day))
            total += day.bytes;
    for (const storespace::DaySize& day : sorted) {
        if (total <= budgetBytes || dayOf(day.day) >= today)
            break;
        if (drop.contains(day.day))
            continue;
        drop << day.day;
        total -= day.bytes;
    }
    return drop;
}

int DefaultBudgetGigabytes(qint64 diskBytes) {
    if (diskBytes <= 0)
        return 10;
    return int(std::clamp<qint64>(diskBytes / 10 / GB, 2, 100));
}

qint64 FreeSpaceFloor(qint64 diskBytes) {
    return std::min<qint64>(2 * GB, std::max<qint64>(diskBytes, 0) / 20);
}

bool DiskTooFull(const storespace::DiskSpace& disk, bool wasFull) {
    if (!disk.known())
        return false;
    const qint64 floor = FreeSpaceFloor(disk.total);
    return disk.free < floor + (wasFull ? floor / 8 : 0);
}

QString DiskFullText(const storespace::DiskSpace& disk) {
    return QStringLiteral("the disk holding the store has %1 free, less than the %2 always left free; "
                          "nothing is written until there is more room")
        .arg(Size(disk.free), Size(FreeSpaceFloor(disk.total)));
}

QStringList DeleteDayFolders(const QString& storeFolder, const QStringList& days) {
    QStringList problems;
    for (const QString& name : days) {
        if (!dayOf(name).isValid())
            continue;
        const QString path = storeFolder + QLatin1Char('/') + name;
        // A link in the day's place goes alone: what it points to is not the store's.
        const bool gone = QFileInfo(path).isSymLink() ? QFile::remove(path) : QDir(path).removeRecursively();
        if (!gone)
            problems << QStringLiteral("Cannot delete %1").arg(path);
    }
    return problems;
}

} // namespace capture
