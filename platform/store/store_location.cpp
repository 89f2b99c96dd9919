#include "platform/store/store_location.h"

#include "core/store_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

std::string Bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A program in a build tree lies in its bin/ folder with CMake's cache one level up; an installed or
// copied program has no such file beside its folder.
bool InBuildTree(const QString& programFolder) {
    return QFileInfo::exists(programFolder + QStringLiteral("/../CMakeCache.txt"));
}

} // namespace

QString StoreFolder(const QString& storeOption) {
    const QString program = QCoreApplication::applicationDirPath();
    core::StoreSituation s;
    s.storeOption = Bytes(storeOption);
    s.currentFolder = Bytes(QDir::currentPath());
    s.programFolder = Bytes(program);
    s.inBuildTree = InBuildTree(program);
    s.storeBesideProgram = QFileInfo(program + QStringLiteral("/scrnsav")).isDir();
    s.xdgDataHome = qgetenv("XDG_DATA_HOME").toStdString();
    s.home = Bytes(QDir::homePath());
    return QFile::decodeName(core::LocateStore(s).folder.c_str());
}

QString StoreOptionProblem(const QString& storeOption) {
    if (storeOption.isEmpty())
        return {};
    const QFileInfo folder(storeOption);
    if (!folder.exists())
        return QStringLiteral("The store folder %1 does not exist.").arg(storeOption);
    if (!folder.isDir())
        return QStringLiteral("The store %1 is not a folder.").arg(storeOption);
    return {};
}
