// The export of a stretch: where it may write, the video and the folder of pictures it writes, its cancel
// and failures (nothing left behind), and the frames it composes.
#include "platform/pictures/jpeg_writer.h"
#include "platform/video/stretch_export.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QByteArray Jpeg(QSize size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return jpegwrite::Encode(image, {});
}

// A store of one day's captures, and a folder outside it for the exports.
class StretchExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("scrnsav/2026-05-01")));
        ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("out")));
        add("08-00-00.jpg", {64, 48}, qRgb(200, 40, 40), 8 * 3600);
        add("08-01-00.jpg", {64, 48}, qRgb(40, 200, 40), 8 * 3600 + 60);
        add("08-02-00.jpg", {80, 40}, qRgb(40, 40, 200), 8 * 3600 + 120); // another screen size
    }

    void add(const char* name, QSize size, QRgb colour, int second) {
        const QString path = store() + QStringLiteral("/2026-05-01/") + QLatin1String(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Jpeg(size, colour));
        captures_.push_back({QFile::encodeName(path).toStdString(), core::Moment{20574, second}});
    }

    QString store() const { return root_.path() + QStringLiteral("/scrnsav"); }
    QString out(const char* name = "") const {
        return root_.path() + QStringLiteral("/out/") + QLatin1String(name);
    }
    QStringList outFolder() const {
        return QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir root_;
    std::vector<stretchexport::Capture> captures_;
};

// The top-level boxes of an MP4 file, in order.
std::vector<std::string> Boxes(const QByteArray& file) {
    std::vector<std::string> boxes;
    qint64 at = 0;
    while (at + 8 <= file.size()) {
        const auto* p = reinterpret_cast<const uchar*>(file.constData() + at);
        qint64 size = qint64(p[0]) << 24 | qint64(p[1]) << 16 | qint64(p[2]) << 8 | qint64(p[3]);
        boxes.emplace_back(file.constData() + at + 4, 4);
        if (size == 1 && at + 16 <= file.size()) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | p[i];
        }
        if (size < 8)
            break;
        at += size;
    }
    return boxes;
}

} // namespace

TEST_F(StretchExport, NeverWritesInsideTheStore) {
    ASSERT_TRUE(QFile::link(store(), root_.path() + QStringLiteral("/link-to-store")));
    ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("scrnsav-other")));
    struct Case {
        const char* target; // under the temporary folder
        bool refused;
    } const cases[] = {
        {"/scrnsav/2026-05-01/x.mp4", true}, {"/scrnsav/x.mp4", true},        {"/scrnsav", true},
        {"/link-to-store/x.mp4", true},      {"/out/../scrnsav/x.mp4", true}, {"/out/x.mp4", false},
        {"/scrnsav-other/x.mp4", false},     {"/missing/x.mp4", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!stretchexport::TargetProblem(store(), root_.path() + QLatin1String(c.target)).isEmpty(),
                  c.refused)
            << c.target;
}

TEST_F(StretchExport, AVideoPlayableWhileItLoadsOwnerOnlyAndNothingBeside) {
    const stretchexport::Outcome outcome = stretchexport::Export(captures_, out("day.mp4"), {});
    ASSERT_EQ(outcome.status, stretchexport::Outcome::Status::Done) << outcome.problem.toStdString();
    EXPECT_EQ(outcome.frames, 3u);
    QFile video(out("day.mp4"));
    ASSERT_TRUE(video.open(QIODevice::ReadOnly));
    const std::vector<std::string> boxes = Boxes(video.readAll());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), "ftyp");
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov"),
               mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_NE(moov, boxes.end());
    ASSERT_NE(mdat, boxes.end());
    EXPECT_LT(moov, mdat) << "the index is not at the front";
    EXPECT_EQ(video.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              0);
    EXPECT_EQ(outFolder(), QStringList{QStringLiteral("day.mp4")});
}

TEST_F(StretchExport, TheTimeAsASubtitleTrackOnlyWhenAsked) {
    for (const auto mark :
         {stretchexport::TimeMark::Subtitle, stretchexport::TimeMark::Drawn, stretchexport::TimeMark::None}) {
        stretchexport::Settings settings;
        settings.mark = mark;
        const QString target = out("marked.mp4");
        const stretchexport::Outcome outcome = stretchexport::Export(captures_, target, settings);
        ASSERT_EQ(outcome.status, stretchexport::Outcome::Status::Done) << outcome.problem.toStdString();
        QFile video(target);
        ASSERT_TRUE(video.open(QIODevice::ReadOnly));
        const QByteArray bytes = video.readAll();
        // MP4 names its text tracks' samples tx3g; each holds the time as text.
        EXPECT_EQ(bytes.contains("tx3g"), mark == stretchexport::TimeMark::Subtitle) << int(mark);
        EXPECT_EQ(bytes.count("2026-05-01 08:0"), mark == stretchexport::TimeMark::Subtitle ? 3 : 0)
            << int(mark);
        QFile::remove(target);
    }
}

