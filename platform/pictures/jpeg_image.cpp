#include "platform/pictures/jpeg_image.h"

#include "platform/video/video_archive.h"

#include <QPainter>
#include <QRect>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>
// jerror.h after jpeglib.h: it names the library's message codes (JERR_IMAGE_TOO_BIG).
#include <jerror.h>

EJPEG::EJPEG(int code) : std::runtime_error("JPEG error #" + std::to_string(code)), code_(code) {}

EFOpenError::EFOpenError(const std::string& path) : std::runtime_error("Cannot open file " + path) {}

namespace {

// What a row of missing picture is painted with when decoding stops early: the mid grey that the
// decoder itself puts where data is missing.
constexpr QRgb NeutralFill = 0xff808080;

// The decoder's own working memory (whole-image coefficient buffers of progressive files) is capped as
// well, so a small file cannot make it allocate without bound.
constexpr long MaxDecoderMemory = long(TJPEGImage::MaxDecodedBytes) * 2;

// The RGB32 pixel layout in memory: B, G, R, 0xff on little-endian machines.
constexpr J_COLOR_SPACE Rgb32Space =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// ---- Reading a file ------------------------------------------------------------------------------

// Reads the whole of a regular file of at most MaxFileBytes. Opening never blocks (a FIFO or a device is
// refused before any read), a folder is refused like a missing file, and so is a file whose size passes the
// bound: its size is known before anything is read, and a file that grows past the bound while it is read
// is refused once the bound is passed.
QByteArray readRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError(path);
    const auto refuse = [&] {
        ::close(fd);
        throw EFOpenError(path);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > TJPEGImage::MaxFileBytes)
        refuse();
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || bytes.size() + n > TJPEGImage::MaxFileBytes)
            refuse();
        bytes.append(chunk, qsizetype(n));
    }
    ::close(fd);
    return bytes;
}

// ---- The decompressor ----------------------------------------------------------------------------

// libjpeg reports a fatal error through error_exit, which must not return. It jumps back into the
// stage function that called the library; that stage returns the message code, and the C++ side throws.
// Only libjpeg calls and plain data live between a stage's setjmp and the jump, so no destructor is
// skipped. Warnings are dropped: a file that ends early is completed by the decoder.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf escape;
};

[[noreturn]] void jumpOut(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->escape, 1);
}

void ignoreMessage(j_common_ptr, int) {}

// One decompression object, destroyed with its owner. Creating it and pointing it at the bytes happen in
// the first stage (openAndReadHeader), where a failure can jump back.
struct Decompressor {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};

    Decompressor() {
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = jumpOut;
        err.pub.emit_message = ignoreMessage;
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); } // harmless when creation never finished
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    int errorCode() const { return err.pub.msg_code; }
};

constexpr int NoError = -1;

bool tooBig(std::int64_t width, std::int64_t height) {
    return width * height * 4 > TJPEGImage::MaxDecodedBytes;
}

// Stage 1: the header. A picture whose full-size bitmap would pass the limit is refused here, whatever
// the scale, because the decoder's working memory for it grows with the full size too.
// Empty data fails here too ("Empty input file"), so decoding a 0-byte file raises EJPEG.
int openAndReadHeader(Decompressor& d, const QByteArray& data) {
    if (setjmp(d.err.escape))
        return d.errorCode();
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.mem->max_memory_to_use = MaxDecoderMemory;
    jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d.cinfo, TRUE);
    if (tooBig(d.cinfo.image_width, d.cinfo.image_height))
        return JERR_IMAGE_TOO_BIG;
    return NoError;
}

struct DecodeSettings {
    int divisor;
    bool fastDct;
};

// Stage 2: the output parameters and the size they give.
int prepareOutput(Decompressor& d, const DecodeSettings& s) {
    if (setjmp(d.err.escape))
        return d.errorCode();
    jpeg_decompress_struct& c = d.cinfo;
    c.scale_num = 1;
    c.scale_denom = unsigned(s.divisor);
    if (s.fastDct)
        c.dct_method = JDCT_IFAST;
    const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
    c.out_color_space = cmyk ? JCS_CMYK : Rgb32Space;
    jpeg_calc_output_dimensions(&c);
    return NoError;
}

// Adobe applications store CMYK inverted (255 = no ink), and nearly every CMYK JPEG comes from them,
// so every four-channel picture is read that way: each channel times K.
void invertedCmykToRgb32(uchar* row, int width) {
    auto* px = reinterpret_cast<QRgb*>(row);
    for (int x = 0; x < width; ++x, row += 4) {
        const int k = row[3];
        px[x] = qRgb(row[0] * k / 255, row[1] * k / 255, row[2] * k / 255);
    }
}

