#pragma once
// Shared by the main-window tests: a small store written into a temporary folder, services that record the
// modal boxes instead of showing them, and sizing of the window so the picture page has a chosen size.
#include "controls/image_surface.h"
#include "controls/tbi_thumb.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/jpeg_writer.h"
#include "ui/window/catalogue_model.h"
#include "ui/window/qnviewform.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

inline constexpr QRgb CaptureColour = qRgb(200, 40, 40);

inline bool IsCapture(QRgb p) {
    return qAbs(qRed(p) - qRed(CaptureColour)) < 16 && qAbs(qGreen(p) - qGreen(CaptureColour)) < 16 &&
           qAbs(qBlue(p) - qBlue(CaptureColour)) < 16;
}

inline QByteArray SolidJpeg(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(CaptureColour);
    jpegwrite::Options options;
    options.quality = 95;
    return jpegwrite::Encode(image, options);
}

// A store folder "scrnsav" inside a temporary folder. Names are file-system bytes.
class TestStore {
public:
    TestStore() { QDir(dir_.path()).mkdir(QStringLiteral("scrnsav")); }

    std::string folder() const { return QFile::encodeName(dir_.path()).toStdString() + "/scrnsav/"; }
    std::string path(const std::string& relative) const { return folder() + relative; }
    // The thumbnail cache of the forms made over this store: beside it, never in the user's own cache.
    std::string cacheFolder() const { return QFile::encodeName(dir_.path()).toStdString() + "/cache"; }

