#pragma once
// The form's image lists and fixed pictures, drawn for the project with QPainter.
#include <QIcon>
#include <QImage>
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

// ToolbarImgDefault, 24 x 24: 0 a window of coloured tiles (Review), 1 a red power symbol, 2 a red cross
// (Cleanup), 3 a window with an arrow pointing out (Full Screen), 4 a clock with a green circular arrow
// (Play), 5 a page with green circular arrows (Refresh), 6 a page with a red tick (Setup), 7 a landscape
// with arrows pointing out at its corners (Original Size), 8 the same with arrows pointing in (Fixed
// Size), 9 a green disc with a right arrow (Next), 10 a green disc with a left arrow (Previous).
TImageList DrawToolbarImages();

// The 40 x 22 picture at the right end of the menu band.
QPixmap DrawBandLogo();
// The 40 x 23 logo on the full-screen panel.
QPixmap DrawPanelLogo();

// The program icon, with 16 x 16 and 32 x 32 images.
QIcon DrawProgramIcon();
// The program icon drawn at `side` x `side` pixels; the desktop's icon theme gets it in several sizes.
QImage DrawProgramIconImage(int side);

// The 14 x 14 grey glyphs of the full-screen panel's speed buttons.
enum class SpeedGlyph { Minimize, Restore, Close };
QPixmap DrawSpeedGlyph(SpeedGlyph glyph);
