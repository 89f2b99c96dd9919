// The JPEG picture object over real files written by the project's own encoder.
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/jpeg_writer.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

using Scale = TJPEGImage::Scale;
using Performance = TJPEGImage::Performance;

constexpr Scale AllScales[] = {Scale::Full, Scale::Half, Scale::Quarter, Scale::Eighth};

const QColor Red(220, 30, 30), Green(30, 200, 40), Blue(30, 40, 210), White(255, 255, 255);

// Four flat quadrants: red, green / blue, white.
QImage quadrants(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, Red);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, White);
    return img;
}

QByteArray jpeg(int w, int h, const jpegwrite::Options& options = {}) {
    return jpegwrite::Encode(quadrants(w, h), options);
}

bool near(QRgb got, const QColor& want, int tolerance = 40) {
    return std::abs(qRed(got) - want.red()) <= tolerance &&
           std::abs(qGreen(got) - want.green()) <= tolerance &&
           std::abs(qBlue(got) - want.blue()) <= tolerance;
}

// The luma a JPEG encoder stores for a colour.
QColor greyOf(const QColor& c) {
    const int g = int(0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue() + 0.5);
    return QColor(g, g, g);
}

std::string describe(QRgb c) {
    return "rgb(" + std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," +
           std::to_string(qBlue(c)) + ")";
}

// Checks the centre of each quadrant of a decoded bitmap.
void expectQuadrants(const QImage& img, bool grey = false) {
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.format(), QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    const struct {
        int x, y;
        QColor colour;
    } probes[] = {{w / 4, h / 4, Red},
                  {3 * w / 4, h / 4, Green},
                  {w / 4, 3 * h / 4, Blue},
                  {3 * w / 4, 3 * h / 4, White}};
    for (const auto& p : probes) {
        const QColor want = grey ? greyOf(p.colour) : p.colour;
        EXPECT_TRUE(near(img.pixel(p.x, p.y), want))
            << "at " << p.x << "," << p.y << " got " << describe(img.pixel(p.x, p.y)) << " want "
            << describe(want.rgb());
    }
}

// Offsets of every marker FF xx of the given kind, walking segments and skipping entropy-coded data.
std::vector<qsizetype> markerOffsets(const QByteArray& b, uchar kind) {
    std::vector<qsizetype> found;
    qsizetype pos = 2; // after SOI
    while (pos + 3 < b.size()) {
        if (uchar(b[pos]) != 0xFF)
            return found;
        const uchar m = uchar(b[pos + 1]);
        if (m == kind)
            found.push_back(pos);
        if (m == 0xD9)
            return found;
        const int length = (uchar(b[pos + 2]) << 8) | uchar(b[pos + 3]);
        pos += 2 + length;
        if (m == 0xDA) { // entropy-coded data runs to the next marker that is not a stuffed 00 or a restart
            while (pos + 1 < b.size() &&
                   !(uchar(b[pos]) == 0xFF && uchar(b[pos + 1]) != 0 && (uchar(b[pos + 1]) & 0xF8) != 0xD0))
                ++pos;
        }
    }
    return found;
}

QByteArray withDeclaredSize(QByteArray b, int width, int height) {
    const auto sof = markerOffsets(b, 0xC0);
    EXPECT_EQ(sof.size(), 1u);
    const qsizetype at = sof.at(0) + 5; // FF C0, length (2), precision (1), then height, width
    b[at] = char(height >> 8);
    b[at + 1] = char(height & 0xFF);
    b[at + 2] = char(width >> 8);
    b[at + 3] = char(width & 0xFF);
    return b;
}

class Files {
public:
    std::string write(const std::string& name, const QByteArray& bytes) {
        const std::string path = path_(name);
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    std::string path_(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }

private:
    QTemporaryDir dir_;
};

template <class Op> int jpegErrorOf(Op op) {
    try {
        op();
    } catch (const EJPEG& e) {
        EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(e.code()));
        return e.code();
    }
    ADD_FAILURE() << "no EJPEG raised";
    return -1;
}

// ---- Sizes ---------------------------------------------------------------------------------------

struct SizeCase {
    int w, h;
    Scale scale;
    int sw, sh;
};

