#include "platform/store/desktop_trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

bool MoveToDesktopTrash(const QString& path) {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return false;
    QString trashed;
    if (!QFile::moveToTrash(path, &trashed))
        return false;
    // A trash that could not be set up leaves the entry in a folder relative to the working folder: it
    // goes back where it was, and the move counts as failed.
    if (QFileInfo(trashed).isRelative()) {
        QDir().rename(trashed, path);
        return false;
    }
    return true;
}
