#include "capture/keeping/retention.h"

#include "platform/store/shortdate.h"

#include <QDir>
#include <QFile>

namespace capture {

namespace {

// The day a folder name stands for, or an invalid date for any other name.
QDate dayOf(const QString& name) {
    const QDate day = QDate::fromString(name, Qt::ISODate);
    return ShortDateString(day) == name ? day : QDate();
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

QStringList TrashExpiredDays(const QString& storeFolder, const QDate& today, int keepDays) {
    QStringList problems;
    const QStringList names = QDir(storeFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : ExpiredDays(names, today, keepDays)) {
        const QString path = storeFolder + QLatin1Char('/') + name;
        if (!QFile::moveToTrash(path))
            problems << QStringLiteral("Cannot move %1 to the trash").arg(path);
    }
    return problems;
}

} // namespace capture