// Stage 3: decodes into the rows, converting CMYK rows as soon as they arrive. On an error the rows
// before cinfo.output_scanline are complete.
int decodeRows(Decompressor& d, JSAMPROW* rows) {
    if (setjmp(d.err.escape))
        return d.errorCode();
    jpeg_decompress_struct& c = d.cinfo;
    jpeg_start_decompress(&c);
    while (c.output_scanline < c.output_height) {
        const JDIMENSION first = c.output_scanline;
        jpeg_read_scanlines(&c, rows + first, c.output_height - first);
        if (c.out_color_space == JCS_CMYK)
            for (JDIMENSION y = first; y < c.output_scanline; ++y)
                invertedCmykToRgb32(rows[y], int(c.output_width));
    }
    jpeg_finish_decompress(&c);
    return NoError;
}

// Paints the rows the decoder did not deliver.
void fillFrom(QImage& image, int firstRow) {
    for (int y = firstRow; y < image.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(px, px + image.width(), NeutralFill);
    }
}

struct HeaderSize {
    int width;
    int height;
};

HeaderSize parseHeaderOf(const QByteArray& data) {
    Decompressor d;
    if (const int code = openAndReadHeader(d, data); code != NoError)
        throw EJPEG(code);
    return {int(d.cinfo.image_width), int(d.cinfo.image_height)};
}

// Decodes `data` into `out`. Whatever rows were decoded before an error stay in `out`, the rest filled;
// then the error is thrown.
void decode(const QByteArray& data, const DecodeSettings& settings, QImage& out) {
    Decompressor d;
    int code = openAndReadHeader(d, data);
    if (code == NoError)
        code = prepareOutput(d, settings);
    if (code != NoError)
        throw EJPEG(code);

    QImage image(int(d.cinfo.output_width), int(d.cinfo.output_height), QImage::Format_RGB32);
    if (image.isNull()) // the allocation failed
        throw EJPEG(JERR_OUT_OF_MEMORY);
    std::vector<JSAMPROW> rows(size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        rows[size_t(y)] = image.scanLine(y);

    code = decodeRows(d, rows.data());
    if (code != NoError)
        fillFrom(image, int(d.cinfo.output_scanline));
    out = std::move(image);
    if (code != NoError)
        throw EJPEG(code);
}

} // namespace

// ---- TJPEGImage ----------------------------------------------------------------------------------

void TJPEGImage::LoadFromFile(const std::string& path) {
    QByteArray bytes;
    try {
        bytes = readRegularFile(path);
    } catch (const EFOpenError&) {
        std::optional<archive::ArchivedCapture> capture = archive::FindArchivedCapture(path);
        if (!capture)
            throw;
        data_ = QByteArray();
        bitmap_ = QImage();
        headerWidth_ = capture->width;
        headerHeight_ = capture->height;
        archived_ = std::make_shared<const archive::ArchivedCapture>(std::move(*capture));
        return;
    }
    LoadFromData(bytes);
}

qint64 TJPEGImage::archivedBytes() const {
    return archived_ ? archived_->bytes : 0;
}

void TJPEGImage::LoadFromData(const QByteArray& data) {
    archived_.reset();
    data_ = data;
    bitmap_ = QImage();
    headerWidth_ = 0;
    headerHeight_ = 0;
    if (!data_.isEmpty())
        parseHeader();
}

void TJPEGImage::parseHeader() {
    const HeaderSize size = parseHeaderOf(data_);
    headerWidth_ = size.width;
    headerHeight_ = size.height;
}

int TJPEGImage::Width() const {
    return bitmap_.isNull() ? core::ScaledSize(headerWidth_, scale_) : bitmap_.width();
}

int TJPEGImage::Height() const {
    return bitmap_.isNull() ? core::ScaledSize(headerHeight_, scale_) : bitmap_.height();
}

void TJPEGImage::setPerformance(Performance p) {
    if (p == performance_)
        return;
    performance_ = p;
    bitmap_ = QImage();
}

void TJPEGImage::setScale(Scale s) {
    if (s == scale_)
        return;
    scale_ = s;
    bitmap_ = QImage();
}

void TJPEGImage::Assign(const TJPEGImage& source) {
    if (&source == this)
        return;
    data_ = source.data_;
    archived_ = source.archived_;
    headerWidth_ = source.headerWidth_;
    headerHeight_ = source.headerHeight_;
    bitmap_ = source.bitmap_; // null when the source holds none
}

void TJPEGImage::DIBNeeded() {
    if (!bitmap_.isNull())
        return;
    if (archived_) {
        // Frames are decoded whole and scaled down while converted: the size a JPEG decode would give.
        bitmap_ = archive::DecodeArchivedCapture(
            *archived_, QSize(core::ScaledSize(headerWidth_, scale_), core::ScaledSize(headerHeight_, scale_)));
        return;
    }
    decode(data_, {core::Divisor(scale_), performance_ == Performance::BestSpeed}, bitmap_);
}

void TJPEGImage::ReleaseCompressedData() {
    data_ = QByteArray();
    archived_.reset();
}

bool TJPEGImage::Empty() const {
    return data_.isEmpty() && !archived_ && (bitmap_.isNull() || bitmap_.size().isEmpty());
}

void TJPEGImage::StretchDraw(QPainter& painter, const QRect& target) {
    DIBNeeded();
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, bitmap_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}
