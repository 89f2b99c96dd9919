// The thumbnail tile on the offscreen platform: placement of the picture, scale choice, memory kept,
// hover outline, double-click and the caption label.
#include "controls/tbi_thumb.h"
#include "platform/pictures/jpeg_writer.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <optional>
#include <set>

using Scale = TJPEGImage::Scale;
using core::Rect;

Q_DECLARE_METATYPE(core::Rect)

namespace {

constexpr QRgb PictureColour = qRgb(30, 90, 200);

QByteArray SolidJpeg(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(PictureColour);
    jpegwrite::Options options;
    options.quality = 95;
    return jpegwrite::Encode(image, options);
}

TJPEGImage Loaded(const QByteArray& data) {
    TJPEGImage jpeg;
    jpeg.LoadFromData(data);
    return jpeg;
}

TJPEGImage Loaded(int w, int h) {
    return Loaded(SolidJpeg(w, h));
}

// A baseline file whose picture data is whole but is followed by a second frame header: every row
// decodes, then the decoder stops with an error.
QByteArray JpegFailingAfterItsRows(int w, int h) {
    QByteArray data = SolidJpeg(w, h);
    const qsizetype sof = data.indexOf(QByteArray("\xff\xc0", 2));
    const int length = (uchar(data[sof + 2]) << 8) | uchar(data[sof + 3]);
    data.insert(data.size() - 2, data.mid(sof, 2 + length));
    return data;
}

// Whether `jpeg` still holds compressed data: a copy without its bitmap is then not empty.
bool HoldsCompressedData(const TJPEGImage& jpeg) {
    TJPEGImage probe = jpeg;
    probe.setScale(jpeg.scale() == Scale::Full ? Scale::Half : Scale::Full); // drops the bitmap
    return !probe.Empty();
}

bool IsPicture(QRgb p) {
    return qAbs(qRed(p) - qRed(PictureColour)) < 12 && qAbs(qGreen(p) - qGreen(PictureColour)) < 12 &&
           qAbs(qBlue(p) - qBlue(PictureColour)) < 12;
}

// The bounding rectangle of the picture's pixels; nullopt when none is drawn.
std::optional<Rect> PictureBounds(const QImage& shot) {
    std::optional<Rect> r;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (!IsPicture(shot.pixel(x, y)))
                continue;
            if (!r)
                r = Rect{x, y, x + 1, y + 1};
            r = Rect{std::min(r->left, x), std::min(r->top, y), std::max(r->right, x + 1),
                     std::max(r->bottom, y + 1)};
        }
    return r;
}

// The colours found on the border pixels of `r` (offset by `origin`) in `shot`.
std::set<QRgb> BorderColours(const QImage& shot, const Rect& r, QPoint origin = {}) {
    std::set<QRgb> colours;
    for (int x = r.left; x < r.right; ++x)
        for (int y : {r.top, r.bottom - 1})
            colours.insert(shot.pixel(origin + QPoint(x, y)) | 0xff000000);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x : {r.left, r.right - 1})
            colours.insert(shot.pixel(origin + QPoint(x, y)) | 0xff000000);
    return colours;
}

// Two names, not two overloads of one: a braced list would fit both (a Rect, and a set of colours).
QString BoundsText(const std::optional<Rect>& r) {
    return r ? QStringLiteral("(%1, %2, %3, %4)").arg(r->left).arg(r->top).arg(r->right).arg(r->bottom)
             : QStringLiteral("nothing");
}

QString ColoursText(const std::set<QRgb>& colours) {
    QStringList names;
    for (QRgb c : colours)
        names << QColor(c).name();
    return names.join(' ');
}

const QString FrameOnly = ColoursText({tbi_thumb::FrameColour});
const QString HoverOnly = ColoursText({tbi_thumb::HoverColour});
const Rect StandardFrame{15, 5, 137, 97};

// A white page with one tile set up the way the thumbnail page sets its tiles up.
struct Page {
    QWidget window;
    tbi_thumb* tile;

    Page() : tile(new tbi_thumb(&window)) {
        QPalette white = window.palette();
        white.setColor(QPalette::Window, Qt::white);
        window.setPalette(white);
        window.setAutoFillBackground(true);
        window.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
        window.resize(320, 200);
        tile->thumbwidth = 120;
        tile->thumbheight = 90;
        tile->hverge = 15;
        tile->topverge = 5;
        tile->bottomverge = 40;
        tile->setGeometry(20, 10, tile->thumbwidth + 2 * tile->hverge + 2,
                          tile->thumbheight + tile->topverge + tile->bottomverge + 2);
        tile->path = "/store/scrnsav/2024-05-01/14-30-05.jpg";
        tile->caption = "14:30:05";
        tile->CreateCaptionLabel();
    }

