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

// The caption's font: an 11-pixel character height in a plain sans face available on every install.
QFont CaptionFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

} // namespace

void DecodeTilePicture(TJPEGImage& target, const TJPEGImage& source) {
    target.setScale(core::TileScaleFor(source.Width(), source.Height(), target.scale()));
    target.Assign(source);
    try {
        target.DIBNeeded();
    } catch (...) {
        target.ReleaseCompressedData(); // keep the part decoded before the damage, nothing more
        throw;
    }
    target.ReleaseCompressedData();
}

tbi_thumb::tbi_thumb(QWidget* parent) : QWidget(parent) {
    resize(0, 0);
}

tbi_thumb::~tbi_thumb() = default;

void tbi_thumb::setPic(const TJPEGImage& source) {
    DecodeTilePicture(fmypic, source);
}

void tbi_thumb::setDecodedPicture(const TJPEGImage& decoded) {
    fmypic.setScale(decoded.scale());
    fmypic.Assign(decoded);
    fmypic.ReleaseCompressedData();
}

void tbi_thumb::CreateCaptionLabel() {
    Ffnlabel = new QLabel(this); // owned by the tile and its child: it takes over the tile's font
    const int oneLine = Ffnlabel->fontMetrics().height(); // one text line in the tile's font
    Ffnlabel->setGeometry(0, height() - bottomverge + CaptionGap, width(), oneLine);
    Ffnlabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Ffnlabel->setAutoFillBackground(false); // transparent: the tile's background shows through
    Ffnlabel->setFont(CaptionFont());
    QPalette palette = Ffnlabel->palette();
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    Ffnlabel->setPalette(palette);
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
}

void tbi_thumb::Paint(QPainter& canvas) {
    FFrameRect = core::Rect{hverge, topverge, width() - hverge, height() - bottomverge};
    DrawOutline(canvas, FrameColour);
    if (fmypic.Empty())
        return;
    const auto target = core::FitAndCentre(fmypic.Width(), fmypic.Height(), FFrameRect, 1);
    if (target && target->width() > 0 && target->height() > 0)
        fmypic.StretchDraw(canvas, ToQRect(*target));
}

void tbi_thumb::DrawOutline(QPainter& canvas, QRgb colour) const {
    for (const QRect& strip : BorderOf(FFrameRect))
        canvas.fillRect(strip, QColor(colour));
}

// Redraws only the outline of the last painted frame, now. A later paint draws the frame colour again.
void tbi_thumb::ShowHoverOutline(QRgb colour) {
    FHoverPen = colour;
    FHoverPaint = true;
    repaint(BorderOf(FFrameRect));
    FHoverPaint = false;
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
