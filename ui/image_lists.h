#pragma once
// The form's image lists and fixed pictures, drawn for the project with QPainter.
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>

struct TImageList {
    QSize size;
    QList<QPixmap> images;

    int count() const { return int(images.size()); }
    // The image at `index`, or a null pixmap beyond the list.
    QPixmap image(int index) const { return index >= 0 && index < count() ? images[index] : QPixmap(); }
};

// ImageList2, 16 x 16: 0 a clock face, 1 an open folder, 2 a folder holding a picture, 3 a closed folder,
// 4 a picture, 5 a page.
TImageList DrawTreeImages();

// ToolbarImgDefault, 24 x 24, indices 0 to 10 (7 Original Size, 8 Fixed Size are drawn here; the others
// are drawn with the commands that use them and stay transparent until then).
TImageList DrawToolbarImages();

// The 40 x 22 picture at the right end of the menu band.
QPixmap DrawBandLogo();
