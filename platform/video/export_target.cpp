#include "platform/video/export_target.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stretchexport {

namespace {

std::string Bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A partial export is named ".<target's name>.XXXXXX" beside its target, the name cut (at a character) so
// that the whole fits a file name's limit.
QString PartialPrefix(const QString& targetName) {
    QString name = targetName;
    while (!name.isEmpty() && QFile::encodeName(name).size() + 8 > NAME_MAX)
        name.chop(name.size() > 1 && name.back().isLowSurrogate() ? 2 : 1);
    return QStringLiteral(".") + name + QStringLiteral(".");
}

bool IsPartialOf(const QString& entry, const QString& prefix) {
    if (entry.size() != prefix.size() + 6 || !entry.startsWith(prefix))
        return false;
    for (QChar c : entry.right(6))
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    return true;
}

enum class Standing { Nothing, File, Folder, DanglingLink, Other };

// What stands at `path`, links followed: nothing, a file, a folder, a link to nothing, something else.
Standing StandingAt(const QString& path, mode_t* mode = nullptr) {
    struct stat st {};
    if (::lstat(Bytes(path).c_str(), &st) != 0)
        return Standing::Nothing;
    if (S_ISLNK(st.st_mode) && ::stat(Bytes(path).c_str(), &st) != 0)
        return Standing::DanglingLink;
    if (mode)
        *mode = st.st_mode;
    return S_ISREG(st.st_mode) ? Standing::File : S_ISDIR(st.st_mode) ? Standing::Folder : Standing::Other;
}

bool IsLink(const QString& path) {
    struct stat st {};
    return ::lstat(Bytes(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

Partial::Partial(const QString& folder, const QString& targetName, bool asFolder) : folder_(asFolder) {
    QByteArray pattern = QFile::encodeName(folder + QLatin1Char('/') + PartialPrefix(targetName)) + "XXXXXX";
    if (asFolder) {
        if (::mkdtemp(pattern.data()))
            fd_ = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC); // owner-only, as the store's captures
    }
    if (fd_ < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        if (asFolder)
            ::rmdir(pattern.constData());
        return;
    }
    ::flock(fd_, LOCK_EX);
    path_ = QFile::decodeName(pattern);
}

Partial::~Partial() {
    if (!path_.isEmpty()) {
        if (folder_)
            QDir(path_).removeRecursively();
        else
            ::unlink(Bytes(path_).c_str());
    }
    if (fd_ >= 0)
        ::close(fd_);
}

void RemoveLeftPartials(const QString& folder, const QString& targetName) {
    const QString prefix = PartialPrefix(targetName);
    QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!IsPartialOf(entry, prefix))
            continue;
        const std::string path = Bytes(dir.filePath(entry));
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid() || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (S_ISDIR(st.st_mode))
                QDir(dir.filePath(entry)).removeRecursively();
            else
                ::unlink(path.c_str());
        }
        ::close(fd);
    }
}

QString StandingProblem(const QString& target, Form form) {
    const QString shown = QDir::toNativeSeparators(target);
    mode_t mode = 0;
    switch (StandingAt(target, &mode)) {
    case Standing::Nothing:
        return {};
    case Standing::DanglingLink:
        return QStringLiteral("%1 is a link to something that is not there; choose another name.").arg(shown);
    case Standing::File:
        if (form == Form::Video)
            return {};
        return QStringLiteral("%1 is a file; pictures are exported into a new (or empty) folder.").arg(shown);
    case Standing::Folder:
        if (form == Form::Video)
            return QStringLiteral("%1 is a folder; name the video's file, such as %2.")
                .arg(shown, QDir::toNativeSeparators(QDir(target).filePath(QStringLiteral("export.mp4"))));
        if (IsLink(target))
            return QStringLiteral("%1 is a link to a folder; choose a new folder's name.").arg(shown);
        if (!QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            return QStringLiteral("%1 is a folder that holds files; pictures go into a new or empty folder.")
                .arg(shown);
        return {};
    case Standing::Other:
        break;
    }
    const char* kind = S_ISCHR(mode) || S_ISBLK(mode) ? "a device" : S_ISFIFO(mode) ? "a pipe (FIFO)"
                       : S_ISSOCK(mode)               ? "a socket"
                                                      : "not a file";
    return QStringLiteral("%1 is %2, not a file; it is left as it is. Choose a file's name.")
        .arg(shown, QLatin1String(kind));
}

QString PlaceOf(const QString& target) {
    if (IsLink(target) && StandingAt(target) == Standing::File)
        return QFileInfo(target).canonicalFilePath();
    return target;
}

QString MoveIntoPlace(Partial& part, const QString& target, Form form) {
    if (const QString problem = StandingProblem(target, form); !problem.isEmpty())
        return problem;
    struct stat was {};
    if (form == Form::Video && ::stat(Bytes(target).c_str(), &was) == 0 && S_ISREG(was.st_mode)) {
        // Its owner and group too where this user may give them (root may); never set-id bits.
        if (::fchown(part.fd(), was.st_uid, was.st_gid) != 0 && ::fchown(part.fd(), uid_t(-1), was.st_gid) != 0) {
            // Neither may be given: the export stays this user's, in this user's group.
        }
        ::fchmod(part.fd(), was.st_mode & 0777);
    }
    if (std::rename(Bytes(part.path()).c_str(), Bytes(target).c_str()) != 0)
        return QStringLiteral("Cannot put the export in place as %1: %2")
            .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(std::strerror(errno)));
    part.kept();
    return {};
}

QString TargetProblem(const QString& storeFolder, const QString& target, Form form) {
    const QFileInfo info(target);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString store = QFileInfo(storeFolder).canonicalFilePath();
    const auto inStore = [&store](const QString& path) {
        return !store.isEmpty() && !path.isEmpty() && (path == store || path.startsWith(store + QLatin1Char('/')));
    };
    const QString placed = info.fileName().isEmpty() ? folder : QDir(folder).filePath(info.fileName());
    const QString resolved = info.exists() ? info.canonicalFilePath() : placed;
    if (!folder.isEmpty() && (placed == store || resolved == store))
        return QStringLiteral("%1 is the screen log's store; nothing is written there but captures. Choose a "
                              "place outside it.")
            .arg(QDir::toNativeSeparators(target));
    if (!folder.isEmpty() && (inStore(placed) || inStore(resolved)))
        return QStringLiteral("%1 is inside the screen log's store (%2); nothing is written there but "
                              "captures. Choose a place outside it.")
            .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(store));
    if (info.fileName().isEmpty() && !folder.isEmpty())
        return form == Form::Video
                   ? QStringLiteral("%1 is a folder; name the video's file, such as %2.")
                         .arg(QDir::toNativeSeparators(target),
                              QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("export.mp4"))))
                   : QStringLiteral("%1 is a folder; name the new folder for the pictures in it.")
                         .arg(QDir::toNativeSeparators(target));
    if (folder.isEmpty()) {
        if (QFileInfo::exists(info.absolutePath()))
            return QStringLiteral("%1 is not a folder; a file cannot be written inside it.")
                .arg(QDir::toNativeSeparators(info.absolutePath()));
        return QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(info.absolutePath()));
    }
    return StandingProblem(target, form);
}

bool ReplacesFile(const QString& target) {
    return StandingAt(target) == Standing::File;
}

} // namespace stretchexport
