#pragma once
// The text index of a store: the lines of text recognised in its captures, each stored once with its box and
// the span of captures it stayed on screen, searchable word by word, and the application and title of the
// window in front at each capture, its titles searchable too (SQLite, FTS5, WAL, so the capture service
// writes while the viewer reads). It lives in the store folder as a hidden file, which the viewer's
// day search passes over.
#include "core/forget_span.h"
#include "core/text_spans.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3;

namespace textindex {

inline constexpr char kFileName[] = ".qnview-index.sqlite";
// A capture that failed this often is not tried again.
inline constexpr int kMaxAttempts = 3;

// Captures a second can hold in the numbering of capture keys.
inline constexpr qint64 kCapturesPerSecond = 128;

QString IndexPath(const QString& storeFolder);

// A capture's place in time from its path in the store, "yyyy-MM-dd/HH-MM-SS.jpg" or
// "yyyy-MM-dd/HH-MM-SS_NN.jpg": a number that orders captures as their names and days do. Nothing for
// any other path.
std::optional<qint64> CaptureKey(const QString& relativePath);
// "yyyy-MM-dd HH:MM:SS" of a key.
QString CaptureTime(qint64 key);
// The path in the store of the capture of a key, as CaptureKey reads it: "yyyy-MM-dd/HH-MM-SS.jpg", with
// "_NN" before ".jpg" for the repeats of a second.
QString CapturePath(qint64 key);
QDate CaptureDay(qint64 key);
// The second of a local date and time as capture keys count them: a key divided by kCapturesPerSecond.
qint64 KeySecond(const QDateTime& when);

// The left and right edge of one word of a line.
using WordEdges = core::WordEdges;

// A line read from a capture, with the edges of its white-space separated words in order.
struct ReadLine {
    core::TextLine line;
    std::vector<WordEdges> words;
};

// The window in front when a capture was taken: its application (the X11 class or Wayland app id) and its
// title.
struct Window {
    QString app;
    QString title;
    friend bool operator==(const Window&, const Window&) = default;
};

struct CaptureWindow {
    qint64 key = 0;
    Window window;
    friend bool operator==(const CaptureWindow&, const CaptureWindow&) = default;
};

// What a search hit matched: a line of text on the screen, or the title of the window in front.
enum class Matched { Text, Title };

// One line found by a search, shown on the first capture of its span; or one window title found, shown on
// the first capture of a stretch of the day's captures in that window.
struct Hit {
    QString capture; // path in the store
    QString when;    // yyyy-MM-dd HH:MM:SS of that capture
    QString text;    // the line, or the window's title
    core::Rect box;  // the line's box; empty for a title
    std::vector<WordEdges> words;
    Matched matched = Matched::Text;
    QString app; // a title's application; empty for a line
    // The lines found on the capture: the one line holding every word, or a line for each word when they
    // were shown on several (text then holds them all, box and words the first's). Empty for a title.
    std::vector<ReadLine> lines;
};

// A line read on a capture together with the capture its span ends at.
struct SpannedLine {
    ReadLine read;
    qint64 last = 0;
};

// A recognised capture and the lines that started on it, their spans known to the end.
struct SpannedCapture {
    qint64 key = 0;
    QString path; // in the store
    std::vector<SpannedLine> started;
};

// What forgetting a span of captures took out of the index.
struct Forgotten {
    qint64 captures = 0; // captures recorded within the span
    qint64 lines = 0;    // lines shown only within it
    qint64 cut = 0;      // lines that reached outside it and keep only their parts outside
    qint64 windows = 0;  // captures whose window was recorded within the span
};

struct Counts {
    qint64 recognised = 0, failed = 0, lines = 0;
};

// The index's file does not hold what the index wrote (a table gone, a damaged page or full-text segment):
// "the text index is damaged: ...". The writer makes it again when it next opens it (repair).
class Damaged : public std::runtime_error {
public:
    explicit Damaged(const QString& what) : std::runtime_error(what.toStdString()) {}
};

class TextIndex {
public:
    // Glance: read-only, without reading the whole file for damage first (which takes seconds on a large
    // index), for the small reads made while captures are shown; damage deeper in the file then shows as a
    // query that throws.
    enum class Access { ReadOnly, ReadWrite, Glance };

