#include "platform/store/private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace privatefiles {

namespace {

constexpr mode_t OpenToOthers = S_IRWXG | S_IRWXO;

// Makes one folder as FolderMode. mkdir's mode passes through the umask, which may take the owner's bits
// too; a folder made here is set to exactly FolderMode, through a descriptor of the folder itself, so that
// what another program put in its place meanwhile (a link to elsewhere) is never changed.
int MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), FolderMode) != 0)
        return errno;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid())
        ::fchmod(fd, FolderMode);
    if (fd >= 0)
        ::close(fd);
    return 0;
}

// The first entry of the open folder `fd` that belongs to another user than `uid`, or an empty string.
std::string OthersEntry(int fd, uid_t uid) {
    const int copy = ::dup(fd);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return {};
    }
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid != uid) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

QString ModeText(mode_t mode) {
    return QString::number(mode & 07777, 8);
}

// Why the open folder `fd` (`st` its status) is not this user's own; empty when it is.
QString Refusal(const QString& path, int fd, const struct stat& st) {
    const QString leftAlone = QStringLiteral("it is left as it is and nothing is captured into it. Give "
                                             "--store a folder of your own.");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("The store %1 belongs to another user (user id %2): %3")
            .arg(path)
            .arg(st.st_uid)
            .arg(leftAlone);
    if (st.st_mode & S_ISVTX)
        return QStringLiteral("The store %1 is a folder shared by several users (mode %2, sticky): %3")
            .arg(path, ModeText(st.st_mode), leftAlone);
    if (st.st_mode & OpenToOthers)
        if (const std::string entry = OthersEntry(fd, st.st_uid); !entry.empty())
            return QStringLiteral("The store %1 is open to other users (mode %2) and holds another user's "
                                  "%3: %4")
                .arg(path, ModeText(st.st_mode), QFile::decodeName(entry.c_str()), leftAlone);
    return {};
}

// The folder `path` opened for reading (or only as a place, when this user may not read it), its status in
// `st`; -1 when it is missing or no folder.
int OpenFolder(const QByteArray& path, struct stat& st) {
    int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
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

QString StoreFolderRefusal(const QString& path) {
    struct stat st {};
    const int fd = OpenFolder(QFile::encodeName(path), st);
    if (fd < 0)
        return {};
    const QString refusal = Refusal(path, fd, st);
    ::close(fd);
    return refusal;
}

// The checks and the chmod go through one descriptor: the folder changed is the folder checked.
QString CloseFolderToOthers(const QString& path) {
    struct stat st {};
    const int fd = OpenFolder(QFile::encodeName(path), st);
    if (fd < 0)
        return {};
    QString said;
    if ((st.st_mode & OpenToOthers) && Refusal(path, fd, st).isEmpty()) {
        const QString before = ModeText(st.st_mode);
        said = ::fchmod(fd, FolderMode) != 0
                   ? QStringLiteral("The store %1 is open to other users (mode %2) and could not be closed: %3")
                         .arg(path, before, QString::fromLocal8Bit(std::strerror(errno)))
                   : QStringLiteral("The store %1 was open to other users (mode %2); it is now its owner's "
                                    "alone (mode 700).")
                         .arg(path, before);
    }
    ::close(fd);
    return said;
}

} // namespace privatefiles
