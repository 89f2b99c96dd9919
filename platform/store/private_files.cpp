#include "platform/store/private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace privatefiles {

namespace {

constexpr mode_t OpenToOthers = S_IRWXG | S_IRWXO;

// Makes one folder as FolderMode. mkdir's mode passes through the umask, which may take the owner's bits
// too; a folder made here is set to exactly FolderMode.
int MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), FolderMode) != 0)
        return errno;
    ::chmod(path.c_str(), FolderMode);
    return 0;
}

} // namespace

int MakeFolders(const std::string& path) {
    for (std::size_t at = 0; at != std::string::npos;) {
        at = path.find('/', at + 1);
        const std::string prefix = path.substr(0, at);
        if (prefix.empty() || prefix.back() == '/')
            continue;
        if (const int error = MakeFolder(prefix); error != 0 && error != EEXIST)
            return error;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int CreateFile(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, FileMode);
    if (fd >= 0) {
        ::fchmod(fd, FileMode);
        return fd;
    }
    if (errno != EEXIST || (flags & O_EXCL))
        return -1;
    return ::open(path.c_str(), flags | O_CLOEXEC);
}

bool KeepFilePrivate(const std::string& path) {
    const int fd = CreateFile(path, O_WRONLY | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && (st.st_mode & OpenToOthers) && st.st_uid == ::geteuid())
        ok = ::fchmod(fd, st.st_mode & ~OpenToOthers) == 0;
    ::close(fd);
    return ok;
}

void KeepSettingsPrivate(const QSettings& settings) {
    const QString file = settings.fileName();
    if (file.isEmpty())
        return;
    MakeFolders(QFile::encodeName(QFileInfo(file).absolutePath()).toStdString());
    KeepFilePrivate(QFile::encodeName(file).toStdString());
}

QString CloseFolderToOthers(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    struct stat st {};
    if (::stat(bytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        !(st.st_mode & OpenToOthers))
        return {};
    const QString before = QString::number(st.st_mode & 07777, 8);
    if (::chmod(bytes.constData(), FolderMode) != 0)
        return QStringLiteral("The store %1 is open to other users (mode %2) and could not be closed: %3")
            .arg(path, before, QString::fromLocal8Bit(std::strerror(errno)));
    return QStringLiteral("The store %1 was open to other users (mode %2); it is now its owner's alone "
                          "(mode 700).")
        .arg(path, before);
}

} // namespace privatefiles
