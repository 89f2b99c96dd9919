#pragma once
// The parts of a fill of the thumbnail page that hold state of their own: the day's files, the failures
// reported once the fill is over, and the pacing of the window's repaints meanwhile.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The JPEG files of a day folder in search order, with their captions, in step with each other.
struct DayFiles {
    std::vector<std::string> paths;
    std::vector<std::string> captions;
};

// Searches `dir` (no trailing separator) for "*.jpg" entries of any kind, hidden ones and folders included.
DayFiles SearchDayFolder(const std::string& dir);

// The failures of one fill: shown once, after the fill, as one message that names each failing file.
class FillErrors {
public:
    static constexpr std::size_t MaxListed = 10;

    // `position` is the file's place in its day: workers finish in any order, the list names the files in
    // the order the page shows them.
    void add(std::size_t position, std::string message) {
        messages_.emplace_back(position, std::move(message));
    }
    bool empty() const { return messages_.empty(); }
    // One line per failure in file order, at most MaxListed, then how many more failed.
    std::string text() const;

private:
    std::vector<std::pair<std::size_t, std::string>> messages_;
};

// Brings the window's screen up to date at most once a frame while it lives, instead of at every pass of the
// event loop. The page makes and lays out its tiles with messages processed after each; Qt's repaint of one
// parent holding thousands of children costs time in proportion to their number, so a repaint after each
// tile would make a large day quadratic. A repaint asked for within a frame of the last one is held and done
// at the frame's end (or when the pacing ends), never dropped.
class FramePacing : public QObject {
public:
    static constexpr int FrameMs = 16;

    explicit FramePacing(QWidget* window);
    ~FramePacing() override;
    FramePacing(const FramePacing&) = delete;
    FramePacing& operator=(const FramePacing&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void catchUp();

    QPointer<QWidget> window_;
    QElapsedTimer sinceRepaint_;
    QTimer held_;
};
