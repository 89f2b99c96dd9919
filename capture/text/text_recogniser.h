#pragma once
// Tesseract, reading the lines of text in areas of a capture. One object is used by one thread at a time;
// the service keeps one on its recognition thread.
#include "platform/index/text_index.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace capture {

class TextRecogniser {
public:
    // `languages` as Tesseract names them, joined by '+' ("eng", "eng+deu"); empty means "eng".
    explicit TextRecogniser(const QString& languages);
    ~TextRecogniser();

    // Empty when the recogniser works, else why not (e.g. a language's data is not installed).
    QString problem() const { return problem_; }

    // The lines of text in `areas` of `picture` (any format; read in grey), in picture coordinates, each
    // with its words' edges. Each area is turned into dark ink on white first, whatever its text stands on
    // (InkOnWhite), and the places in it that hold ink but where Tesseract's layout read nothing are read
    // again on their own. Words read with little confidence are left out. Setting `*stop` ends the reading
    // early, with what was read so far.
    std::vector<textindex::ReadLine> read(const QImage& picture, const std::vector<core::Rect>& areas,
                                          const std::atomic<bool>* stop = nullptr);

    // The installed languages Tesseract can read.
    static QStringList installedLanguages();

private:
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    QString problem_;
};

} // namespace capture
