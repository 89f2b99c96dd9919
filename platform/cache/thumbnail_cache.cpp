#include "platform/cache/thumbnail_cache.h"

#include "platform/store/private_files.h"
#include "platform/video/video_archive.h"

#include <cerrno>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace thumbcache {

namespace {

// The layout of a pack, all numbers little-endian:
//   header   "QNVPACK\n", u32 version, i32 frame left, top, right, bottom, u32 0           (32 bytes)
//   pictures the PNG bytes of each entry, one after the other
//   index    per entry: u16 name length, the name, i64 size, i64 mtime (ns), u8 scale,
//            u16 decoded width, height, u16 drawn width, height, u64 offset, u32 length
//   trailer  u64 index offset, u32 entry count, u32 CRC-32 of the index, "QNVPEND\n"        (24 bytes)
constexpr char HeaderMagic[8] = {'Q', 'N', 'V', 'P', 'A', 'C', 'K', '\n'};
constexpr char TrailerMagic[8] = {'Q', 'N', 'V', 'P', 'E', 'N', 'D', '\n'};
constexpr std::size_t HeaderSize = 32;
constexpr std::size_t TrailerSize = 24;
constexpr std::size_t FixedEntrySize = 2 + 8 + 8 + 1 + 4 * 2 + 8 + 4;
constexpr std::size_t MaxNameLength = 255;
// An index larger than this is not one the writer made (a million captures in a day).
constexpr std::uint64_t MaxIndexBytes = std::uint64_t(64) * 1024 * 1024;

// ---- Little-endian reading and writing --------------------------------------------------------------

class Writer {
public:
    explicit Writer(QByteArray& out) : out_(out) {}
    template <class T> void put(T value) {
        const T le = qToLittleEndian(value);
        out_.append(reinterpret_cast<const char*>(&le), sizeof le);
    }
    void bytes(const char* data, std::size_t size) { out_.append(data, qsizetype(size)); }

private:
    QByteArray& out_;
};

// Reads from a span and fails (for good) at the first read past its end.
class Reader {
public:
    Reader(const char* data, std::size_t size) : data_(data), size_(size) {}
    template <class T> T get() {
        T value{};
        if (!ok_ || size_ - pos_ < sizeof value) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, data_ + pos_, sizeof value);
        pos_ += sizeof value;
        return qFromLittleEndian(value);
    }
    std::string_view bytes(std::size_t size) {
        if (!ok_ || size_ - pos_ < size) {
            ok_ = false;
            return {};
        }
        const std::string_view view(data_ + pos_, size);
        pos_ += size;
        return view;
    }
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == size_; }

private:
    const char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

bool ValidScale(std::uint8_t scale) {
    return scale == 1 || scale == 2 || scale == 4 || scale == 8;
}

QByteArray Header(const core::Rect& frame) {
    QByteArray header;
    Writer w(header);
    w.bytes(HeaderMagic, sizeof HeaderMagic);
    w.put<std::uint32_t>(PackVersion);
    for (const std::int32_t edge : {frame.left, frame.top, frame.right, frame.bottom})
        w.put<std::int32_t>(edge);
    w.put<std::uint32_t>(0);
    return header;
}

void PutEntry(Writer& w, const PackEntry& e) {
    w.put<std::uint16_t>(std::uint16_t(e.name.size()));
    w.bytes(e.name.data(), e.name.size());
    w.put<std::int64_t>(e.stamp.size);
    w.put<std::int64_t>(e.stamp.mtimeNs);
    w.put<std::uint8_t>(std::uint8_t(e.scale));
    for (const int v : {e.decoded.width(), e.decoded.height(), e.drawn.width(), e.drawn.height()})
        w.put<std::uint16_t>(std::uint16_t(v));
    w.put<std::uint64_t>(e.offset);
    w.put<std::uint32_t>(e.length);
}

