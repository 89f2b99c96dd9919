// bench_front_window: the processor time that reading the window in front costs a capture, on X11 (a
// virtual X server with openbox, whose _NET_ACTIVE_WINDOW the reader asks for) and on sway (headless,
// tests/support/wayland_session.sh, whose foreign toplevel events the reader takes in), set against the
// JPEG encode of one 1920 x 1080 capture measured in the same run. Before each reading another of two
// windows is brought to the front by the desktop's own tool, so that each reading also takes in a change;
// the events wait on the socket until the reading, which is when the reader handles them here. The target
// is at most 1 ms a capture.
#include "bench/child_run.h"
#include "bench/figures.h"
#include "capture/desktop/front_window.h"
#include "platform/pictures/jpeg_writer.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Rounds = 41;
constexpr const char* ChildMark = "QNVIEW_BENCH_FRONT_CHILD";

// This thread's processor time: the reading alone, not the tools started between readings.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The reference: one capture's JPEG encode, of a picture with a desktop's kinds of content.
double encodeMs() {
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(60, 90, 140));
    for (int w = 0; w < 6; ++w) {
        painter.fillRect(QRect(60 + w * 230, 40 + w * 110, 900, 560), QColor(250, 250, 248));
        for (int line = 0; line < 30; ++line)
            painter.drawText(80 + w * 230, 90 + w * 110 + line * 16, QStringLiteral("Line %1 of a window's text").arg(line));
    }
    painter.end();
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
        const double start = threadCpuMs();
        const QByteArray jpeg = jpegwrite::Encode(image, {.quality = 75});
        times.push_back(threadCpuMs() - start);
        if (jpeg.isEmpty())
            return -1;
    }
    return Median(times);
}

// Brings the window titled `title` to the front with the desktop's own tool, and waits for it to end.
bool bringToFront(const QString& way, const QString& title) {
    QProcess tool;
    if (way == QLatin1String("x11"))
        tool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                               QStringLiteral("^%1$").arg(title), QStringLiteral("windowactivate")});
    else
        tool.start(QStringLiteral("swaymsg"), {QStringLiteral("[title=\"^%1$\"] focus").arg(title)});
    return tool.waitForFinished(10'000) && tool.exitCode() == 0;
}

int runBench(const QString& way) {
    if (way == QLatin1String("x11")) {
        QProcess openbox;
        openbox.setProgram(QStringLiteral("openbox"));
        openbox.setArguments({QStringLiteral("--sm-disable")});
        openbox.setStandardOutputFile(QProcess::nullDevice());
        openbox.setStandardErrorFile(QProcess::nullDevice());
        if (!openbox.startDetached())
            return 1;
    }
    const QStringList titles{QStringLiteral("Bench window one"), QStringLiteral("Bench window two")};
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const QString& title : titles) {
        windows.push_back(std::make_unique<QWidget>());
        windows.back()->setWindowTitle(title);
        windows.back()->resize(400, 300);
        windows.back()->show();
    }
    const auto reader = capture::MakeFrontWindowReader();
    if (!reader->unavailable().isEmpty()) {
        std::fprintf(stderr, "bench_front_window (%s): %s\n", qPrintable(way), qPrintable(reader->unavailable()));
        return 1;
    }
    // The windows mapped and the window manager running.
    for (int i = 0; i < 50 && reader->current().title != titles[1]; ++i) {
        QApplication::processEvents();
        bringToFront(way, titles[1]);
        usleep(100'000);
    }
    std::vector<double> changed, same;
    int wrong = 0;
    for (int round = 0; round < Rounds; ++round) {
        const QString& next = titles[round % 2];
        if (!bringToFront(way, next))
            return 1;
        usleep(100'000); // the desktop's events reach the socket; no event loop runs meanwhile
        double start = threadCpuMs();
        const capture::FrontWindow front = reader->current();
        changed.push_back(threadCpuMs() - start);
        wrong += front.title != next;
        start = threadCpuMs();
        reader->current();
        same.push_back(threadCpuMs() - start);
    }
    const double reference = encodeMs();
    const double perCapture = Median(changed);
    std::printf("  %-7s the window in front read after a change: %.4f ms CPU a capture (median of %d), %.5f x the "
                "capture's JPEG encode (%.1f ms); unchanged: %.4f ms; %s (target <= 1 ms)%s\n",
                qPrintable(way), perCapture, Rounds, perCapture / reference, reference, Median(same),
                perCapture <= 1.0 ? "met" : "NOT met",
                wrong ? qPrintable(QStringLiteral("; %1 readings named another window").arg(wrong)) : "");
    return wrong == 0 && perCapture <= 1.0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (const char* way = getenv(ChildMark)) {
        QApplication app(argc, argv);
        return runBench(QString::fromLatin1(way));
    }
    std::printf("bench_front_window: processor time of reading the window in front, against one 1920 x 1080 "
                "JPEG encode in the same run\n");
    std::fflush(stdout);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("XDG_SESSION_TYPE", "x11", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    unsetenv("WAYLAND_DISPLAY");
    const bool x11 = RunChild(ChildMark, "x11", {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", argv[0]});
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("XDG_SESSION_TYPE");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const bool sway = RunChild(ChildMark, "sway", {"sh", QNVIEW_WAYLAND_SESSION, "--no-portal", argv[0]});
    return x11 && sway ? 0 : 1;
}