    bool show() {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // What the window shows now, read from its back buffer (grab() would paint the tile afresh).
    QImage onScreen() const { return window.screen()->grabWindow(window.winId()).toImage(); }

    QString outlineOnScreen() const {
        return ColoursText(BorderColours(onScreen(), StandardFrame, tile->pos()));
    }
};

} // namespace

class TstThumb : public QObject {
    Q_OBJECT
private slots:
    void placesThePictureInTheFrame_data();
    void placesThePictureInTheFrame();
    void choosesTheDecodeScale_data();
    void choosesTheDecodeScale();
    void keepsOnlyWhatItDraws_data();
    void keepsOnlyWhatItDraws();
    void keepsWhatDecodedBeforeAnError();
    void showsAPictureDecodedElsewhereLikeItsOwn();
    void outlinesTheTileUnderThePointer();
    void reportsDoubleClicksOnItsBody_data();
    void reportsDoubleClicksOnItsBody();
    void placesTheCaptionUnderTheFrame();
};

void TstThumb::placesThePictureInTheFrame_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<Scale>("scale");
    QTest::addColumn<QSize>("decoded");
    QTest::addColumn<Rect>("drawn");
    QTest::newRow("320x240") << 320 << 240 << Scale::Half << QSize(160, 120) << Rect{16, 6, 136, 96};
    QTest::newRow("640x480") << 640 << 480 << Scale::Quarter << QSize(160, 120) << Rect{16, 6, 136, 96};
    QTest::newRow("800x600") << 800 << 600 << Scale::Eighth << QSize(100, 75) << Rect{26, 13, 126, 88};
    QTest::newRow("1024x768") << 1024 << 768 << Scale::Eighth << QSize(128, 96) << Rect{16, 6, 136, 96};
    QTest::newRow("1280x1024") << 1280 << 1024 << Scale::Eighth << QSize(160, 128) << Rect{20, 6, 132, 96};
    QTest::newRow("1920x1080") << 1920 << 1080 << Scale::Eighth << QSize(240, 135) << Rect{16, 17, 136, 84};
    QTest::newRow("200x100") << 200 << 100 << Scale::Full << QSize(200, 100) << Rect{16, 21, 136, 81};
    QTest::newRow("exactly the target")
        << 960 << 720 << Scale::Eighth << QSize(120, 90) << Rect{16, 6, 136, 96};
}

void TstThumb::placesThePictureInTheFrame() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(Scale, scale);
    QFETCH(QSize, decoded);
    QFETCH(Rect, drawn);
    Page page;
    const QImage before = page.tile->grab().toImage();
    QCOMPARE(BoundsText(PictureBounds(before)), BoundsText(std::nullopt));
    QCOMPARE(ColoursText(BorderColours(before, StandardFrame)), FrameOnly);

    page.tile->setPic(Loaded(w, h));
    QCOMPARE(page.tile->fmypic.scale(), scale);
    QCOMPARE(QSize(page.tile->PictureWidth(), page.tile->PictureHeight()), decoded);
    const QImage shot = page.tile->grab().toImage();
    QCOMPARE(BoundsText(page.tile->FrameRect()), BoundsText(StandardFrame));
    QCOMPARE(BoundsText(PictureBounds(shot)), BoundsText(drawn));
    QCOMPARE(ColoursText(BorderColours(shot, StandardFrame)), FrameOnly);
}

void TstThumb::choosesTheDecodeScale_data() {
    QTest::addColumn<QSize>("earlier"); // a picture the tile had before; empty for a fresh tile
    QTest::addColumn<QSize>("file");
    QTest::addColumn<Scale>("scale");
    QTest::newRow("sum 325") << QSize() << QSize(200, 125) << Scale::Full;
    QTest::newRow("sum 326") << QSize() << QSize(201, 125) << Scale::Half;
    QTest::newRow("sum 650") << QSize() << QSize(400, 250) << Scale::Half;
    QTest::newRow("sum 651") << QSize() << QSize(400, 251) << Scale::Quarter;
    QTest::newRow("sum 1300") << QSize() << QSize(800, 500) << Scale::Quarter;
    QTest::newRow("sum 1301") << QSize() << QSize(800, 501) << Scale::Eighth;
    QTest::newRow("small after large") << QSize(1920, 1080) << QSize(200, 100) << Scale::Eighth;
    QTest::newRow("smaller after large") << QSize(1920, 1080) << QSize(400, 250) << Scale::Half;
}

