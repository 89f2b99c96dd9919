#pragma once
// The text recognised on the capture the picture page shows, selected with the mouse and copied.
//
// A drag that starts on a recognised word selects the words whose boxes it crosses, in reading order
// (core/reading_order.h); a double-click on a word selects the word, and a third click soon after at the
// same place its line. A press anywhere else is left to the page's panning and a double-click there to its
// way back to the thumbnails. The selection is painted as a translucent overlay over the picture
// (TImageSurface::setHighlights) wherever the page places it, at Original Size or fitted.
//
// The words come from the store's text index, opened read-only when first needed, and are read once for each
// capture shown; a capture not recognised yet is asked about again at the next press or copy. Where a
// capture has no text, copyAllText() says why instead of copying nothing.
#include "core/reading_order.h"
#include "platform/index/text_index.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PicturePage;
class TImageSurface;

class TextSelection : public QObject {
public:
    // `storeFolder`: file-system bytes with the trailing '/'. `servicePaused`: whether the capture service is
    // paused, which also pauses its reading of text; may be empty.
    TextSelection(std::string storeFolder, const PicturePage& page, TImageSurface* surface,
                  std::function<bool()> servicePaused, QObject* parent);
    ~TextSelection() override;

    // The page drew its capture: another capture than before drops the selection; the overlay follows the
    // picture's place and size on the surface.
    void pictureShown();
    // Drops the selection and its overlay.
    void clear();

    // The pointer on the surface, in surface pixels. press(): true when it lands on a word, which starts a
    // selection (a drag from there selects, a click alone selects nothing, a third click after a
    // double-click selects the line); false elsewhere, which drops the selection and leaves the press to
    // the page.
    bool press(QPoint at);
    bool selecting() const { return anchor_.has_value(); }
    void moveTo(QPoint at);
    void release();
    // True when on a word, which it then selects; false elsewhere.
    bool doubleClick(QPoint at);
    // Whether a word of the capture shown lies under the pointer; the index is read for it only when the
    // capture's words were not read yet.
    bool overWord(QPoint at);

    bool hasSelection() const { return !selected_.empty(); }
    // The selected words, a space between the words of a line, a newline between lines.
    QString selectedText() const;
    // Where the overlay paints the selected words, in surface pixels.
    std::vector<QRect> overlay() const;

    // Puts the selected text on the clipboard; the status bar's line about it.
    QString copySelection();
    // Puts the whole text of the capture shown, in reading order, on the clipboard, and says so; or says why
    // the capture has no text, leaving the clipboard as it was.
    QString copyAllText();

private:
    enum class Reading { NoCapture, NoIndex, NotYet, Unreadable, Blank, Read };
    void read();
    QString noTextReason() const;
    std::optional<QPoint> toCapture(QPoint at, bool clamp) const;
    QRect toSurface(const core::Rect& box) const;
    void select(std::vector<core::WordPlace> places);
    bool thirdClick(QPoint at) const;

    std::string store_;
    const PicturePage& page_;
    TImageSurface* surface_;
    std::function<bool()> servicePaused_;
    std::unique_ptr<textindex::TextIndex> index_;
    QString indexProblem_;

    std::string readPath_; // the capture whose words lines_ holds
    Reading reading_ = Reading::NoCapture;
    std::vector<core::WordLine> lines_; // in reading order
    std::vector<core::WordPlace> selected_;
    std::optional<QPoint> anchor_; // where a drag started, capture pixels
    QElapsedTimer sinceDoubleClick_;
    QPoint doubleClickAt_;
};
