#pragma once
// Taking captures out of the viewer: Review > Copy picture (Ctrl+C) puts a capture on the clipboard at its
// full size, as PNG and the desktop's own image types; Review > Save picture as... writes a copy as PNG or
// JPEG (a JPEG capture's own bytes when JPEG is chosen); Review > Export... writes a stretch of captures (the
// one selected on the timeline, else the day, as proposed; the person may change it) as a video or a folder
// of PNG pictures on a worker thread, with its progress and a Cancel button in the status bar. Captures of
// archived days are decoded from their day's video, never on the GUI thread. Nothing is ever written inside
// the store. The window creates the commands here; what they act on they read from the window's state.
#include "ui/pages/window_state.h"
#include "ui/takeout/export_dialog.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

class QAction;
class QMenu;
class QMimeData;
class QProgressBar;
class QStatusBar;
class QToolButton;
class QWidget;

namespace takeout {

// What the commands ask the person, replaceable in tests.
struct Dialogs {
    // Where to save a copy of a capture, proposed `suggested`: the path chosen (.jpg or .jpeg for JPEG,
    // anything else PNG), empty when cancelled. A file dialog by default.
    std::function<QString(QWidget* owner, const QString& suggested)> saveTarget;
    // What to export, proposed `proposed`; nothing when cancelled. The Export dialog by default.
    std::function<std::optional<ExportChoice>(QWidget* owner, const ExportChoice& proposed)> exportChoice;
};

// Fills the unset members of `dialogs` with the program's own.
Dialogs DefaultDialogs(Dialogs dialogs);

// The export Export proposes for a stretch from `from` to `to`.
ExportChoice StretchProposal(core::Moment from, core::Moment to);

// A path of file-system bytes as a QString.
QString Native(const std::string& bytes);

// The capture's picture decoded at full size on a thread of its own (JPEG or archived alike); throws the
// decoder's errors.
QImage FullPicture(const std::string& path);

} // namespace takeout

class TakeOut : public QObject {
    Q_OBJECT
public:
    // The commands go into `review` before `before`, their keys work anywhere in `window`; they act on the
    // capture `shown` names, Export proposes its stretch, else its day (today at the root), and shows its
    // progress in its status bar; problems go to `showError`.
    TakeOut(QWidget* window, QMenu* review, QAction* before, WindowState shown, std::string storeFolder,
            takeout::Dialogs dialogs, std::function<void(const QString&)> showError);
    ~TakeOut() override; // cancels an export under way and waits for it

    QAction* copyPicture() const { return copy_; }
    QAction* savePicture() const { return save_; }
    QAction* exportStretch() const { return export_; }

    void CopyPicture();
    void SavePicture();
    void ExportStretch();
    bool exporting() const { return worker_.joinable(); }
    void cancelExport() { cancel_ = true; }

signals:
    // An export ended: done, cancelled or failed (the message already shown).
    void exportEnded(bool done);

private:
    takeout::ExportChoice proposedExport() const;
    QString refusedTarget(const QString& target, stretchexport::Form form = stretchexport::Form::Video) const;
    void startExport(const takeout::ExportChoice& choice);
    void showProgress(std::size_t done, std::size_t total);
    void finishExport(const stretchexport::Outcome& outcome, const QString& target, const QStringList& notes);

    QWidget* window_;
    WindowState shown_;
    QStatusBar* bar_;
    std::string store_;
    takeout::Dialogs dialogs_;
    std::function<void(const QString&)> showError_;
    QAction* copy_;
    QAction* save_;
    QAction* export_;
    QWidget* progressPanel_ = nullptr; // in the status bar while an export runs
    QProgressBar* progress_ = nullptr;
    std::thread worker_;
    std::atomic<bool> cancel_ = false;
};