// One index entry, checked: a plain file name, a known scale, a picture that fits the frame, and bytes that
// lie among the pictures (between the header and the index).
std::optional<PackEntry> GetEntry(Reader& r, const core::Rect& frame, std::uint64_t indexOffset) {
    PackEntry e;
    const std::size_t nameLength = r.get<std::uint16_t>();
    if (nameLength == 0 || nameLength > MaxNameLength)
        return {};
    e.name = std::string(r.bytes(nameLength));
    e.stamp.size = r.get<std::int64_t>();
    e.stamp.mtimeNs = r.get<std::int64_t>();
    const std::uint8_t scale = r.get<std::uint8_t>();
    const int dw = r.get<std::uint16_t>(), dh = r.get<std::uint16_t>();
    const int w = r.get<std::uint16_t>(), h = r.get<std::uint16_t>();
    e.offset = r.get<std::uint64_t>();
    e.length = r.get<std::uint32_t>();
    if (!r.ok() || !ValidScale(scale) || e.name.find('/') != std::string::npos ||
        e.name.find('\0') != std::string::npos)
        return {};
    if (w <= 0 || h <= 0 || w > frame.width() || h > frame.height() || dw <= 0 || dh <= 0)
        return {};
    if (e.offset < HeaderSize || e.length == 0 || e.offset > indexOffset || e.length > indexOffset - e.offset)
        return {};
    e.scale = core::JpegScale(scale);
    e.decoded = QSize(dw, dh);
    e.drawn = QSize(w, h);
    return e;
}

std::uint32_t Crc32(const char* data, std::size_t size) {
    return std::uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data), uInt(size)));
}

std::string HexHash(const QByteArray& bytes, int hexDigits) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(hexDigits).toStdString();
}

// A day's pack file name: the day's own name when it is plain (the store's days are dates), else a hash.
std::string PackName(std::string_view day) {
    const bool plain = !day.empty() && day.size() <= 64 && day.front() != '.' &&
                       std::all_of(day.begin(), day.end(), [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                  (c >= 'a' && c <= 'z') || c == '-' || c == '_' || c == '.';
                       });
    if (plain)
        return std::string(day) + ".pack";
    return "~" + HexHash(QByteArray(day.data(), qsizetype(day.size())), 64) + ".pack";
}

// Reads `length` bytes at `offset` of the file `fd`; false when the file ends before them or cannot be read.
bool ReadFully(int fd, std::uint64_t offset, std::size_t length, char* into) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, into + done, length - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

QString Native(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

} // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            if (const std::optional<archive::ArchivedCapture> capture = archive::FindArchivedCapture(path))
                return FileStamp{capture->bytes, capture->videoMtimeNs}; // an archived capture: its frame
        return {};
    }
    if (!S_ISREG(st.st_mode))
        return {};
    return FileStamp{std::int64_t(st.st_size),
                     std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

QByteArray PackPicture(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(picture.convertToFormat(QImage::Format_RGB888));
    return bytes;
}

QImage UnpackPicture(const QByteArray& bytes, QSize size) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    if (reader.size() != size) // refused before any pixel is allocated
        return {};
    QImage picture = reader.read();
    if (picture.size() != size)
        return {};
    return picture.convertToFormat(QImage::Format_RGB32);
}

// ---- Reading ----------------------------------------------------------------------------------------