    void addDay(const std::string& day) const { QDir().mkpath(Native(path(day))); }
    void addFile(const std::string& relative, const QByteArray& bytes) const {
        const QString native = Native(path(relative));
        QDir().mkpath(QFileInfo(native).path());
        QFile file(native);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void addCapture(const std::string& relative, int w = 64, int h = 48) const {
        addFile(relative, SolidJpeg(w, h));
    }
    void remove(const std::string& relative) const { QFile::remove(Native(path(relative))); }

    static QString Native(const std::string& bytes) {
        return QFile::decodeName(QByteArray::fromStdString(bytes));
    }

private:
    QTemporaryDir dir_;
};

// What the form showed in its modal boxes, and the answers it got.
struct Recorder {
    QStringList errors;
    int prompts = 0;
    bool answerYes = false;
    int setupRequests = 0;
    QStringList trashQuestions;
    bool answerTrash = false;
    QDate today{1999, 12, 31}; // a day no test store holds unless a test says so
    QByteArrayList trace;
};

inline FormServices RecordingServices(const TestStore& store, Recorder& r) {
    FormServices s;
    s.storeFolder = store.folder();
    s.thumbnailCacheFolder = store.cacheFolder();
    s.captureLinkFolder = TestStore::Native(store.cacheFolder()); // no capture service listens there
    s.showError = [&r](QWidget*, const QString& message) { r.errors << message; };
    s.askConfigureCapture = [&r](QWidget*) {
        ++r.prompts;
        return r.answerYes;
    };
    s.requestCaptureSetup = [&r] { ++r.setupRequests; };
    s.confirmTrash = [&r](QWidget*, const QString& text) {
        r.trashQuestions << text;
        return r.answerTrash;
    };
    s.today = [&r] { return r.today; };
    s.trace = [&r](const QByteArray& line) { r.trace << line; };
    return s;
}

// The capture at `path` as the picture page decodes it: the picture a shown capture must equal.
inline QImage Decoded(const std::string& path) {
    TJPEGImage picture;
    picture.setPerformance(TJPEGImage::Performance::BestSpeed);
    picture.LoadFromFile(path);
    picture.DIBNeeded();
    return picture.bitmap();
}

// The window shown on the offscreen platform, with its first timer tick handled.
inline std::unique_ptr<TQnViewForm> ShownForm(FormServices services) {
    auto form = std::make_unique<TQnViewForm>(std::move(services));
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    if (!QTest::qWaitFor([&] { return !form->Timer1->enabled(); }, 5000))
        return nullptr;
    return form;
}

inline std::unique_ptr<TQnViewForm> ShownForm(const TestStore& store, Recorder& r) {
    return ShownForm(RecordingServices(store, r));
}

// Shows the picture page and resizes the window so that its scroll box ScrollBox2 gets `size`.
inline bool SizePicturePage(TQnViewForm& form, QSize size) {
    form.ShowPage(TQnViewForm::PicturePage);
    for (int attempt = 0; attempt < 5 && form.ScrollBox2->size() != size; ++attempt) {
        form.resize(form.size() + size - form.ScrollBox2->size());
        QTest::qWait(20);
    }
    return form.ScrollBox2->size() == size;
}

inline QModelIndex NodeAt(const TQnViewForm& form, int day, int capture = -1) {
    return form.TreeNodes->indexOf(core::NodeRef{day, capture});
}

inline QRgb Pixel(const TQnViewForm& form, int x, int y) {
    return form.ImagePic->surface().pixel(x, y);
}

// The colour the picture page outlines found words in, and how many of its pixels have it.
inline constexpr QRgb OutlineColour = qRgb(230, 40, 40);

inline int OutlinePixels(const TQnViewForm& form) {
    const QImage& surface = form.ImagePic->surface();
    int count = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            count += surface.pixel(x, y) == OutlineColour;
    return count;
}

// The check marks of a command with a state: master menu item, pop-up item, tool button, panel button.
struct Marks {
    bool master, popup, button, panelButton;
    friend bool operator==(const Marks&, const Marks&) = default;
};

// Marks as four digits, for QCOMPARE's messages.
inline char* toString(const Marks& m) {
    return qstrdup(QByteArray::number(m.master) + QByteArray::number(m.popup) + QByteArray::number(m.button) +
                   QByteArray::number(m.panelButton));
}

constexpr Marks AllOn{true, true, true, true}, AllOff{false, false, false, false};

inline Marks ShowMarks(const TQnViewForm& f) {
    return {f.MHuandeng->isChecked(), f.PMHuandeng->isChecked(), f.BHuandeng->isChecked(),
            f.BFsHuandeng->isChecked()};
}

inline Marks FullScreenMarks(const TQnViewForm& f) {
    return {f.MFullScreen->isChecked(), f.PMFullscreen->isChecked(), f.BFull->isChecked(),
            f.BFsFull->isChecked()};
}

// The thumbnail page's tiles in their order, and their paths.
inline std::vector<tbi_thumb*> Tiles(const TQnViewForm& form) {
    std::vector<tbi_thumb*> tiles;
    for (QObject* child : form.TileParent()->children())
        if (auto* tile = qobject_cast<tbi_thumb*>(child))
            tiles.push_back(tile);
    return tiles;
}

inline std::vector<std::string> PathsOf(const std::vector<tbi_thumb*>& tiles) {
    std::vector<std::string> paths;
    for (const tbi_thumb* tile : tiles)
        paths.push_back(tile->path);
    return paths;
}

// The node whose path is `path`, searched from the root; invalid when the tree holds none.
inline QModelIndex NodeWithPath(const TQnViewForm& form, const std::string& path) {
    const QModelIndex root = form.TreeNodes->rootIndex();
    for (int d = 0; d < form.TreeNodes->rowCount(root); ++d) {
        const QModelIndex day = form.TreeNodes->index(d, 0, root);
        if (form.NodePath(day) == path)
            return day;
        for (int c = 0; c < form.TreeNodes->rowCount(day); ++c)
            if (form.NodePath(form.TreeNodes->index(c, 0, day)) == path)
                return form.TreeNodes->index(c, 0, day);
    }
    return {};
}

// Runs `step` at every pass of the event loop (a fill processes messages after each tile) until it returns
// true.
class EveryPass : public QObject {
public:
    explicit EveryPass(std::function<bool()> step) : step_(std::move(step)) {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (step_())
                timer_.stop();
        });
        timer_.start();
    }

private:
    std::function<bool()> step_;
    QTimer timer_;
};
