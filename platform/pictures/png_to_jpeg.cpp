#include "platform/pictures/png_to_jpeg.h"

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <libdeflate.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pngtojpeg {

namespace {

constexpr int MaxSide = 16384;
// Qt's own default limit for a picture it reads; a screen of 8K x 4K pixels needs half of it.
constexpr qint64 MaxInflatedBytes = qint64(256) << 20;
// Deflate's best: 258 bytes from a code of a few bits; a stream claiming more data than this per input
// byte is malformed, and no buffer is made for it.
constexpr qint64 MaxDeflateRatio = 1032;
constexpr char Signature[] = "\x89PNG\r\n\x1a\n";

enum ColourType { Grey = 0, Rgb = 2, GreyAlpha = 4, Rgba = 6 };

struct Header {
    int width = 0, height = 0;
    int colourType = 0;
    int channels = 0;
};

quint32 bigEndian(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// One chunk of the file: its type and data, the CRC over both checked.
struct Chunk {
    const uchar* type = nullptr;
    const uchar* data = nullptr;
    quint32 length = 0;
    bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

class ChunkReader {
public:
    explicit ChunkReader(const QByteArray& bytes)
        : at_(reinterpret_cast<const uchar*>(bytes.constData()) + 8),
          end_(reinterpret_cast<const uchar*>(bytes.constData()) + bytes.size()) {}

    // The next chunk; nothing at the end of the bytes or when the chunk is cut short or damaged.
    std::optional<Chunk> next() {
        if (end_ - at_ < 12)
            return std::nullopt;
        const quint32 length = bigEndian(at_);
        if (length > 0x7fffffffu || quint64(end_ - at_ - 12) < length)
            return std::nullopt;
        const uchar* type = at_ + 4;
        if (libdeflate_crc32(0, type, length + 4) != bigEndian(type + 4 + length))
            return std::nullopt;
        at_ += 12 + length;
        return Chunk{type, type + 4, length};
    }

private:
    const uchar* at_;
    const uchar* end_;
};

bool isPng(const QByteArray& bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.constData(), Signature, 8) == 0;
}

// The header when the picture has the shape this reader takes whole (see Convert); nothing otherwise.
std::optional<Header> directHeader(const Chunk& ihdr) {
    if (!ihdr.is("IHDR") || ihdr.length != 13)
        return std::nullopt;
    const uchar* d = ihdr.data;
    const int depth = d[8], colourType = d[9], compression = d[10], filter = d[11], interlace = d[12];
    if (depth != 8 || compression != 0 || filter != 0 || interlace != 0)
        return std::nullopt;
    const int channels = colourType == Grey        ? 1
                         : colourType == Rgb       ? 3
                         : colourType == GreyAlpha ? 2
                         : colourType == Rgba      ? 4
                                                   : 0;
    if (channels == 0)
        return std::nullopt;
    return Header{int(qMin(bigEndian(d), 0x7fffffffu)), int(qMin(bigEndian(d + 4), 0x7fffffffu)), colourType,
                  channels};
}

// The image data of all IDAT chunks in one piece; nothing when a chunk is damaged or there is none.
std::optional<std::vector<uchar>> imageData(ChunkReader& chunks) {
    std::vector<uchar> data;
    while (const std::optional<Chunk> chunk = chunks.next()) {
        if (chunk->is("IEND"))
            return data.empty() ? std::nullopt : std::optional(std::move(data));
        if (chunk->is("IDAT"))
            data.insert(data.end(), chunk->data, chunk->data + chunk->length);
    }
    return std::nullopt;
}

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

void paethScalar(uchar* x, const uchar* above, qsizetype size, int bpp) {
    for (qsizetype i = 0; i < bpp; ++i)
        x[i] = uchar(x[i] + above[i]);
    for (qsizetype i = bpp; i < size; ++i)
        x[i] = uchar(x[i] + paeth(x[i - bpp], above[i], above[i - bpp]));
}

#if defined(__SSE2__)
__m128i absolute(__m128i v) {
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

__m128i choose(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The Paeth filter undone a pixel of 3 or 4 bytes at a time, its channels side by side in 16-bit lanes
// (each pixel needs the one before it, so no wider step is possible). Screen shots are full of Paeth
// rows, and this takes half the time of the byte loop with its unpredictable branches.
template <int Bpp> void paethPixels(uchar* x, const uchar* above, qsizetype size) {
    const __m128i zero = _mm_setzero_si128(), lowByte = _mm_set1_epi16(0xff);
    __m128i a = zero, c = zero; // the pixels to the left and above-left, zero at the row's start
    for (qsizetype i = 0; i < size; i += Bpp) {
        quint32 aboveBytes = 0, filtered = 0;
        std::memcpy(&aboveBytes, above + i, Bpp);
        std::memcpy(&filtered, x + i, Bpp);
        const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(aboveBytes)), zero);
        const __m128i pb0 = _mm_sub_epi16(a, c), pa0 = _mm_sub_epi16(b, c);
        const __m128i pa = absolute(pa0), pb = absolute(pb0), pc = absolute(_mm_add_epi16(pa0, pb0));
        const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        const __m128i predicted =
            choose(_mm_cmpeq_epi16(smallest, pa), a, choose(_mm_cmpeq_epi16(smallest, pb), b, c));
        const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(filtered)), zero);
        a = _mm_and_si128(_mm_add_epi16(d, predicted), lowByte);
        c = b;
        const quint32 pixel = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(a, a)));
        std::memcpy(x + i, &pixel, Bpp);
    }
}
#endif