ThumbnailPack::~ThumbnailPack() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::unique_ptr<ThumbnailPack> ThumbnailPack::Open(const std::string& path, const core::Rect& frame) {
    std::unique_ptr<ThumbnailPack> pack(new ThumbnailPack);
    pack->fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (pack->fd_ < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(pack->fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    if (!pack->readIndex(std::uint64_t(st.st_size), frame))
        return nullptr;
    return pack;
}

std::unique_ptr<ThumbnailPack> ThumbnailPack::FromBytes(QByteArray bytes, const core::Rect& frame) {
    std::unique_ptr<ThumbnailPack> pack(new ThumbnailPack);
    pack->memory_ = std::move(bytes);
    if (!pack->readIndex(std::uint64_t(pack->memory_.size()), frame))
        return nullptr;
    return pack;
}

bool ThumbnailPack::readAt(std::uint64_t offset, std::size_t length, char* into) const {
    if (length == 0)
        return true; // an empty index: `into` may be null
    if (fd_ < 0) {
        if (offset > std::uint64_t(memory_.size()) || length > std::uint64_t(memory_.size()) - offset)
            return false;
        std::memcpy(into, memory_.constData() + offset, length);
        return true;
    }
    return ReadFully(fd_, offset, length, into);
}

bool ThumbnailPack::readIndex(std::uint64_t fileSize, const core::Rect& frame) {
    if (fileSize < HeaderSize + TrailerSize)
        return false;
    char header[HeaderSize];
    char trailer[TrailerSize];
    if (!readAt(0, HeaderSize, header) || !readAt(fileSize - TrailerSize, TrailerSize, trailer))
        return false;
    if (QByteArray(header, HeaderSize) != Header(frame))
        return false; // another program's file, another version or another frame
    Reader t(trailer, TrailerSize);
    const std::uint64_t indexOffset = t.get<std::uint64_t>();
    const std::uint32_t count = t.get<std::uint32_t>();
    const std::uint32_t crc = t.get<std::uint32_t>();
    if (t.bytes(sizeof TrailerMagic) != std::string_view(TrailerMagic, sizeof TrailerMagic))
        return false;
    if (indexOffset < HeaderSize || indexOffset > fileSize - TrailerSize)
        return false;
    const std::uint64_t indexSize = fileSize - TrailerSize - indexOffset;
    if (indexSize > MaxIndexBytes || count > indexSize / FixedEntrySize)
        return false;
    std::vector<char> index(indexSize);
    if (!readAt(indexOffset, index.size(), index.data()) || Crc32(index.data(), index.size()) != crc)
        return false;
    Reader r(index.data(), index.size());
    entries_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::optional<PackEntry> entry = GetEntry(r, frame, indexOffset);
        if (!entry)
            return false;
        entries_.push_back(std::move(*entry));
    }
    if (!r.atEnd())
        return false;
    byName_.resize(entries_.size());
    std::iota(byName_.begin(), byName_.end(), 0u);
    std::stable_sort(byName_.begin(), byName_.end(), [this](std::uint32_t a, std::uint32_t b) {
        return entries_[a].name < entries_[b].name;
    });
    return true;
}

const PackEntry* ThumbnailPack::find(std::string_view name) const {
    const auto it =
        std::lower_bound(byName_.begin(), byName_.end(), name,
                         [this](std::uint32_t i, std::string_view n) { return entries_[i].name < n; });
    if (it == byName_.end() || entries_[*it].name != name)
        return nullptr;
    return &entries_[*it];
}

QByteArray ThumbnailPack::bytes(const PackEntry& entry) const {
    QByteArray bytes(qsizetype(entry.length), Qt::Uninitialized);
    if (!readAt(entry.offset, bytes.size(), bytes.data()))
        return {};
    return bytes;
}

QImage ThumbnailPack::picture(const PackEntry& entry) const {
    const QByteArray stored = bytes(entry);
    return stored.isEmpty() ? QImage() : UnpackPicture(stored, entry.drawn);
}

// ---- Writing ----------------------------------------------------------------------------------------

PackWriter::PackWriter(const std::string& path, const core::Rect& frame) : file_(Native(path)) {
    file_.setDirectWriteFallback(false);
    // The pictures are of private screens: the pack is its owner's alone, whatever the umask.
    if (!file_.open(QIODevice::WriteOnly) ||
        !file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        failed_ = true;
        return;
    }
    const QByteArray header = Header(frame);
    failed_ = file_.write(header) != header.size();
    written_ = std::uint64_t(header.size());
}

PackWriter::~PackWriter() {
    if (readFd_ >= 0)
        ::close(readFd_);
    if (file_.isOpen())
        file_.cancelWriting();
}

std::optional<PackEntry> PackWriter::add(PackEntry entry, const QByteArray& pictureBytes) {
    if (failed_ || pictureBytes.isEmpty() || entry.name.empty() || entry.name.size() > MaxNameLength)
        return {};
    entry.offset = written_;
    entry.length = std::uint32_t(pictureBytes.size());
    if (file_.write(pictureBytes) != pictureBytes.size()) {
        failed_ = true;
        return {};
    }
    written_ += entry.length;
    entries_.push_back(entry);
    return entry;
}

QByteArray PackWriter::bytes(const PackEntry& entry) {
    if (failed_ || !file_.isOpen() || entry.offset + entry.length > written_ || !file_.flush())
        return {};
    if (readFd_ < 0) // the temporary file has no name of its own to open: its descriptor has
        readFd_ = ::open(("/proc/self/fd/" + std::to_string(file_.handle())).c_str(), O_RDONLY | O_CLOEXEC);
    QByteArray bytes(qsizetype(entry.length), Qt::Uninitialized);
    if (readFd_ < 0 || !ReadFully(readFd_, entry.offset, entry.length, bytes.data()))
        return {};
    return bytes;
}

bool PackWriter::commit() {
    if (failed_ || !file_.isOpen())
        return false;
    QByteArray index;
    Writer w(index);
    for (const PackEntry& e : entries_)
        PutEntry(w, e);
    QByteArray trailer;
    Writer t(trailer);
    t.put<std::uint64_t>(written_);
    t.put<std::uint32_t>(std::uint32_t(entries_.size()));
    t.put<std::uint32_t>(Crc32(index.constData(), std::size_t(index.size())));
    t.bytes(TrailerMagic, sizeof TrailerMagic);
    if (file_.write(index) != index.size() || file_.write(trailer) != trailer.size()) {
        file_.cancelWriting();
        return false;
    }
    return file_.commit();
}

// ---- The cache --------------------------------------------------------------------------------------

std::vector<std::size_t> PacksToEvict(const std::vector<PackFile>& packs, std::int64_t maxBytes,
                                      std::optional<std::size_t> keep) {
    std::int64_t total = 0;
    for (const PackFile& p : packs)
        total += p.bytes;
    std::vector<std::size_t> order(packs.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return packs[a].lastUsedNs < packs[b].lastUsedNs; });
    std::vector<std::size_t> evict;
    for (const std::size_t i : order) {
        if (total <= maxBytes)
            break;
        if (keep && i == *keep)
            continue;
        evict.push_back(i);
        total -= packs[i].bytes;
    }
    return evict;
}

