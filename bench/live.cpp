// bench_live: how long a capture takes from its rename into the day shown to its tile on the thumbnail page,
// against how long the kernel's notification of the same rename takes to reach a plain folder watch, both
// measured in the same run; the target is a tile within 2 s of the rename.
#include "platform/pictures/jpeg_writer.h"
#include "ui/window/qnviewform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Rounds = 7;

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Writes `name` into `day` under its temporary name, then renames it into place; returns the time of the
// rename's return, with the clock running since `clock` started.
qint64 WriteAndRename(const QString& day, const QString& name, const QByteArray& jpeg,
                      const QElapsedTimer& clock) {
    QFile part(day + "/" + name + ".part");
    if (!part.open(QIODevice::WriteOnly) || part.write(jpeg) != jpeg.size())
        return -1;
    part.close();
    if (!QFile::rename(part.fileName(), day + "/" + name))
        return -1;
    return clock.nsecsElapsed();
}

bool WaitUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

void Pause(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString store = folder.path() + "/scrnsav";
    const QDate today = QDate::currentDate();
    const QString day = store + "/" + today.toString(Qt::ISODate);
    QDir().mkpath(day);
    QImage picture(1280, 800, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QByteArray jpeg = jpegwrite::Encode(picture, {});
    for (int i = 0; i < 60; ++i)
        WriteAndRename(day, QStringLiteral("08-%1-00.jpg").arg(i, 2, 10, QLatin1Char('0')), jpeg,
                       QElapsedTimer());

    QElapsedTimer clock;
    clock.start();
    qint64 tileAt = 0;
    FormServices services;
    services.storeFolder = QFile::encodeName(store + "/").toStdString();
    services.trace = [&](const QByteArray& line) {
        if (line.startsWith("tile "))
            tileAt = clock.nsecsElapsed();
    };
    TQnViewForm form(services);
    form.show();
    if (!WaitUntil([&] { return !form.Timer1->enabled(); }))
        return 1;

    // The reference: a plain watch on the same kind of folder, reporting the same kind of rename.
    QDir().mkpath(folder.path() + "/plain");
    QFileSystemWatcher plain({folder.path() + "/plain"});
    qint64 notifiedAt = 0;
    QObject::connect(&plain, &QFileSystemWatcher::directoryChanged,
                     [&] { notifiedAt = clock.nsecsElapsed(); });

    std::vector<double> toTile, toNotification;
    for (int round = 0; round < Rounds; ++round) {
        const QString name = QStringLiteral("09-%1-00.jpg").arg(round, 2, 10, QLatin1Char('0'));
        tileAt = 0;
        const qint64 renamed = WriteAndRename(day, name, jpeg, clock);
        if (renamed < 0 || !WaitUntil([&] { return tileAt != 0; }))
            return 1;
        toTile.push_back(double(tileAt - renamed) / 1e6);

        notifiedAt = 0;
        const qint64 plainRenamed = WriteAndRename(folder.path() + "/plain", name, jpeg, clock);
        if (plainRenamed < 0 || !WaitUntil([&] { return notifiedAt != 0; }))
            return 1;
        toNotification.push_back(double(notifiedAt - plainRenamed) / 1e6);
        Pause(500); // the next round starts from a quiet watch
    }
    const double tile = Median(toTile), notification = Median(toNotification);
    std::printf("bench_live: a 1280x800 capture renamed into the day shown, %d rounds\n", Rounds);
    std::printf("  plain folder watch notified  %8.1f ms (median)\n", notification);
    std::printf(
        "  tile on the page             %8.1f ms (median)  %.1f x the notification; target <= 2000 ms\n",
        tile, tile / std::max(notification, 0.001));
    form.close();
    return 0;
}
