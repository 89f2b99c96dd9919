#include "tools/mkstore/files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace mkstore {

namespace {

[[noreturn]] void Fail(const char* what, const Path& path, int error) {
    throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(error));
}

bool IsFolder(const Path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes every byte; returns 0 or the error number.
int WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= std::size_t(n);
    }
    return 0;
}

// A short hidden name beside `path`, unique within this run, so even a 255-byte final name has a
// temporary name that fits.
Path PartName(const Path& path) {
    static std::atomic<unsigned long> counter{0};
    const std::size_t slash = path.find_last_of('/');
    const Path folder = slash == Path::npos ? Path() : path.substr(0, slash + 1);
    return folder + ".mkstore-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
}

} // namespace

Path Join(const Path& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

void MakeFolders(const Path& folder) {
    if (folder.empty() || IsFolder(folder))
        return;
    const std::size_t slash = folder.find_last_of('/', folder.size() > 1 ? folder.size() - 2 : 0);
    if (slash != Path::npos && slash > 0)
        MakeFolders(folder.substr(0, slash));
    if (::mkdir(folder.c_str(), 0777) != 0 && !(errno == EEXIST && IsFolder(folder)))
        Fail("cannot create folder", folder, errno);
}

void WriteWhole(const Path& path, const void* data, std::size_t size) {
    const Path part = PartName(path);
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        Fail("cannot create", part, errno);
    int error = WriteAll(fd, static_cast<const char*>(data), size);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(part.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(part.c_str());
        Fail("cannot write", path, error);
    }
}

void WriteEmpty(const Path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        Fail("cannot create", path, errno);
    ::close(fd);
}

void ExtendWithHole(const Path& path, long long size) {
    if (::truncate(path.c_str(), off_t(size)) != 0)
        Fail("cannot extend", path, errno);
}

void MakeFifo(const Path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
        return;
    if (::mkfifo(path.c_str(), 0666) != 0)
        Fail("cannot create FIFO", path, errno);
}

} // namespace mkstore
