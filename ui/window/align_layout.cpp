#include "ui/window/align_layout.h"

#include <QWidget>

AlignLayout::AlignLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

AlignLayout::~AlignLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void AlignLayout::addWidget(QWidget* widget, Align align, int extent) {
    addChildWidget(widget);
    entries_.append(Entry{new QWidgetItem(widget), align, extent});
    invalidate();
}

void AlignLayout::setExtent(QWidget* widget, int extent) {
    for (Entry& e : entries_)
        if (e.item->widget() == widget)
            e.extent = extent;
    invalidate();
}

int AlignLayout::extent(QWidget* widget) const {
    for (const Entry& e : entries_)
        if (e.item->widget() == widget)
            return e.extent;
    return 0;
}

void AlignLayout::addItem(QLayoutItem* item) {
    entries_.append(Entry{item, Client, 0});
}

QLayoutItem* AlignLayout::itemAt(int index) const {
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

QLayoutItem* AlignLayout::takeAt(int index) {
    if (index < 0 || index >= entries_.size())
        return nullptr;
    return entries_.takeAt(index).item;
}

int AlignLayout::count() const {
    return int(entries_.size());
}

// The room the fixed-size (non-client) widgets need: widths of the side ones, heights of the top and bottom.
QSize AlignLayout::fixedExtents() const {
    QSize size(0, 0);
    for (const Entry& e : entries_) {
        if (e.item->isEmpty())
            continue;
        if (e.align == Top || e.align == Bottom)
            size.rheight() += e.extent;
        else if (e.align == Left || e.align == Right)
            size.rwidth() += e.extent;
    }
    return size;
}

QSize AlignLayout::sizeHint() const {
    QSize client(0, 0);
    for (const Entry& e : entries_)
        if (e.align == Client && !e.item->isEmpty())
            client = e.item->sizeHint();
    return fixedExtents() + client;
}

QSize AlignLayout::minimumSize() const {
    return fixedExtents();
}

namespace {
// Widgets take exactly the given bounds, whatever their size policy says.
void Place(QLayoutItem* item, const QRect& bounds) {
    if (QWidget* widget = item->widget())
        widget->setGeometry(bounds);
    else
        item->setGeometry(bounds);
}
} // namespace

void AlignLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    QRect area = rect;
    // Top and bottom first, then left and right, then the client: each class in the order added.
    for (const Align pass : {Top, Bottom, Left, Right, Client}) {
        for (const Entry& e : entries_) {
            if (e.align != pass || e.item->isEmpty())
                continue;
            switch (pass) {
            case Top:
                Place(e.item, QRect(area.left(), area.top(), area.width(), e.extent));
                area.setTop(area.top() + e.extent);
                break;
            case Bottom:
                Place(e.item, QRect(area.left(), area.bottom() + 1 - e.extent, area.width(), e.extent));
                area.setBottom(area.bottom() - e.extent);
                break;
            case Left:
                Place(e.item, QRect(area.left(), area.top(), e.extent, area.height()));
                area.setLeft(area.left() + e.extent);
                break;
            case Right:
                Place(e.item, QRect(area.right() + 1 - e.extent, area.top(), e.extent, area.height()));
                area.setRight(area.right() - e.extent);
                break;
            case Client:
                Place(e.item, QRect(area.topLeft(), area.size().expandedTo(QSize(0, 0))));
                break;
            }
        }
    }
}
