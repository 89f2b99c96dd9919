#pragma once
// AlignLayout: places child widgets the way aligned panels of a form are placed. Top- and bottom-aligned
// widgets take their height across the whole width, in the order added; left- and right-aligned widgets
// then take their width across the remaining height; one client-aligned widget fills what is left. A
// hidden widget takes no room. Children not added to the layout keep the bounds they are given.
#include <QLayout>
#include <QList>

class AlignLayout : public QLayout {
public:
    enum Align { Top, Bottom, Left, Right, Client };

    explicit AlignLayout(QWidget* parent);
    ~AlignLayout() override;

    // `extent` is the height of a top- or bottom-aligned widget and the width of a left- or right-aligned
    // one; a client-aligned widget ignores it.
    void addWidget(QWidget* widget, Align align, int extent = 0);
    void setExtent(QWidget* widget, int extent);
    int extent(QWidget* widget) const;

    void addItem(QLayoutItem* item) override; // as client-aligned
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        Align align;
        int extent;
    };
    QSize fixedExtents() const;

    QList<Entry> entries_;
};
