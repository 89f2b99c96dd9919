#include "ui/image_lists.h"

#include <QPainter>
#include <QPainterPath>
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

} // namespace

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
    TImageList list{size, {}};
    for (int i = 0; i <= 10; ++i) {
        Drawing drawing;
        if (i == 7)
            drawing = [](QPainter& p) { CornerArrows(p, true); };
        else if (i == 8)
            drawing = [](QPainter& p) { CornerArrows(p, false); };
        list.images.append(Draw(size, drawing));
    }
    return list;
}

QPixmap DrawBandLogo() {
    return Draw(QSize(40, 22), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 80, 160));
        p.drawRoundedRect(QRectF(2, 2, 36, 18), 4, 4);
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(2, 2, 36, 18), Qt::AlignCenter, QStringLiteral("V"));
    });
}