    // Opens the index of the store. ReadWrite creates it when missing; one that is damaged or of another
    // layout is put aside, recreated empty and `problem` says so (the captures are recognised again).
    // ReadOnly and Glance never write: nothing is returned when there is no usable index, with `problem`
    // saying why when a file is there.
    static std::unique_ptr<TextIndex> Open(const QString& storeFolder, Access access,
                                           QString* problem = nullptr);
    ~TextIndex();
    TextIndex(const TextIndex&) = delete;
    TextIndex& operator=(const TextIndex&) = delete;

    // Whether a capture needs no more work: recognised, or failed kMaxAttempts times.
    bool settled(qint64 key);
    // Whether capture `key` was recognised: its lines are in the index.
    bool recognised(qint64 key);
    // Lines whose span ends at capture `key`: what was on screen then.
    std::vector<core::OpenLine> linesOn(qint64 key);
    // Every line shown on capture `key` (its span begins at or before it and ends at or after it) with its
    // words' edges, in the order the lines started. Only reads.
    std::vector<ReadLine> linesShownOn(qint64 key);

    // Records one recognised capture in one transaction: the spans of step.extended now end at `key`, and
    // `started` (the lines of step.started with their word edges) begin and end there. A capture already
    // recorded is left as it is.
    void record(qint64 key, const QString& relativePath, const core::SpanStep& step,
                const std::vector<ReadLine>& started);
    // Records many captures in one transaction when the span of every line is known to its end: each line
    // is written once, ending at its `last`, which leaves the index as `record` does capture by capture.
    // For loading many captures at once; captures already recorded are left as they are.
    void recordSpanned(const std::vector<SpannedCapture>& captures);
    void recordFailure(qint64 key, const QString& relativePath);
    // Makes the full-text indexes again from the lines and titles the index holds, after a write or a
    // search threw Damaged. Throws when that fails too (the index is then to be rebuilt: open it again).
    void repair();
    // Records the window in front at capture `key`, replacing one recorded before. Each distinct
    // application and title is stored once, whichever captures share it. Nothing is recorded when both
    // are empty.
    void recordWindow(qint64 key, const QString& app, const QString& title);
    // Records many captures' windows in one transaction, each as recordWindow does.
    void recordWindows(const std::vector<CaptureWindow>& windows);
    // Removes a day's captures, lines and windows (the day was moved to the trash).
    void dropDay(const QDate& day);

    // Forgets the captures within `span`, their windows and every line shown on them: a line shown only
    // within the span goes, a line that reached outside keeps only its parts outside; a window title that
    // no capture outside the span had goes with its words. Afterwards the full-text indexes are
    // written anew without the forgotten words and the write-ahead log is emptied into the file, with
    // freed space overwritten, so that no trace of the forgotten text stays in the index's files. Throws
    // when the index cannot be changed (nothing is forgotten then) or when its log cannot be emptied
    // because a reader holds it (the text is forgotten; its bytes leave the file at the next checkpoint).
    Forgotten forget(core::KeySpan span);

    // The days that have captures or windows in the index.
    std::vector<QDate> days();

    // The window recorded for capture `key`, if any.
    std::optional<Window> windowOf(qint64 key);
    // The windows recorded for the captures of `day`, in capture order.
    std::vector<CaptureWindow> windowsOfDay(const QDate& day);

    // Lines and window titles holding every word of `typed` (the rules of search_terms.h), newest first,
    // then the captures that showed every word on several lines, newest first; at most `limit` (all when
    // negative). A title is found once for each stretch of a day's captures in front of which its window
    // stayed, on the first capture of the stretch; the words shown on several lines once for each stretch of
    // captures that showed them all, on its first capture. Throws Damaged when the index cannot be read.
    std::vector<Hit> search(const QString& typed, int limit);
    // For a search that found nothing: `typed` with each word that no line holds replaced by the nearest
    // spelling of a word shown lately; nothing when some word has none.
    std::optional<QString> nearestSpelling(const QString& typed);
    Counts counts();

private:
    explicit TextIndex(sqlite3* db);
    void recordChecked(qint64 key, const QString& relativePath, const core::SpanStep& step,
                       const std::vector<ReadLine>& started);
    sqlite3* db_;
};

} // namespace textindex