void TstThumb::choosesTheDecodeScale() {
    QFETCH(QSize, earlier);
    QFETCH(QSize, file);
    QFETCH(Scale, scale);
    tbi_thumb tile;
    if (!earlier.isEmpty())
        tile.setPic(Loaded(earlier.width(), earlier.height()));
    tile.setPic(Loaded(file.width(), file.height()));
    QCOMPARE(tile.fmypic.scale(), scale);
    QCOMPARE(tile.PictureWidth(), core::ScaledSize(file.width(), scale));
    QCOMPARE(tile.PictureHeight(), core::ScaledSize(file.height(), scale));
}

// A picture with detail in every pixel, so that any difference in sampling shows.
QByteArray DetailedJpeg(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255));
    jpegwrite::Options options;
    options.quality = 95;
    return jpegwrite::Encode(image, options);
}

// After its picture is given, a tile keeps only the picture as drawn in its frame (and the decoded size),
// and paints exactly what a stretch-draw of the whole decoded picture into that place paints. The source
// keeps its own data intact.
void TstThumb::keepsOnlyWhatItDraws_data() {
    QTest::addColumn<QSize>("file");
    QTest::addColumn<QSize>("kept");
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(120, 67);
    QTest::newRow("1280x1024") << QSize(1280, 1024) << QSize(112, 90);
    QTest::newRow("800x600, natural size") << QSize(800, 600) << QSize(100, 75);
    QTest::newRow("200x100, enlarged") << QSize(200, 100) << QSize(120, 60);
}

void TstThumb::keepsOnlyWhatItDraws() {
    QFETCH(QSize, file);
    QFETCH(QSize, kept);
    const TJPEGImage source = Loaded(DetailedJpeg(file.width(), file.height()));
    Page page;
    page.tile->setPic(source);
    QCOMPARE(page.tile->keptPicture().drawn.size(), kept);
    QVERIFY(page.tile->fmypic.Empty());
    QVERIFY(page.tile->keptPicture().drawn.sizeInBytes() <= 64 * 1024);

    TJPEGImage direct;
    direct.setScale(page.tile->fmypic.scale());
    direct.Assign(source);
    const QImage shot = page.tile->grab().toImage();
    QImage expected(shot.size(), shot.format());
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.fillRect(QRect(15, 5, 122, 92), QColor(tbi_thumb::FrameColour));
    painter.fillRect(QRect(16, 6, 120, 90), Qt::white);
    const auto place = core::FitAndCentre(direct.Width(), direct.Height(), StandardFrame, 1);
    direct.StretchDraw(painter, QRect(place->left, place->top, place->width(), place->height()));
    painter.end();
    const QRect aboveCaption(0, 0, shot.width(), StandardFrame.bottom);
    QCOMPARE(shot.copy(aboveCaption), expected.copy(aboveCaption));

    // Other margins later: the picture is placed anew from what the tile kept.
    Page solid;
    solid.tile->setPic(Loaded(file.width(), file.height()));
    solid.tile->hverge = 5;
    solid.tile->bottomverge = 20;
    const auto wider = core::FitAndCentre(solid.tile->PictureWidth(), solid.tile->PictureHeight(),
                                          solid.tile->CurrentFrame(), 1);
    QCOMPARE(BoundsText(PictureBounds(solid.tile->grab().toImage())), BoundsText(wider));

    TJPEGImage fromSource;
    fromSource.Assign(source);
    fromSource.DIBNeeded();
    QCOMPARE(fromSource.bitmap().size(), file);
}

void TstThumb::keepsWhatDecodedBeforeAnError() {
    Page page;
    bool thrown = false;
    try {
        page.tile->setPic(Loaded(JpegFailingAfterItsRows(960, 720)));
    } catch (const EJPEG&) {
        thrown = true;
    }
    QVERIFY(thrown);
    QCOMPARE(page.tile->keptPicture().drawn.size(), QSize(120, 90));
    QVERIFY(!HoldsCompressedData(page.tile->fmypic));
    QCOMPARE(BoundsText(PictureBounds(page.tile->grab().toImage())), BoundsText(Rect{16, 6, 136, 96}));
}

