#include "ui/window/image_lists.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&)>;

QPixmap Draw(QSize size, const Drawing& draw) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    if (draw) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    return pixmap;
}

const QColor Outline(90, 70, 20);
const QColor FolderBack(214, 170, 60);
const QColor FolderFront(250, 214, 110);

void ClosedFolder(QPainter& p) {
    p.setPen(Outline);
    p.setBrush(FolderBack);
    p.drawRect(QRectF(1.5, 3.5, 5, 2));
    p.setBrush(FolderFront);
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
}

void OpenFolder(QPainter& p) {
    p.setPen(Outline);
    p.setBrush(FolderBack);
    p.drawRect(QRectF(1.5, 3.5, 12, 10));
    QPainterPath flap;
    flap.moveTo(1.5, 13.5);
    flap.lineTo(4.5, 7.5);
    flap.lineTo(15.5, 7.5);
    flap.lineTo(12.5, 13.5);
    flap.closeSubpath();
    p.setBrush(FolderFront);
    p.drawPath(flap);
}

void Landscape(QPainter& p, const QRectF& r) {
    p.setPen(QColor(40, 40, 90));
    p.setBrush(QColor(150, 200, 250));
    p.drawRect(r);
    QPainterPath hill;
    hill.moveTo(r.left(), r.bottom());
    hill.lineTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.45);
    hill.lineTo(r.left() + r.width() * 0.65, r.top() + r.height() * 0.7);
    hill.lineTo(r.right(), r.top() + r.height() * 0.5);
    hill.lineTo(r.right(), r.bottom());
    hill.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 150, 60));
    p.drawPath(hill);
}

void FolderWithPicture(QPainter& p) {
    ClosedFolder(p);
    Landscape(p, QRectF(6.5, 7.5, 7, 5));
}

void ClockFace(QPainter& p) {
    p.setPen(QColor(30, 30, 30));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
}

void Page(QPainter& p) {
    p.setPen(QColor(80, 80, 80));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 1.5, 9, 13));
}

// A landscape with arrows at its corners, pointing out (`outwards`) or in.
void CornerArrows(QPainter& p, bool outwards) {
    Landscape(p, QRectF(6.5, 6.5, 11, 11));
    p.setPen(QPen(QColor(20, 90, 20), 2));
    const QPointF corners[] = {{2, 2}, {22, 2}, {2, 22}, {22, 22}};
    for (const QPointF& c : corners) {
        const QPointF inner(c.x() < 12 ? 6 : 18, c.y() < 12 ? 6 : 18);
        const QPointF tip = outwards ? c : inner, tail = outwards ? inner : c;
        p.drawLine(tail, tip);
        const QPointF back = (tail - tip) / 2.5;
        p.drawLine(tip, tip + QPointF(back.x(), 0));
        p.drawLine(tip, tip + QPointF(0, back.y()));
    }
}

// A window: a frame with a title bar, white inside.
void Window(QPainter& p, const QRectF& r) {
    p.setPen(QColor(40, 40, 70));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 180));
    p.drawRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 0.5, 3.5));
}

void ArrowHead(QPainter& p, QPointF tip, QPointF direction, double size) {
    const double length = std::hypot(direction.x(), direction.y());
    const QPointF d = direction / length, n(-d.y(), d.x());
    const QPointF back = tip - d * size;
    p.drawPolygon(QPolygonF({tip, back + n * size * 0.6, back - n * size * 0.6}));
}

void TiledWindow(QPainter& p) {
    Window(p, QRectF(1.5, 3.5, 21, 17));
    const QColor tiles[] = {QColor(220, 60, 60),  QColor(60, 170, 60),  QColor(240, 190, 40),
                            QColor(60, 120, 220), QColor(170, 80, 200), QColor(40, 180, 190)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(tiles[i]);
        p.drawRect(QRectF(4 + (i % 3) * 6, 9.5 + (i / 3) * 5, 4.5, 3.5));
    }
}

void PowerSymbol(QPainter& p) {
    p.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(4, 5, 16, 16), 120 * 16, -240 * 16);
    p.drawLine(QPointF(12, 2.5), QPointF(12, 12));
}

