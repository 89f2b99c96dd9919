#include "ui/takeout/take_out.h"

#include "core/archive_index.h"
#include "core/caption.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/jpeg_writer.h"
#include "ui/pages/clipboard_keep.h"
#include "controls/named.h"

#include <QAction>
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QSaveFile>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <future>

namespace takeout {

QString Native(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

namespace {

QAction* Command(QWidget* window, QMenu* menu, QAction* before, const char* name, const QString& caption,
                 const QKeySequence& key) {
    auto* command = Named(new QAction(caption, window), name);
    command->setShortcut(key);
    menu->insertAction(before, command);
    window->addAction(command); // the keys work where no menu shows (full screen)
    return command;
}

QByteArray PngBytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        throw std::runtime_error("The picture could not be made into a PNG");
    return bytes;
}

bool IsJpegName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

// "2026-05-01_14-05-33" for the capture <store>/2026-05-01/14-05-33.jpg.
QString CaptureStem(const std::string& path) {
    const QFileInfo file(Native(path));
    return file.dir().dirName() + QLatin1Char('_') + file.completeBaseName();
}

// The bytes of the copy: a JPEG capture's own when JPEG is asked for, else the picture encoded.
QByteArray CopyBytes(const std::string& capture, bool jpeg) {
    const QString file = Native(capture);
    if (jpeg && QFileInfo(file).isFile()) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Cannot read %1").arg(file).toStdString());
        return in.readAll();
    }
    return std::async(std::launch::async,
                      [&] {
                          const QImage picture = FullPicture(capture);
                          if (!jpeg)
                              return PngBytes(picture);
                          jpegwrite::Options options;
                          options.quality = 92;
                          return jpegwrite::Encode(picture, options);
                      })
        .get();
}

} // namespace

// From `from` to `to`, saved under the start's name: "2026-05-01_08-15-00.mp4" in the home folder.
ExportChoice StretchProposal(core::Moment from, core::Moment to) {
    ExportChoice proposed;
    proposed.from = from;
    proposed.to = to;
    QString name = QString::fromStdString(core::MomentText(from));
    name.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('-'));
    proposed.target = QDir::home().filePath(name + QStringLiteral(".mp4"));
    return proposed;
}

Dialogs DefaultDialogs(Dialogs d) {
    if (!d.saveTarget)
        d.saveTarget = [](QWidget* owner, const QString& suggested) {
            return QFileDialog::getSaveFileName(
                owner, QObject::tr("Save picture as"), suggested,
                QObject::tr("PNG picture (*.png);;JPEG picture (*.jpg *.jpeg)"));
        };
    if (!d.exportChoice)
        d.exportChoice = AskExport;
    return d;
}

QImage FullPicture(const std::string& path) {
    return std::async(std::launch::async,
                      [&path] {
                          TJPEGImage picture;
                          picture.LoadFromFile(path);
                          picture.DIBNeeded();
                          return picture.bitmap();
                      })
        .get();
}

} // namespace takeout

