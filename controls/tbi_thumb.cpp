#include "controls/tbi_thumb.h"

#include "core/jpeg_scale.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

namespace {

QRect ToQRect(const core::Rect& r) {
    return QRect(r.left, r.top, r.width(), r.height());
}

// The border pixels of `r`: top, bottom, left and right strips one pixel thick.
QRegion BorderOf(const core::Rect& r) {
    if (r.width() <= 0 || r.height() <= 0)
        return {};
    QRegion border(r.left, r.top, r.width(), 1);
    border += QRect(r.left, r.bottom - 1, r.width(), 1);
    border += QRect(r.left, r.top, 1, r.height());
    border += QRect(r.right - 1, r.top, 1, r.height());
    return border;
}

// The caption's font: an 11-pixel character height in a plain sans face available on every install. Made
// once, since a page makes thousands of captions, and never destroyed: it must not outlive the application's
// font cache in a destructor that runs at exit.
const QFont& CaptionFont() {
    static const QFont* const font = [] {
        auto* f = new QFont(QStringLiteral("DejaVu Sans"));
        f->setPixelSize(11);
        f->setWeight(QFont::Normal);
        f->setItalic(false);
        f->setUnderline(false);
        f->setStrikeOut(false);
        return f;
    }();
    return *font;
}

} // namespace

// The tile erases its background in its parent's colour before it paints, as a windowed control does; being
// opaque, it also spares Qt from painting the tiles it covers (the page stacks all new tiles at one place).
tbi_thumb::tbi_thumb(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    resize(0, 0);
}

tbi_thumb::~tbi_thumb() = default;

void tbi_thumb::setPic(const TJPEGImage& source) {
    TilePicture picture;
    try {
        DecodeTilePicture(picture, source, fmypic.scale(), CurrentFrame());
    } catch (...) {
        Keep(std::move(picture));
        throw;
    }
    Keep(std::move(picture));
}

void tbi_thumb::setPicture(TilePicture picture) {
    Keep(std::move(picture));
}

void tbi_thumb::dropPicture() {
    FPicture.drawn = QImage();
    FPicture.fitted = false;
}

void tbi_thumb::Keep(TilePicture picture) {
    const TJPEGImage::Scale scale = picture.scale;
    FPicture = std::move(picture);
    fmypic = TJPEGImage();
    fmypic.setScale(scale);
}

core::Rect tbi_thumb::CurrentFrame() const {
    return core::Rect{hverge, topverge, width() - hverge, height() - bottomverge};
}

void tbi_thumb::CreateCaptionLabel() {
    Ffnlabel = new QLabel(this); // owned by the tile and its child: it takes over the tile's font
    const int oneLine = Ffnlabel->fontMetrics().height(); // one text line in the tile's font
    Ffnlabel->setGeometry(0, height() - bottomverge + CaptionGap, width(), oneLine);
    Ffnlabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Ffnlabel->setAutoFillBackground(false); // transparent: the tile's background shows through
    Ffnlabel->setFont(CaptionFont());
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    if (Ffnlabel->palette().color(QPalette::WindowText) != windowText) {
        QPalette palette = Ffnlabel->palette();
        palette.setColor(QPalette::WindowText, windowText);
        Ffnlabel->setPalette(palette);
    }
    Ffnlabel->setTextFormat(Qt::PlainText); // a file name is never markup
    Ffnlabel->setText(QFile::decodeName(QByteArray::fromStdString(caption)));
    // Mouse presses and double-clicks over the caption stay with the label.
    Ffnlabel->setAttribute(Qt::WA_NoMousePropagation);
    Ffnlabel->installEventFilter(this);
    Ffnlabel->show();
}

void tbi_thumb::Paint() {
    repaint();
}

void tbi_thumb::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    Paint(canvas);
    if (FHoverPaint)
        DrawOutline(canvas, FHoverPen);
    FHoverPaint = false;
}

void tbi_thumb::Paint(QPainter& canvas) {
    FFrameRect = CurrentFrame();
    DrawOutline(canvas, FrameColour);
    if (HasPicture())
        DrawPicture(canvas);
}

// The kept picture is normally the picture as drawn in this frame and is copied one to one. When the frame
// has changed since (other margins or size), the picture is placed anew from the kept one.
void tbi_thumb::DrawPicture(QPainter& canvas) {
    if (!FPicture.fitted) {
        // No place was known when the picture came: sample it now, and keep only that from now on.
        TilePicture fitted = KeepForFrame(FPicture.drawn, FPicture.scale, FFrameRect);
        if (fitted.fitted)
            FPicture = std::move(fitted);
    }
    const auto target =
        core::FitAndCentre(FPicture.decoded.width(), FPicture.decoded.height(), FFrameRect, 1);
    if (!target || target->width() <= 0 || target->height() <= 0)
        return;
    const QRect place = ToQRect(*target);
    if (place.size() == FPicture.drawn.size()) {
        canvas.drawImage(place.topLeft(), FPicture.drawn);
        return;
    }
    const bool smooth = canvas.testRenderHint(QPainter::SmoothPixmapTransform);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.drawImage(place, FPicture.drawn);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void tbi_thumb::DrawOutline(QPainter& canvas, QRgb colour) const {
    for (const QRect& strip : BorderOf(FFrameRect))
        canvas.fillRect(strip, QColor(colour));
}

// Redraws only the outline of the last painted frame, now. A later paint draws the frame colour again.
// When the window holds its repaints for a moment (the page does so while it makes and lays out tiles), the
// outline is drawn by the paint that follows.
void tbi_thumb::ShowHoverOutline(QRgb colour) {
    FHoverPen = colour;
    FHoverPaint = true; // cleared by the paint that draws it
    repaint(BorderOf(FFrameRect));
}

// The pointer moving between the body and the caption produces no leave for the tile (the label is a
// child), and the label's own enter turns the outline black: so it stays black anywhere over the tile
// and turns to the frame colour only when the tile itself is left.
void tbi_thumb::enterEvent(QEnterEvent*) {
    ShowHoverOutline(HoverColour);
}

void tbi_thumb::leaveEvent(QEvent*) {
    ShowHoverOutline(FrameColour);
}

bool tbi_thumb::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Ffnlabel && event->type() == QEvent::Enter)
        ShowHoverOutline(HoverColour);
    return QWidget::eventFilter(watched, event);
}

void tbi_thumb::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    if (!OnDblClick)
        return;
    // Copies: the listener may free this tile (a refill of the page).
    const TMyNotifyEvent handler = OnDblClick;
    handler(this, std::string(path));
}