void RedCross(QPainter& p) {
    p.setPen(QPen(QColor(200, 30, 30), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(19, 19));
    p.drawLine(QPointF(19, 5), QPointF(5, 19));
}

void WindowArrowOut(QPainter& p) {
    Window(p, QRectF(1.5, 6.5, 15, 15));
    const QColor green(20, 140, 40);
    p.setPen(QPen(green, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 14), QPointF(19, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    ArrowHead(p, QPointF(22.5, 1.5), QPointF(1, -1), 7);
}

// A green arc of a circle around `centre` with an arrow head at its end.
void CircularArrow(QPainter& p, QPointF centre, double radius, int startDegrees, int spanDegrees) {
    const QColor green(20, 150, 40);
    p.setPen(QPen(green, 2, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.drawArc(box, startDegrees * 16, spanDegrees * 16);
    const double end = (startDegrees + spanDegrees) * M_PI / 180;
    const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    const double sign = spanDegrees > 0 ? 1 : -1;
    const QPointF tangent(-std::sin(end) * sign, -std::cos(end) * sign);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    ArrowHead(p, tip + tangent * 2.5, tangent, 5);
}

void ClockWithArrow(QPainter& p) {
    p.setPen(QColor(30, 30, 30));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(5.5, 5.5, 13, 13));
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.drawLine(QPointF(12, 12), QPointF(12, 8));
    p.drawLine(QPointF(12, 12), QPointF(15, 13));
    CircularArrow(p, QPointF(12, 12), 10, 200, -280);
}

void Sheet(QPainter& p) {
    p.setPen(QColor(80, 80, 80));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 15, 21));
    p.setPen(QColor(170, 170, 170));
    for (double y = 5.5; y < 20; y += 3)
        p.drawLine(QPointF(7, y), QPointF(17, y));
}

void SheetWithArrows(QPainter& p) {
    Sheet(p);
    CircularArrow(p, QPointF(12, 12), 6, 90, 150);
    CircularArrow(p, QPointF(12, 12), 6, 270, 150);
}

void SheetWithTick(QPainter& p) {
    Sheet(p);
    QPainterPath tick;
    tick.moveTo(7, 12);
    tick.lineTo(11, 17);
    tick.lineTo(19, 6);
    p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

// A green disc with a white arrow pointing right (`right`) or left.
void DiscArrow(QPainter& p, bool right) {
    p.setPen(QColor(10, 100, 30));
    p.setBrush(QColor(40, 170, 60));
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    const double s = right ? 1 : -1;
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(12 - 6 * s, 12), QPointF(12 + 2 * s, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    ArrowHead(p, QPointF(12 + 7 * s, 12), QPointF(s, 0), 6.5);
}

// The letter logo on a blue ground, filling `size`.
QPixmap Logo(QSize size) {
    return Draw(size, [size](QPainter& p) {
        const QRectF area(2, 2, size.width() - 4, size.height() - 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 80, 160));
        p.drawRoundedRect(area, 4, 4);
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.drawText(area, Qt::AlignCenter, QStringLiteral("V"));
    });
}

// The program icon in a 32 x 32 design space: a monitor with a clock on its lower right. The same shapes
// stand in qnview.svg for the desktop menu.
void ProgramIconShapes(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3c, 0x3c, 0x46));
    p.drawRoundedRect(QRectF(2, 4, 28, 20), 2, 2);
    p.setBrush(QColor(0x7a, 0xb8, 0xf0));
    p.drawRect(QRectF(4, 6, 24, 16));
    p.setBrush(QColor(0x5a, 0x5a, 0x64));
    p.drawRect(QRectF(13, 24, 6, 3));
    p.drawRect(QRectF(9, 27, 14, 2));
    p.setPen(QPen(QColor(0x1e, 0x1e, 0x28), 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(23, 19), 7, 7);
    p.setPen(QPen(QColor(0x1e, 0x1e, 0x28), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(23, 19), QPointF(23, 14.5));
    p.drawLine(QPointF(23, 19), QPointF(26.5, 20.5));
}

} // namespace

QImage DrawProgramIconImage(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 32.0, side / 32.0);
    ProgramIconShapes(painter);
    return image;
}

QIcon DrawProgramIcon() {
    QIcon icon;
    for (const int side : {16, 32})
        icon.addPixmap(QPixmap::fromImage(DrawProgramIconImage(side)));
    return icon;
}

TImageList DrawTreeImages() {
    const QSize size(16, 16);
    const Drawing drawings[] = {ClockFace,
                                OpenFolder,
                                FolderWithPicture,
                                ClosedFolder,
                                [](QPainter& p) { Landscape(p, QRectF(1.5, 3.5, 13, 10)); },
                                Page};
    TImageList list{size, {}};
    for (const Drawing& d : drawings)
        list.images.append(Draw(size, d));
    return list;
}

TImageList DrawToolbarImages() {
    const QSize size(24, 24);
    const Drawing drawings[] = {TiledWindow,
                                PowerSymbol,
                                RedCross,
                                WindowArrowOut,
                                ClockWithArrow,
                                SheetWithArrows,
                                SheetWithTick,
                                [](QPainter& p) { CornerArrows(p, true); },
                                [](QPainter& p) { CornerArrows(p, false); },
                                [](QPainter& p) { DiscArrow(p, true); },
                                [](QPainter& p) { DiscArrow(p, false); }};
    TImageList list{size, {}};
    for (const Drawing& d : drawings)
        list.images.append(Draw(size, d));
    return list;
}

QPixmap DrawBandLogo() {
    return Logo(QSize(40, 22));
}

QPixmap DrawPanelLogo() {
    return Logo(QSize(40, 23));
}

QPixmap DrawSpeedGlyph(SpeedGlyph glyph) {
    return Draw(QSize(14, 14), [glyph](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        const QColor grey(96, 96, 96);
        switch (glyph) {
        case SpeedGlyph::Minimize:
            p.fillRect(QRect(3, 10, 8, 2), grey);
            break;
        case SpeedGlyph::Restore:
            p.setPen(grey);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(4, 1, 8, 7));
            p.fillRect(QRect(4, 1, 9, 2), grey);
            p.setBrush(QColor(240, 240, 240));
            p.drawRect(QRect(1, 5, 8, 7));
            p.fillRect(QRect(1, 5, 9, 2), grey);
            break;
        case SpeedGlyph::Close:
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(grey, 2));
            p.drawLine(QPointF(3, 3), QPointF(11, 11));
            p.drawLine(QPointF(11, 3), QPointF(3, 11));
            break;
        }
    });
}
