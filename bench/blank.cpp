// bench_blank: what the blank-capture check (capture/desktop/blank_screen.h) costs, measured as the
// unchanged-screen check's cost is (bench_unchanged): on 1920 x 1080 screens painted by mkstore's generator,
// as the capture service sees them (no JPEG in between), against the unchanged-screen check of the same
// screen and its JPEG encode (quality 75), measured alongside:
//   desktop  a painted desktop, one screen every 10 s of an hour: the check stops within its first rows
//   black    a black screen, as a failing portal hands back: the check walks every pixel
//   noisy    a black screen with faint noise in every row (within the tolerance), as some encoders give
//   dark     a black screen whose last pixel is lit: the most a screen that is not blank can cost
// Processor time per capture, and the check's share of the unchanged check's and of the encode's.
#include "capture/desktop/blank_screen.h"
#include "core/screen_change.h"
#include "platform/pictures/jpeg_writer.h"
#include "tools/mkstore/screen.h"

#include <QGuiApplication>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {

constexpr int Width = 1920, Height = 1080, Quality = 75, IntervalSeconds = 10, Captures = 3600 / IntervalSeconds;

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

core::screen::PixelRows Rows(const QImage& screen) {
    return {screen.constBits(), screen.bytesPerLine(), screen.width(), screen.height(), 4};
}

struct Tally {
    int blank = 0;
    double blankMs = 0, unchangedMs = 0, encodeMs = 0;
};

Tally Run(const std::function<QImage(int)>& screenOf, int count) {
    Tally tally;
    core::screen::Fingerprint last;
    for (int i = 0; i < count; ++i) {
        const QImage screen = screenOf(i);
        const double c0 = cpuMs();
        tally.blank += capture::IsBlank(Rows(screen)) ? 1 : 0;
        const double c1 = cpuMs();
        core::screen::Fingerprint print = core::screen::FingerprintOf(Rows(screen));
        if (!core::screen::SameScreen(last, print))
            last = std::move(print);
        const double c2 = cpuMs();
        (void)jpegwrite::Encode(screen, {.quality = Quality});
        const double c3 = cpuMs();
        tally.blankMs += c1 - c0;
        tally.unchangedMs += c2 - c1;
        tally.encodeMs += c3 - c2;
    }
    return tally;
}

QImage Black(bool lastPixelLit, bool noisy = false) {
    QImage screen(Width, Height, QImage::Format_RGB32);
    screen.fill(Qt::black);
    if (lastPixelLit)
        screen.setPixel(Width - 1, Height - 1, qRgb(255, 255, 255));
    for (int y = 0; noisy && y < Height; ++y)
        screen.setPixel((y * 37) % Width, y, qRgb(3, 2, 4));
    return screen;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv); // fonts for the painted text
    std::printf("bench_blank: the blank check of %d x %d captures against the unchanged-screen check and the "
                "JPEG encode (quality %d) of each, processor time\n", Width, Height, Quality);
    const QImage black = Black(false), noisy = Black(false, true), dark = Black(true);
    const struct {
        const char* name;
        std::function<QImage(int)> screen;
        int count;
    } runs[] = {
        {"desktop",
         [](int i) {
             return mkstore::PaintScreen({Width, Height, 3, 20270102, i, 9 * 3600 + i * IntervalSeconds, true})
                 .convertToFormat(QImage::Format_RGB32);
         },
         Captures},
        {"black", [&](int) { return black; }, 60},
        {"noisy", [&](int) { return noisy; }, 60},
        {"dark", [&](int) { return dark; }, 60},
    };
    for (const auto& run : runs) {
        const Tally t = Run(run.screen, run.count);
        std::printf("  %-8s %3d of %3d blank; check %.3f ms a capture = %5.1f %% of the unchanged check's %.3f ms, "
                    "%5.2f %% of the encode's %.2f ms\n",
                    run.name, t.blank, run.count, t.blankMs / run.count, 100.0 * t.blankMs / t.unchangedMs,
                    t.unchangedMs / run.count, 100.0 * t.blankMs / t.encodeMs, t.encodeMs / run.count);
    }
    return 0;
}