TEST_F(StretchExport, CancelledOrFailedLeavesNothing) {
    std::vector<stretchexport::Capture> missing = captures_;
    for (stretchexport::Capture& capture : missing)
        capture.path += ".gone";
    struct Case {
        const char* what;
        stretchexport::Form form;
        std::vector<stretchexport::Capture> captures;
        std::size_t cancelAt; // 0: never
        stretchexport::Outcome::Status expected;
    } const cases[] = {
        {"video cancelled", stretchexport::Form::Video, captures_, 2,
         stretchexport::Outcome::Status::Cancelled},
        {"pictures cancelled", stretchexport::Form::PictureFolder, captures_, 2,
         stretchexport::Outcome::Status::Cancelled},
        {"video of captures all gone", stretchexport::Form::Video, missing, 0,
         stretchexport::Outcome::Status::Failed},
        {"pictures of captures all gone", stretchexport::Form::PictureFolder, missing, 0,
         stretchexport::Outcome::Status::Failed},
        {"no captures", stretchexport::Form::Video, {}, 0, stretchexport::Outcome::Status::Failed},
    };
    for (const Case& c : cases) {
        stretchexport::Settings settings;
        settings.form = c.form;
        const auto progress = [&c](std::size_t done, std::size_t) { return done != c.cancelAt; };
        const stretchexport::Outcome outcome =
            stretchexport::Export(c.captures, out("x"), settings, progress);
        EXPECT_EQ(outcome.status, c.expected) << c.what;
        EXPECT_EQ(outcome.status == stretchexport::Outcome::Status::Failed, !outcome.problem.isEmpty())
            << c.what;
        EXPECT_EQ(outFolder(), QStringList()) << c.what;
    }
}

// A capture that cannot be read costs itself only: the others are exported, it is named.
TEST_F(StretchExport, ACaptureGoneIsLeftOutAndNamed) {
    std::vector<stretchexport::Capture> oneGone = captures_;
    oneGone[1].path += ".gone";
    for (const auto form : {stretchexport::Form::Video, stretchexport::Form::PictureFolder}) {
        stretchexport::Settings settings;
        settings.form = form;
        const QString target = out(form == stretchexport::Form::Video ? "gone.mp4" : "gone");
        const stretchexport::Outcome outcome = stretchexport::Export(oneGone, target, settings);
        ASSERT_EQ(outcome.status, stretchexport::Outcome::Status::Done) << outcome.problem.toStdString();
        EXPECT_EQ(outcome.frames, 2u);
        ASSERT_EQ(outcome.leftOut.size(), 1);
        EXPECT_TRUE(outcome.leftOut.front().startsWith(QStringLiteral("2026-05-01/08-01-00.jpg.gone: ")))
            << outcome.leftOut.front().toStdString();
    }
}

TEST_F(StretchExport, AFolderOfPicturesNamedByTheirTime) {
    stretchexport::Settings settings;
    settings.form = stretchexport::Form::PictureFolder;
    const stretchexport::Outcome outcome = stretchexport::Export(captures_, out("pictures"), settings);
    ASSERT_EQ(outcome.status, stretchexport::Outcome::Status::Done) << outcome.problem.toStdString();
    const QDir pictures(out("pictures"));
    EXPECT_EQ(pictures.entryList(QDir::Files),
              QStringList({"2026-05-01_08-00-00.png", "2026-05-01_08-01-00.png", "2026-05-01_08-02-00.png"}));
    EXPECT_EQ(QImage(pictures.filePath(QStringLiteral("2026-05-01_08-02-00.png"))).size(), QSize(80, 40));
    // A second export into the same, no longer empty, folder fails and leaves it as it was.
    const stretchexport::Outcome again = stretchexport::Export(captures_, out("pictures"), settings);
    EXPECT_EQ(again.status, stretchexport::Outcome::Status::Failed);
    EXPECT_EQ(outFolder(), QStringList{QStringLiteral("pictures")});
    EXPECT_EQ(pictures.entryList(QDir::Files).size(), 3);
}

TEST(ComposeFrame, CapturesFittedIntoTheFrameWithTheirTimeInTheCorner) {
    QImage capture(64, 48, QImage::Format_RGB32);
    capture.fill(qRgb(200, 40, 40));
    EXPECT_EQ(stretchexport::ComposeFrame(capture, {64, 48}, {}), capture) << "as it is";
    // A capture of another shape: centred at the frame's height, black beside it.
    const QImage wide = stretchexport::ComposeFrame(capture, {128, 48}, {});
    EXPECT_EQ(wide.size(), QSize(128, 48));
    EXPECT_EQ(wide.pixel(5, 24), qRgb(0, 0, 0));
    EXPECT_EQ(wide.pixel(64, 24), qRgb(200, 40, 40));
    EXPECT_EQ(wide.pixel(122, 24), qRgb(0, 0, 0));
    // The time: drawn into the bottom right corner only.
    QImage big(640, 360, QImage::Format_RGB32);
    big.fill(qRgb(200, 40, 40));
    const QImage marked = stretchexport::ComposeFrame(big, big.size(), QStringLiteral("2026-05-01 08:00:00"));
    EXPECT_NE(marked.pixel(620, 350), big.pixel(620, 350));
    EXPECT_EQ(marked.copy(0, 0, 320, 180), big.copy(0, 0, 320, 180));
}

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the time drawn needs fonts
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
