#include "capture/service/store_writer.h"

#include "platform/store/private_files.h"
#include "platform/store/shortdate.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace capture {

namespace {

std::string bytesOf(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString reason(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

WriteResult failure(const QString& what, const QString& path, int error) {
    WriteResult result{false, {}, QStringLiteral("%1 %2: %3").arg(what, path, reason(error))};
    if (error == ENOSPC || error == EDQUOT)
        result.failure = WriteFailure::DiskFull;
    return result;
}

// Writes all of `data` to a new file, its owner's alone, and flushes it to the disk, so that the rename
// that follows never publishes a file whose contents are still only in memory. A file left at `path` by
// an earlier run is replaced. Returns 0 or an errno value.
int writeWhole(const std::string& path, const QByteArray& data) {
    ::unlink(path.c_str());
    const int fd = privatefiles::CreateFile(path, O_WRONLY | O_EXCL);
    if (fd < 0)
        return errno;
    const char* next = data.constData();
    qsizetype left = data.size();
    int error = 0;
    while (left > 0 && error == 0) {
        const ssize_t n = ::write(fd, next, size_t(left));
        if (n < 0 && errno != EINTR)
            error = errno;
        if (n > 0) {
            next += n;
            left -= n;
        }
    }
    if (error == 0 && ::fdatasync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    return error;
}

// Renames `from` to `to` unless `to` exists. Returns 0, EEXIST when `to` is taken, or another errno value.
// renameat2 refuses atomically; file systems without it get a hard link, and those without hard links a
// check before the rename (this program is the store's only writer, so nothing slips in between).
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST || (errno != EPERM && errno != ENOTSUP && errno != ENOSYS))
        return errno;
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

QString DayFolder(const QString& storeFolder, const QDate& day) {
    return storeFolder + QLatin1Char('/') + ShortDateString(day);
}

QString CaptureFileName(const QTime& time, int repeat) {
    QString name = time.toString(QStringLiteral("HH-mm-ss"));
    if (repeat > 0)
        name += QStringLiteral("_%1").arg(repeat, 2, 10, QLatin1Char('0'));
    return name + QStringLiteral(".jpg");
}

WriteResult WriteCapture(const QString& storeFolder, const QDateTime& when, const QByteArray& jpeg) {
    const QString day = DayFolder(storeFolder, when.date());
    if (const int error = privatefiles::MakeFolders(bytesOf(day)))
        return failure(QStringLiteral("Cannot create the folder"), day, error);

    const QString first = day + QLatin1Char('/') + CaptureFileName(when.time(), 0);
    const std::string part = bytesOf(first + QStringLiteral(".part"));
    if (const int error = writeWhole(part, jpeg)) {
        ::unlink(part.c_str());
        return failure(QStringLiteral("Cannot write"), first, error);
    }
    for (int repeat = 0; repeat < MaxCapturesPerSecond; ++repeat) {
        const QString target = day + QLatin1Char('/') + CaptureFileName(when.time(), repeat);
        const int error = renameNoReplace(part, bytesOf(target));
        if (error == 0)
            return {true, target, {}};
        if (error != EEXIST) {
            ::unlink(part.c_str());
            return failure(QStringLiteral("Cannot name"), target, error);
        }
    }
    ::unlink(part.c_str());
    return {false,
            {},
            QStringLiteral("Cannot name %1: %2 captures of that second are already there")
                .arg(first)
                .arg(MaxCapturesPerSecond)};
}

} // namespace capture