ThumbnailCache::ThumbnailCache(std::string root, const std::string& storeFolder, std::int64_t maxBytes)
    : root_(std::move(root)), maxBytes_(maxBytes) {
    const QFileInfo store(Native(storeFolder));
    QString canonical = store.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = store.absoluteFilePath();
    storeRoot_ = root_ + "/" + HexHash(QFile::encodeName(canonical), 32);
}

std::string ThumbnailCache::DefaultRoot() {
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                             "/qnview")
        .toStdString();
}

std::string ThumbnailCache::packPath(std::string_view day) const {
    return storeRoot_ + "/" + PackName(day);
}

std::unique_ptr<ThumbnailPack> ThumbnailCache::open(std::string_view day, const core::Rect& frame) const {
    const std::string path = packPath(day);
    std::unique_ptr<ThumbnailPack> pack = ThumbnailPack::Open(path, frame);
    if (pack)
        ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0); // used now: the eviction keeps recent days
    return pack;
}

std::unique_ptr<PackWriter> ThumbnailCache::writer(std::string_view day, const core::Rect& frame) const {
    // The pictures are of private screens: the cache's folders are the user's alone.
    privatefiles::MakeFolders(storeRoot_);
    return std::make_unique<PackWriter>(packPath(day), frame);
}

void ThumbnailCache::trim(std::string_view day) const {
    std::vector<std::string> paths;
    std::vector<PackFile> packs;
    std::optional<std::size_t> keep;
    const std::string own = packPath(day);
    QDirIterator it(Native(root_), {QStringLiteral("*.pack")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string path = QFile::encodeName(it.next()).toStdString();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (path == own)
            keep = paths.size();
        paths.push_back(path);
        packs.push_back(PackFile{std::int64_t(st.st_size),
                                 std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec});
    }
    for (const std::size_t i : PacksToEvict(packs, maxBytes_, keep))
        ::unlink(paths[i].c_str());
}

void ThumbnailCache::dropDay(std::string_view day) const {
    ::unlink(packPath(day).c_str());
}

} // namespace thumbcache