TEST(JpegImageSize, HeaderSizeAtEachScaleIsRoundedUpAndMatchesTheDecodedBitmap) {
    const SizeCase cases[] = {
        {17, 9, Scale::Full, 17, 9},
        {17, 9, Scale::Half, 9, 5},
        {17, 9, Scale::Quarter, 5, 3},
        {17, 9, Scale::Eighth, 3, 2},
        {1920, 1080, Scale::Full, 1920, 1080},
        {1920, 1080, Scale::Half, 960, 540},
        {1920, 1080, Scale::Quarter, 480, 270},
        {1920, 1080, Scale::Eighth, 240, 135},
        {1, 1, Scale::Eighth, 1, 1},
        {8, 8, Scale::Eighth, 1, 1},
        {9, 1, Scale::Eighth, 2, 1},
        {1366, 768, Scale::Eighth, 171, 96},
    };
    Files files;
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " / " + std::to_string(int(c.scale)));
        const std::string path = files.write("size.jpg", jpeg(c.w, c.h));
        TJPEGImage pic;
        pic.setScale(c.scale);
        pic.LoadFromFile(path);
        EXPECT_EQ(pic.Width(), c.sw);
        EXPECT_EQ(pic.Height(), c.sh);
        EXPECT_TRUE(pic.bitmap().isNull()) << "loading parses the header only";
        pic.DIBNeeded();
        EXPECT_EQ(pic.bitmap().size(), QSize(c.sw, c.sh));
        EXPECT_EQ(pic.Width(), c.sw);
        EXPECT_EQ(pic.Height(), c.sh);
    }
}

TEST(JpegImageSize, LoadsAPathWhoseBytesAreNotUtf8) {
    Files files;
    const std::string path = files.path_("caf\xe9.jpg");
    const QByteArray bytes = jpeg(30, 20);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
    TJPEGImage pic;
    pic.LoadFromFile(path);
    EXPECT_EQ(pic.Width(), 30);
}

// ---- Decoding ------------------------------------------------------------------------------------

TEST(JpegImageDecode, EachScaleAndPerformanceGivesTheRightColours) {
    const QByteArray bytes = jpeg(128, 96);
    for (Performance perf : {Performance::BestQuality, Performance::BestSpeed})
        for (Scale s : AllScales) {
            SCOPED_TRACE("scale 1/" + std::to_string(int(s)) +
                         (perf == Performance::BestSpeed ? " fast" : ""));
            TJPEGImage pic;
            pic.setPerformance(perf);
            pic.setScale(s);
            pic.LoadFromData(bytes);
            pic.DIBNeeded();
            EXPECT_EQ(pic.bitmap().width(), 128 / int(s));
            expectQuadrants(pic.bitmap());
        }
}

struct VariantCase {
    const char* name;
    jpegwrite::Options options;
    bool grey;
};

TEST(JpegImageDecode, GreyProgressiveCmykYcckAndRestartFilesDecode) {
    using jpegwrite::Colour;
    const VariantCase cases[] = {
        {"grey", {75, false, Colour::Grey, 0}, true},
        {"progressive", {75, true, Colour::Rgb, 0}, false},
        {"progressive grey", {75, true, Colour::Grey, 0}, true},
        {"cmyk", {90, false, Colour::Cmyk, 0}, false},
        {"ycck", {90, false, Colour::Ycck, 0}, false},
        {"progressive cmyk", {90, true, Colour::Cmyk, 0}, false},
        {"restart every row", {75, false, Colour::Rgb, 1}, false},
    };
    for (const VariantCase& c : cases)
        for (Scale s : {Scale::Full, Scale::Quarter}) {
            SCOPED_TRACE(std::string(c.name) + " 1/" + std::to_string(int(s)));
            TJPEGImage pic;
            pic.setScale(s);
            pic.LoadFromData(jpeg(96, 64, c.options));
            pic.DIBNeeded();
            EXPECT_EQ(pic.bitmap().size(), QSize(96 / int(s), 64 / int(s)));
            expectQuadrants(pic.bitmap(), c.grey);
        }
}

TEST(JpegImageDecode, AFileThatEndsEarlyDecodesWithTheRestFilledIn) {
    const QByteArray whole = jpeg(256, 256, {95, false, jpegwrite::Colour::Rgb, 0});
    for (Scale s : {Scale::Full, Scale::Eighth}) {
        TJPEGImage pic;
        pic.setScale(s);
        pic.LoadFromData(whole.left(whole.size() * 3 / 5));
        EXPECT_NO_THROW(pic.DIBNeeded());
        EXPECT_EQ(pic.Width(), 256 / int(s));
        EXPECT_TRUE(near(pic.bitmap().pixel(pic.Width() / 4, pic.Height() / 4), Red)) << "the top decoded";
    }
}

