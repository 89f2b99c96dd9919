#pragma once
// tbi_thumb: the thumbnail tile. A thin light-grey frame with one capture decoded small and fitted inside
// it, the capture's caption centred on a line below the frame, a black outline while the pointer is over
// the tile, and a double-click that reports the tile's path.
#include "core/geometry.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/tile_picture.h"

#include <QRgb>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QPainter;

// The tile's double-click event: the tile that raises it and the tile's path.
using TMyNotifyEvent = std::function<void(QObject* Sender, const std::string& path)>;

class tbi_thumb : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb FrameColour = qRgb(214, 211, 206);
    static constexpr QRgb HoverColour = qRgb(0, 0, 0);
    // The caption's line lies this many pixels below the frame's exclusive bottom edge.
    static constexpr int CaptionGap = 4;

    explicit tbi_thumb(QWidget* parent = nullptr);
    ~tbi_thumb() override;

    // The tile's own picture object: it holds the tile's decode scale. Once a picture is given, the tile
    // keeps only what it draws (see TilePicture) and fmypic holds neither compressed data nor a bitmap.
    TJPEGImage fmypic;
    // The caption label, made by CreateCaptionLabel; a child of the tile, destroyed with it.
    QLabel* Ffnlabel = nullptr;

    // Plain stored values: writing one has no side effect (no repaint, no change to an existing label).
    std::string caption; // file-system bytes, shown through QFile::decodeName
    std::int32_t hverge = 0;
    std::int32_t topverge = 0;
    std::int32_t bottomverge = 0;
    std::int32_t thumbwidth = 0;  // read only by whoever sizes the tile
    std::int32_t thumbheight = 0; // likewise
    std::string path;             // file-system bytes; passed with OnDblClick
    TMyNotifyEvent OnDblClick;    // raised on a left double-click on the tile's body

    // Gives the tile its picture: decoded at the tile's scale, kept as drawn in the current frame. Does not
    // repaint: the caller paints. A decode error passes to the caller; the part decoded before it stays and
    // is painted.
    void setPic(const TJPEGImage& source);
    // Gives the tile a picture made by DecodeTilePicture off the GUI thread (a worker decoding ahead). Shows
    // exactly what setPic with the same source shows. Does not repaint.
    void setPicture(TilePicture picture);
    // Lets go of the drawn picture (the page does so for tiles far from the view, when it can give the
    // picture back at once); the scale and the decoded size stay. Does not repaint.
    void dropPicture();

    // The size of the decoded picture (the file's size at the tile's scale); 0 x 0 without a picture.
    int PictureWidth() const { return FPicture.decoded.width(); }
    int PictureHeight() const { return FPicture.decoded.height(); }
    bool HasPicture() const { return !FPicture.isNull(); }
    // The picture as the tile keeps it.
    const TilePicture& keptPicture() const { return FPicture; }

    // Creates the caption label under the frame from the current height, bottomverge, width and caption.
    void CreateCaptionLabel();

    // Draws the tile now (synchronously): frame outline in the frame colour and the picture, if any.
    void Paint();

    // The frame computed by the last paint; all zero before the first.
    core::Rect FrameRect() const { return FFrameRect; }
    // The frame the next paint computes from the current size and margins.
    core::Rect CurrentFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Paint(QPainter& canvas);
    void DrawPicture(QPainter& canvas);
    // Keeps `picture` and leaves fmypic with the scale only.
    void Keep(TilePicture picture);
    void DrawOutline(QPainter& canvas, QRgb colour) const;
    void ShowHoverOutline(QRgb colour);

    core::Rect FFrameRect;
    TilePicture FPicture;
    // Set by a hover notice until the paint that redraws the outline; every other paint uses the frame
    // colour.
    QRgb FHoverPen = FrameColour;
    bool FHoverPaint = false;
};