// A picture decoded away from the tile (as a worker would) looks exactly like one the tile decoded.
void TstThumb::showsAPictureDecodedElsewhereLikeItsOwn() {
    for (const QSize& size : {QSize(1920, 1080), QSize(200, 100)}) {
        const TJPEGImage source = Loaded(size.width(), size.height());
        Page own, handed;
        own.tile->setPic(source);
        TilePicture decoded;
        DecodeTilePicture(decoded, source, handed.tile->fmypic.scale(), handed.tile->CurrentFrame());
        handed.tile->setPicture(std::move(decoded));
        QCOMPARE(handed.tile->fmypic.scale(), own.tile->fmypic.scale());
        QCOMPARE(handed.tile->grab().toImage(), own.tile->grab().toImage());
    }
}

void TstThumb::outlinesTheTileUnderThePointer() {
    Page page;
    page.tile->setPic(Loaded(800, 600));
    QVERIFY(page.show());
    const QPoint body = page.tile->pos() + QPoint(76, 50);
    const QPoint caption = page.tile->pos() + page.tile->Ffnlabel->geometry().center();
    const QPoint outside = page.tile->pos() + QPoint(76, 150);
    QCOMPARE(page.outlineOnScreen(), FrameOnly);

    QTest::mouseMove(&page.window, body);
    QCOMPARE(page.outlineOnScreen(), HoverOnly);
    QTest::mouseMove(&page.window, caption);
    QCOMPARE(page.outlineOnScreen(), HoverOnly);
    QTest::mouseMove(&page.window, body);
    QCOMPARE(page.outlineOnScreen(), HoverOnly);
    QTest::mouseMove(&page.window, outside);
    QCOMPARE(page.outlineOnScreen(), FrameOnly);

    // A paint while the pointer is over the tile draws the frame colour; the next enter turns it black.
    QTest::mouseMove(&page.window, body);
    page.tile->Paint();
    QCOMPARE(page.outlineOnScreen(), FrameOnly);
    QVERIFY(PictureBounds(page.onScreen()).has_value());
    QTest::mouseMove(&page.window, caption);
    QCOMPARE(page.outlineOnScreen(), HoverOnly);
    QTest::mouseMove(&page.window, outside);
    QCOMPARE(page.outlineOnScreen(), FrameOnly);
}

void TstThumb::reportsDoubleClicksOnItsBody_data() {
    QTest::addColumn<bool>("onCaption");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("reported");
    QTest::newRow("left on the body") << false << Qt::LeftButton << true;
    QTest::newRow("right on the body") << false << Qt::RightButton << false;
    QTest::newRow("left on the caption") << true << Qt::LeftButton << false;
}

void TstThumb::reportsDoubleClicksOnItsBody() {
    QFETCH(bool, onCaption);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, reported);
    Page page;
    QVERIFY(page.show());
    std::vector<std::pair<QObject*, std::string>> calls;
    page.tile->OnDblClick = [&](QObject* sender, const std::string& path) {
        calls.emplace_back(sender, path);
    };
    QWidget* target = onCaption ? static_cast<QWidget*>(page.tile->Ffnlabel) : page.tile;
    QTest::mouseDClick(target, button, {}, onCaption ? target->rect().center() : QPoint(76, 50));
    if (!reported) {
        QVERIFY(calls.empty());
        return;
    }
    QCOMPARE(calls.size(), size_t(1));
    QCOMPARE(calls[0].first, static_cast<QObject*>(page.tile));
    QCOMPARE(QByteArray::fromStdString(calls[0].second), QByteArray::fromStdString(page.tile->path));
}

void TstThumb::placesTheCaptionUnderTheFrame() {
    Page page;
    const QLabel* label = page.tile->Ffnlabel;
    QVERIFY(label && label->parent() == page.tile);
    const int oneLine = QFontMetrics(page.window.font()).height();
    QCOMPARE(label->geometry(), QRect(0, 101, 152, oneLine));
    QCOMPARE(label->text(), QStringLiteral("14:30:05"));
    QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::Alignment(Qt::AlignHCenter));
    QVERIFY(!label->autoFillBackground());
    QCOMPARE(label->font().pixelSize(), 11);

    page.tile->caption = "15:00:00"; // a stored value: the label keeps its text
    QCOMPARE(label->text(), QStringLiteral("14:30:05"));
    qInfo("caption line height in the tiles' font: %d px", oneLine);
}

QTEST_MAIN(TstThumb)
#include "tst_thumb.moc"