TEST(JpegImageDecode, SeparateObjectsDecodeOnSeparateThreadsAtOnce) {
    TJPEGImage source;
    source.LoadFromData(jpeg(320, 240, {75, true, jpegwrite::Colour::Rgb, 0}));
    std::vector<TJPEGImage> pics(8);
    for (size_t i = 0; i < pics.size(); ++i) {
        pics[i].setScale(AllScales[i % 4]);
        pics[i].setPerformance(i < 4 ? Performance::BestQuality : Performance::BestSpeed);
        pics[i].Assign(source); // all share one buffer
    }
    std::vector<std::thread> threads;
    for (TJPEGImage& pic : pics)
        threads.emplace_back([&pic] {
            for (int round = 0; round < 5; ++round) {
                pic.setScale(pic.scale() == Scale::Full ? Scale::Half : Scale::Full);
                pic.DIBNeeded();
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (const TJPEGImage& pic : pics)
        expectQuadrants(pic.bitmap());
}

// ---- Errors --------------------------------------------------------------------------------------

TEST(JpegImageErrors, AZeroByteFileLoadsAs0x0AndIsEmptyButFailsToDecode) {
    Files files;
    const std::string path = files.write("empty.jpg", {});
    TJPEGImage pic;
    pic.LoadFromFile(path);
    EXPECT_EQ(pic.Width(), 0);
    EXPECT_EQ(pic.Height(), 0);
    EXPECT_TRUE(pic.Empty());
    EXPECT_EQ(jpegErrorOf([&] { pic.DIBNeeded(); }), JERR_INPUT_EMPTY);
    QImage canvas(10, 10, QImage::Format_RGB32);
    QPainter painter(&canvas);
    EXPECT_EQ(jpegErrorOf([&] { pic.StretchDraw(painter, QRect(0, 0, 5, 5)); }), JERR_INPUT_EMPTY);
}

TEST(JpegImageErrors, APathThatIsNotARegularFileCannotBeOpened) {
    Files files;
    const std::string good = files.write("good.jpg", jpeg(40, 30));
    const std::string folder = files.path_("folder.jpg");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string fifo = files.path_("fifo.jpg"); // nobody writes to it: opening must not wait
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& path : {files.path_("missing.jpg"), folder, fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        TJPEGImage pic;
        pic.LoadFromFile(good);
        try {
            pic.LoadFromFile(path);
            ADD_FAILURE() << "opened";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
        }
        EXPECT_EQ(pic.Width(), 40) << "a failed open leaves the object as it was";
    }
}

// A good picture followed by a hole up to `size` bytes: a file as large as asked that costs no disk.
std::string sparsePicture(Files& files, const std::string& name, qint64 size) {
    const std::string path = files.write(name, jpeg(40, 30));
    EXPECT_EQ(::truncate(path.c_str(), off_t(size)), 0);
    return path;
}

// Loading reads at most the file bound: a file up to the bound loads (the bytes after the picture are
// ignored by the decoder), a larger one is refused with the open error naming it, without reading it.
TEST(JpegImageErrors, AFileLargerThanTheBoundIsRefused) {
    const struct {
        const char* name;
        qint64 size;
        bool loads;
    } cases[] = {
        {"at-bound.jpg", TJPEGImage::MaxFileBytes, true},
        {"one-byte-over.jpg", TJPEGImage::MaxFileBytes + 1, false},
        {"six-gib.jpg", qint64(6) << 30, false},
    };
    Files files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = sparsePicture(files, c.name, c.size);
        TJPEGImage pic;
        try {
            pic.LoadFromFile(path);
            EXPECT_TRUE(c.loads) << "loaded";
            EXPECT_EQ(pic.Width(), 40);
        } catch (const EFOpenError& e) {
            EXPECT_FALSE(c.loads) << "refused";
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
        }
    }
}

TEST(JpegImageErrors, DamagedHeadersRaiseTheDecodersMessageNumberAtLoad) {
    const QByteArray good = jpeg(40, 30);
    const struct {
        const char* name;
        QByteArray bytes;
        int code;
    } cases[] = {
        {"not a JPEG", QByteArray("this is no picture at all"), JERR_NO_SOI},
        {"only the start marker", good.left(2), JERR_NO_IMAGE},
        {"zero width", withDeclaredSize(good, 0, 30), JERR_EMPTY_IMAGE},
        {"bad precision",
         [&] {
             QByteArray b = good;
             b[markerOffsets(b, 0xC0).at(0) + 4] = 12;
             return b;
         }(),
         JERR_BAD_PRECISION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TJPEGImage pic;
        EXPECT_EQ(jpegErrorOf([&] { pic.LoadFromData(c.bytes); }), c.code);
    }
}

TEST(JpegImageErrors, APictureTooBigToDecodeIsRefusedAtLoad) {
    const QByteArray small = jpeg(16, 16);
    const struct {
        int w, h;
        bool refused;
    } cases[] = {{8192, 16384, false}, {8192, 16385, true}, {60000, 60000, true}, {65500, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const QByteArray bytes = withDeclaredSize(small, c.w, c.h);
        TJPEGImage pic;
        pic.setScale(Scale::Eighth); // the limit holds for the full size, whatever the scale
        if (!c.refused) {
            pic.LoadFromData(bytes);
            EXPECT_EQ(pic.Width(), (c.w + 7) / 8);
            continue;
        }
        EXPECT_EQ(jpegErrorOf([&] { pic.LoadFromData(bytes); }), JERR_IMAGE_TOO_BIG);
        EXPECT_EQ(jpegErrorOf([&] { pic.DIBNeeded(); }), JERR_IMAGE_TOO_BIG) << "and again when decoding";
        EXPECT_TRUE(pic.bitmap().isNull());
    }
}

TEST(JpegImageErrors, DamageAfterThePictureDataKeepsTheDecodedRows) {
    QByteArray b = jpeg(64, 48);
    const QByteArray sof = b.mid(markerOffsets(b, 0xC0).at(0), 19); // SOF0 of 3 components: 2 + 17 bytes
    b.insert(b.size() - 2, sof);                                    // a second frame header before EOI
    TJPEGImage pic;
    pic.LoadFromData(b);
    EXPECT_EQ(jpegErrorOf([&] { pic.DIBNeeded(); }), JERR_SOF_DUPLICATE);
    EXPECT_EQ(pic.Width(), 64);
    expectQuadrants(pic.bitmap());
    EXPECT_NO_THROW(pic.DIBNeeded()) << "the bitmap is held";
}

TEST(JpegImageErrors, DamageBeforeAnyRowLeavesANeutralBitmap) {
    QByteArray b = jpeg(64, 48, {75, true, jpegwrite::Colour::Rgb, 0});
    const auto scans = markerOffsets(b, 0xDA);
    ASSERT_GE(scans.size(), 2u);
    const qsizetype sos = scans[1];
    const int components = uchar(b[sos + 4]);
    b[sos + 5 + 2 * components + 1] = char(80); // spectral end past the last coefficient
    TJPEGImage pic;
    pic.LoadFromData(b);
    EXPECT_EQ(jpegErrorOf([&] { pic.DIBNeeded(); }), JERR_BAD_PROGRESSION);
    ASSERT_EQ(pic.bitmap().size(), QSize(64, 48));
    for (const QPoint p : {QPoint(0, 0), QPoint(63, 47), QPoint(20, 30)})
        EXPECT_EQ(pic.bitmap().pixel(p), qRgb(128, 128, 128));
}

// ---- Sharing and settings ------------------------------------------------------------------------

TEST(JpegImageAssign, SharesTheDataKeepsItsOwnSettingsAndCopiesOnlyADecodedBitmap) {
    Files files;
    const std::string first = files.write("first.jpg", jpeg(160, 120));
    const std::string second = files.write("second.jpg", jpegwrite::Encode([] {
                                               QImage i(80, 40, QImage::Format_RGB32);
                                               i.fill(Qt::black);
                                               return i;
                                           }()));
    TJPEGImage source;
    source.LoadFromFile(first);

    TJPEGImage tile;
    tile.setScale(Scale::Half);
    tile.setPerformance(Performance::BestSpeed);
    tile.Assign(source);
    EXPECT_EQ(tile.scale(), Scale::Half);
    EXPECT_EQ(tile.performance(), Performance::BestSpeed);
    EXPECT_TRUE(tile.bitmap().isNull()) << "the source held no bitmap";
    EXPECT_EQ(tile.Width(), 80);

    source.LoadFromFile(second); // the source gets fresh data; the tile keeps the first picture
    EXPECT_EQ(source.Width(), 80);
    tile.DIBNeeded();
    EXPECT_EQ(tile.bitmap().size(), QSize(80, 60));
    expectQuadrants(tile.bitmap());

    source.DIBNeeded();
    TJPEGImage copy;
    copy.setScale(Scale::Eighth);
    copy.Assign(source);
    EXPECT_EQ(copy.scale(), Scale::Eighth);
    EXPECT_EQ(copy.bitmap().size(), QSize(80, 40)) << "the source's bitmap, as decoded there";
    EXPECT_EQ(copy.Width(), 80);
}

TEST(JpegImageSettings, ADifferentValueDropsTheBitmapTheSameValueKeepsIt) {
    const QByteArray bytes = jpeg(64, 32);
    const struct {
        const char* name;
        void (*change)(TJPEGImage&);
        bool dropped;
        int width;
    } cases[] = {
        {"same scale", [](TJPEGImage& p) { p.setScale(Scale::Full); }, false, 64},
        {"other scale", [](TJPEGImage& p) { p.setScale(Scale::Quarter); }, true, 16},
        {"same performance", [](TJPEGImage& p) { p.setPerformance(Performance::BestQuality); }, false, 64},
        {"other performance", [](TJPEGImage& p) { p.setPerformance(Performance::BestSpeed); }, true, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TJPEGImage pic;
        pic.LoadFromData(bytes);
        pic.DIBNeeded();
        c.change(pic);
        EXPECT_EQ(pic.bitmap().isNull(), c.dropped);
        EXPECT_EQ(pic.Width(), c.width);
    }
}

TEST(JpegImageSettings, EmptyAndReleasingTheCompressedData) {
    TJPEGImage pic;
    EXPECT_TRUE(pic.Empty());
    pic.LoadFromData(jpeg(24, 16));
    EXPECT_FALSE(pic.Empty());

    TJPEGImage undecoded;
    undecoded.Assign(pic);
    undecoded.ReleaseCompressedData();
    EXPECT_TRUE(undecoded.Empty()) << "no data and no bitmap";

    pic.DIBNeeded();
    pic.ReleaseCompressedData();
    EXPECT_FALSE(pic.Empty()) << "the bitmap stays";
    EXPECT_EQ(pic.Width(), 24);
    QImage canvas(24, 16, QImage::Format_RGB32);
    QPainter painter(&canvas);
    EXPECT_NO_THROW(pic.StretchDraw(painter, canvas.rect()));
}

// ---- Drawing -------------------------------------------------------------------------------------

TEST(JpegImageDraw, StretchDrawRepeatsPixelsWithoutSmoothingInsideTheTarget) {
    QImage src(16, 16, QImage::Format_RGB32);
    src.fill(Qt::white);
    QPainter(&src).fillRect(0, 0, 8, 16, Qt::black);
    TJPEGImage pic;
    pic.LoadFromData(jpegwrite::Encode(src, {100, false, jpegwrite::Colour::Grey, 0}));

    QImage canvas(50, 30, QImage::Format_RGB32);
    canvas.fill(QColor(0, 0, 255));
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        pic.StretchDraw(painter, QRect(5, 5, 32, 16));
        EXPECT_TRUE(painter.testRenderHint(QPainter::SmoothPixmapTransform))
            << "the painter's hint is restored";
    }
    EXPECT_FALSE(pic.bitmap().isNull()) << "drawing decoded";
    EXPECT_TRUE(near(canvas.pixel(5 + 15, 10), Qt::black, 10)) << describe(canvas.pixel(20, 10));
    EXPECT_TRUE(near(canvas.pixel(5 + 16, 10), Qt::white, 10)) << describe(canvas.pixel(21, 10));
    EXPECT_EQ(canvas.pixel(4, 10), qRgb(0, 0, 255)) << "outside the target";
    EXPECT_EQ(canvas.pixel(37, 10), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(20, 21), qRgb(0, 0, 255));
    EXPECT_TRUE(near(canvas.pixel(36, 20), Qt::white, 10));
}

} // namespace