TakeOut::TakeOut(QWidget* window, QMenu* review, QAction* before, WindowState shown, std::string storeFolder,
                 takeout::Dialogs dialogs, std::function<void(const QString&)> showError)
    : QObject(window), window_(window), shown_(std::move(shown)), bar_(shown_.statusBar), store_(std::move(storeFolder)),
      dialogs_(takeout::DefaultDialogs(std::move(dialogs))), showError_(std::move(showError)) {
    using takeout::Command;
    copy_ = Command(window, review, before, "MCopyPicture", tr("&Copy Picture"), QKeySequence::Copy);
    save_ = Command(window, review, before, "MSavePicture", tr("&Save Picture As..."),
                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    export_ =
        Command(window, review, before, "MExport", tr("E&xport..."), QKeySequence(Qt::CTRL | Qt::Key_E));
    Named(review->insertSeparator(before), "NTakeOut");
}

TakeOut::~TakeOut() {
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
    clipboard::Release(this); // the picture this object still holds (ui/pages/clipboard_keep.h)
}

// ---- Copy and save ---------------------------------------------------------------------------------

void TakeOut::CopyPicture() {
    const std::string path = shown_.capture ? shown_.capture() : std::string();
    if (path.empty())
        return;
    const QImage picture = takeout::FullPicture(path);
    auto* data = new QMimeData;
    data->setImageData(picture); // the desktop's own image types, from Qt
    data->setData(QStringLiteral("image/png"), takeout::PngBytes(picture));
    clipboard::Put(data, this);
}

void TakeOut::SavePicture() {
    const std::string path = shown_.capture ? shown_.capture() : std::string();
    if (path.empty())
        return;
    const QString suggested = QDir::home().filePath(takeout::CaptureStem(path) + QStringLiteral(".png"));
    const QString target = dialogs_.saveTarget(window_, suggested);
    if (target.isEmpty())
        return;
    if (const QString problem = refusedTarget(target); !problem.isEmpty()) {
        showError_(problem);
        return;
    }
    const QByteArray bytes = takeout::CopyBytes(path, takeout::IsJpegName(target));
    // A temporary file beside the target (beside the file a link there points to), renamed over it when
    // whole: a file replaced keeps its permissions, a new one is owner-only, as the store's captures.
    const bool replacing = stretchexport::ReplacesFile(target);
    QSaveFile out(target);
    const bool opened = out.open(QIODevice::WriteOnly);
    if (!opened || (!replacing && !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) ||
        out.write(bytes) != bytes.size() || !out.commit())
        showError_(tr("Cannot save %1: %2").arg(QDir::toNativeSeparators(target), out.errorString()));
}

QString TakeOut::refusedTarget(const QString& target, stretchexport::Form form) const {
    return stretchexport::TargetProblem(takeout::Native(store_), QFileInfo(target).absoluteFilePath(), form);
}

// ---- Export ----------------------------------------------------------------------------------------

// The stretch selected on the timeline, else the whole day.
takeout::ExportChoice TakeOut::proposedExport() const {
    if (const auto stretch = shown_.stretch ? shown_.stretch() : std::nullopt)
        return takeout::StretchProposal(stretch->first, stretch->second);
    const std::string day = shown_.day ? shown_.day() : std::string();
    const QString name = QFileInfo(takeout::Native(day)).fileName();
    const std::optional<std::int64_t> number = core::DayNumberOf(name.toStdString());
    takeout::ExportChoice proposed;
    proposed.from.day = proposed.to.day = number.value_or(QDate(1970, 1, 1).daysTo(QDate::currentDate()));
    proposed.to.second = 86399;
    proposed.target = QDir::home().filePath(QString::fromStdString(core::MomentText(proposed.from)).left(10) +
                                            QStringLiteral(".mp4"));
    return proposed;
}

void TakeOut::ExportStretch() {
    if (exporting()) {
        showError_(tr("An export is under way; cancel it in the status bar or wait for it to end."));
        return;
    }
    const std::optional<takeout::ExportChoice> choice = dialogs_.exportChoice(window_, proposedExport());
    if (!choice)
        return;
    if (const QString problem = refusedTarget(choice->target, choice->settings.form); !problem.isEmpty()) {
        showError_(problem);
        return;
    }
    startExport(*choice);
}

// The stretch is listed and written on the worker; the GUI thread only gets its progress and its end.
void TakeOut::startExport(const takeout::ExportChoice& choice) {
    delete progressPanel_;
    progressPanel_ = Named(new QWidget(bar_), "ExportProgress");
    auto* row = new QHBoxLayout(progressPanel_);
    row->setContentsMargins(0, 0, 0, 0);
    progress_ = Named(new QProgressBar(progressPanel_), "ExportProgressBar");
    progress_->setFormat(tr("Exporting %v of %m"));
    progress_->setRange(0, 0);
    auto* cancel = Named(new QToolButton(progressPanel_), "ExportCancel");
    cancel->setText(tr("Cancel"));
    connect(cancel, &QToolButton::clicked, this, [this] { cancelExport(); });
    // The status bar is one line of small text high.
    progress_->setMaximumHeight(bar_->height() - 3);
    progress_->setFixedWidth(progress_->fontMetrics().horizontalAdvance(tr("Exporting 00000 of 00000")) + 24);
    cancel->setMaximumHeight(bar_->height() - 3);
    row->addWidget(progress_);
    row->addWidget(cancel);
    bar_->addPermanentWidget(progressPanel_);
    cancel_ = false;
    const QString target = QFileInfo(choice.target).absoluteFilePath();
    worker_ = std::thread([this, choice, target, store = store_] {
        QStringList damage;
        const std::vector<stretchexport::Capture> captures =
            stretchexport::ListStretch(store, choice.from, choice.to, &damage);
        const stretchexport::Outcome outcome = stretchexport::Export(
            captures, target, choice.settings, [this](std::size_t done, std::size_t total) {
                QMetaObject::invokeMethod(
                    this, [this, done, total] { showProgress(done, total); }, Qt::QueuedConnection);
                return !cancel_;
            });
        // What was not exported: lines of a damaged archive index, damaged captures.
        QStringList notes = damage;
        if (!outcome.leftOut.isEmpty())
            notes << stretchexport::LeftOutText(outcome.leftOut);
        QMetaObject::invokeMethod(
            this, [this, outcome, target, notes] { finishExport(outcome, target, notes); }, Qt::QueuedConnection);
    });
}

void TakeOut::showProgress(std::size_t done, std::size_t total) {
    if (!progress_)
        return;
    progress_->setRange(0, int(total));
    progress_->setValue(int(done));
}

void TakeOut::finishExport(const stretchexport::Outcome& outcome, const QString& target, const QStringList& notes) {
    worker_.join();
    const bool done = outcome.status == stretchexport::Outcome::Status::Done;
    if (done) {
        // The count stays in the status bar a few seconds, then the panel goes.
        progress_->setRange(0, int(outcome.frames));
        progress_->setValue(int(outcome.frames));
        progress_->setFormat(tr("Exported %1").arg(QString::fromStdString(core::CapturesCounted(qsizetype(outcome.frames)))));
        progress_->setToolTip(QDir::toNativeSeparators(target));
        progressPanel_->findChild<QToolButton*>(QStringLiteral("ExportCancel"))->hide();
        QTimer::singleShot(8000, progressPanel_, [this, panel = progressPanel_] {
            if (progressPanel_ == panel) {
                progressPanel_ = nullptr;
                progress_ = nullptr;
            }
            panel->deleteLater();
        });
    } else {
        progressPanel_->deleteLater();
        progressPanel_ = nullptr;
        progress_ = nullptr;
        if (outcome.status == stretchexport::Outcome::Status::Failed)
            showError_(outcome.problem);
    }
    if (outcome.status != stretchexport::Outcome::Status::Cancelled && !notes.isEmpty())
        showError_(notes.join(QLatin1Char('\n')));
    emit exportEnded(done);
}