void unfilterPaeth(uchar* x, const uchar* above, qsizetype size, int bpp) {
#if defined(__SSE2__)
    if (bpp == 3)
        return paethPixels<3>(x, above, size);
    if (bpp == 4)
        return paethPixels<4>(x, above, size);
#endif
    paethScalar(x, above, size, bpp);
}

// Undoes the filter of one row in place: `row` is its filter byte and the `size` bytes after it, `above`
// the unfiltered row before it (zeros for the first). False for an unknown filter.
bool unfilter(uchar* row, const uchar* above, qsizetype size, int bpp) {
    uchar* x = row + 1;
    switch (row[0]) {
    case 0:
        return true;
    case 1:
        for (qsizetype i = bpp; i < size; ++i)
            x[i] = uchar(x[i] + x[i - bpp]);
        return true;
    case 2:
        for (qsizetype i = 0; i < size; ++i)
            x[i] = uchar(x[i] + above[i]);
        return true;
    case 3:
        for (qsizetype i = 0; i < bpp; ++i)
            x[i] = uchar(x[i] + (above[i] >> 1));
        for (qsizetype i = bpp; i < size; ++i)
            x[i] = uchar(x[i] + ((x[i - bpp] + above[i]) >> 1));
        return true;
    case 4:
        unfilterPaeth(x, above, size, bpp);
        return true;
    default:
        return false;
    }
}

// Grey rows, with or without alpha, spread to RGB.
void greyToRgb(const uchar* grey, int width, int channels, uchar* rgb) {
    for (int x = 0; x < width; ++x, grey += channels, rgb += 3)
        rgb[0] = rgb[1] = rgb[2] = grey[0];
}

// Every row unfiltered in place; false for an unknown filter.
bool unfilterAll(const Header& header, uchar* rows) {
    const qsizetype size = qsizetype(header.width) * header.channels, stride = size + 1;
    const std::vector<uchar> zeros(size_t(size), 0);
    for (int y = 0; y < header.height; ++y) {
        uchar* row = rows + y * stride;
        if (!unfilter(row, y == 0 ? zeros.data() : row - stride + 1, size, header.channels))
            return false;
    }
    return true;
}

// The picture from its inflated, filtered rows, unfiltered one at a time as the compressor asks for them;
// with `encodeIf`, all of them first, and compressed only when it says so.
Result encodeRows(const Header& header, uchar* rows, const jpegwrite::Options& options, const EncodeIf& encodeIf) {
    const qsizetype size = qsizetype(header.width) * header.channels, stride = size + 1;
    if (encodeIf) {
        if (!unfilterAll(header, rows))
            return {};
        if (!encodeIf({rows + 1, stride, header.width, header.height, header.channels}))
            return {true, {}, true};
    }
    const std::vector<uchar> zeros(size_t(size), 0);
    std::vector<uchar> rgb(
        header.colourType == Grey || header.colourType == GreyAlpha ? size_t(header.width) * 3 : 0);
    bool damaged = false;
    const jpegwrite::RowSource source = [&](int y) -> const uchar* {
        uchar* row = rows + y * stride;
        const uchar* above = y == 0 ? zeros.data() : row - stride + 1;
        damaged = damaged || (!encodeIf && !unfilter(row, above, size, header.channels));
        if (rgb.empty())
            return row + 1;
        greyToRgb(row + 1, header.width, header.channels, rgb.data());
        return rgb.data();
    };
    const jpegwrite::RowLayout layout =
        header.colourType == Rgba ? jpegwrite::RowLayout::Rgbx : jpegwrite::RowLayout::Rgb;
    QByteArray jpeg = jpegwrite::EncodeRows(header.width, header.height, layout, source, options);
    if (damaged)
        return {};
    return {true, std::move(jpeg)};
}

Result convertDirectly(const Header& header, ChunkReader& chunks, const jpegwrite::Options& options,
                       const EncodeIf& encodeIf) {
    if (header.width < 1 || header.height < 1 || header.width > MaxSide || header.height > MaxSide)
        return {};
    const std::optional<std::vector<uchar>> data = imageData(chunks);
    const qint64 inflated = (qint64(header.width) * header.channels + 1) * header.height;
    if (!data || inflated > MaxInflatedBytes || inflated > qint64(data->size()) * MaxDeflateRatio)
        return {};
    const auto rows = std::make_unique_for_overwrite<uchar[]>(size_t(inflated));
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater)
        return {};
    size_t got = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(inflater, data->data(), data->size(), rows.get(), size_t(inflated), &got);
    libdeflate_free_decompressor(inflater);
    if (result != LIBDEFLATE_SUCCESS || got != size_t(inflated))
        return {};
    return encodeRows(header, rows.get(), options, encodeIf);
}

Result convertThroughQImage(const QByteArray& bytes, const jpegwrite::Options& options, const EncodeIf& encodeIf) {
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return {};
    if (encodeIf) {
        const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
        if (!encodeIf({pixels.constBits(), pixels.bytesPerLine(), pixels.width(), pixels.height(), 4}))
            return {true, {}, true};
    }
    return {true, jpegwrite::Encode(image, options)};
}

} // namespace

Result Convert(const QByteArray& bytes, const jpegwrite::Options& options, const EncodeIf& encodeIf) {
    if (!isPng(bytes))
        return convertThroughQImage(bytes, options, encodeIf);
    ChunkReader chunks(bytes);
    const std::optional<Chunk> first = chunks.next();
    if (!first)
        return {};
    if (const std::optional<Header> header = directHeader(*first))
        return convertDirectly(*header, chunks, options, encodeIf);
    return convertThroughQImage(bytes, options, encodeIf);
}

} // namespace pngtojpeg
