#include "tools/mkstore/store.h"

#include "platform/pictures/jpeg_writer.h"
#include "platform/store/shortdate.h"
#include "platform/index/text_index.h"
#include "tools/mkstore/screen.h"
#include "tools/mkstore/text_screen.h"

#include "tools/mkstore/rng.h"
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace mkstore {

namespace {

// Runs `work(i)` for every i in [0, count) on all cores. The first failure stops the others and is thrown.
template <typename Work> void RunEverywhere(std::size_t count, const Work& work) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto worker = [&] {
        for (std::size_t i = next++; i < count && !failed; i = next++) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                failed = true;
            }
        }
    };
    const std::size_t threads =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(count, 1));
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

std::vector<Path> MakeDayFolders(const StoreRequest& request) {
    MakeFolders(request.out);
    std::vector<Path> folders;
    for (int i = 0; i < request.days; ++i) {
        const QDate date = request.today.addDays(-i);
        folders.push_back(Join(request.out, QFile::encodeName(ShortDateString(date)).toStdString()));
        MakeFolders(folders.back());
    }
    return folders;
}

// Empty captures, one day per thread at a time: threads that create files in the same folder only wait
// for each other on the folder's lock.
void WriteEmptyDays(const std::vector<Path>& folders, const std::vector<int>& times) {
    std::vector<std::string> names;
    for (int t : times)
        names.push_back(CaptureName(t));
    RunEverywhere(folders.size(), [&](std::size_t d) {
        for (const std::string& name : names)
            WriteEmpty(Join(folders[d], name));
    });
}

// Screens of real words: each day is drawn in order, as each screen grows out of the one before it.
StoreTotals WriteTextDays(const StoreRequest& request, const std::vector<Path>& folders,
                          const std::vector<int>& times) {
    LoadTextFonts();
    std::vector<std::vector<std::string>> listed(folders.size());
    std::atomic<long long> bytes{0};
    RunEverywhere(folders.size(), [&](std::size_t d) {
        const QDate date = request.today.addDays(-qint64(d));
        TextDay day(Rng::Mixed({request.look.seed, std::uint64_t(date.toJulianDay())}).Next(),
                    request.look.width, request.look.height);
        for (int t : times) {
            const TextScreen& screen = day.next();
            jpegwrite::Options options;
            options.quality = request.look.quality;
            const QByteArray jpeg = jpegwrite::Encode(PaintTextScreen(screen), options);
            if (jpeg.isEmpty())
                throw std::runtime_error("cannot encode a capture");
            WriteWhole(Join(folders[d], CaptureName(t)), jpeg.constData(), size_t(jpeg.size()));
            bytes += jpeg.size();
            listed[d].push_back((ShortDateString(date) + QLatin1Char('/')).toStdString() + CaptureName(t) +
                                '\t' + WordsOn(screen).join(QLatin1Char(' ')).toStdString() + '\n');
        }
    });
    std::string all;
    for (std::size_t d = folders.size(); d-- > 0;)
        for (const std::string& line : listed[d])
            all += line;
    WriteWhole(request.wordsFile, all.data(), all.size());
    return {(long long)(folders.size() * times.size()), bytes.load()};
}

struct FrontWindow {
    QString app, title;
    int captures = 1;
};

std::vector<FrontWindow> ReadWindows(const Path& file) {
    QFile f(QFile::decodeName(QByteArray::fromStdString(file)));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the windows file " + file);
    std::vector<FrontWindow> windows;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        bool ok = false;
        const int captures = fields.size() == 3 ? fields[2].toInt(&ok) : 0;
        if (!ok || captures < 1)
            throw std::runtime_error(
                "a line of the windows file is not application TAB title TAB captures: " +
                line.toStdString());
        windows.push_back({fields[0], fields[1], captures});
    }
    if (windows.empty())
        throw std::runtime_error("the windows file lists no window");
    return windows;
}

// Records the window in front at each capture of each day in the store's text index.
void WriteWindows(const StoreRequest& request, const std::vector<int>& times) {
    const std::vector<FrontWindow> windows = ReadWindows(request.windowsFile);
    QString problem;
    const auto index = textindex::TextIndex::Open(QFile::decodeName(QByteArray::fromStdString(request.out)),
                                                  textindex::TextIndex::Access::ReadWrite, &problem);
    if (!index)
        throw std::runtime_error("cannot open the text index: " + problem.toStdString());
    std::vector<textindex::CaptureWindow> recorded;
    for (int d = 0; d < request.days; ++d) {
        const QString day = ShortDateString(request.today.addDays(-d)) + QLatin1Char('/');
        std::size_t w = 0;
        int left = windows[0].captures;
        for (int t : times) {
            if (left == 0) {
                w = (w + 1) % windows.size();
                left = windows[w].captures;
            }
            --left;
            const std::optional<qint64> key =
                textindex::CaptureKey(day + QString::fromStdString(CaptureName(t)));
            if (key)
                recorded.push_back({*key, {windows[w].app, windows[w].title}});
        }
    }
    index->recordWindows(recorded);
}

StoreTotals WriteCaptures(const StoreRequest& request, const std::vector<Path>& folders,
                          const std::vector<int>& times) {
    const long long count = (long long)folders.size() * (long long)times.size();
    if (request.zeroBytes) {
        WriteEmptyDays(folders, times);
        return {count, 0};
    }
    if (!request.wordsFile.empty())
        return WriteTextDays(request, folders, times);
    std::atomic<long long> bytes{0};
    RunEverywhere(size_t(count), [&](std::size_t i) {
        const std::size_t d = i / times.size(), k = i % times.size();
        const std::int64_t day = request.today.addDays(-qint64(d)).toJulianDay();
        const QByteArray jpeg = EncodeCapture(request.look, day, int(k), times[k]);
        WriteWhole(Join(folders[d], CaptureName(times[k])), jpeg.constData(), size_t(jpeg.size()));
        bytes += jpeg.size();
    });
    return {count, bytes.load()};
}

} // namespace

std::vector<int> CaptureTimes(int startSeconds, int interval, int count) {
    if (count > kSecondsPerDay)
        throw std::invalid_argument("more captures than seconds in a day");
    std::vector<bool> taken(kSecondsPerDay, false);
    std::vector<int> times;
    long long t = startSeconds;
    for (int k = 0; k < count; ++k, t += interval) {
        int s = int(t % kSecondsPerDay);
        while (taken[size_t(s)])
            s = (s + 1) % kSecondsPerDay;
        taken[size_t(s)] = true;
        times.push_back(s);
    }
    return times;
}

std::string CaptureName(int seconds) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d-%02d-%02d.jpg", seconds / 3600 % 24, seconds / 60 % 60,
                  seconds % 60);
    return name;
}

QByteArray EncodeCapture(const CaptureLook& look, std::int64_t day, int index, int seconds) {
    const QImage screen = PaintScreen({look.width, look.height, look.seed, day, index, seconds, look.calm, look.workday});
    jpegwrite::Options options;
    options.quality = look.quality;
    QByteArray bytes = jpegwrite::Encode(screen, options);
    if (bytes.isEmpty())
        throw std::runtime_error("cannot encode a capture");
    return bytes;
}

StoreTotals WriteStore(const StoreRequest& request) {
    const std::vector<Path> folders = MakeDayFolders(request);
    const std::vector<int> times = CaptureTimes(request.startSeconds, request.interval, request.captures);
    const StoreTotals totals = WriteCaptures(request, folders, times);
    if (!request.windowsFile.empty())
        WriteWindows(request, times);
    return totals;
}

} // namespace mkstore
