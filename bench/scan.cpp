// bench_scan: the start-up scan of a year of captures taken every minute (365 days x 1,440 zero-byte
// files) into the catalogue and the tree model, against a plain readdir walk of the same tree in the same
// run; and the resident memory kept per capture.
#include "bench/figures.h"
#include "core/catalogue.h"
#include "ui/window/catalogue_model.h"

#include <QDate>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Days = 365;
constexpr int CapturesPerDay = 1440;
constexpr int Rounds = 5;
const std::string Folder = "/tmp/qnview-bench-scan/";
const std::string Store = Folder + "scrnsav/";

// Writes the store once; later runs reuse it.
bool MakeStore() {
    const std::string done = Folder + "complete";
    if (access(done.c_str(), F_OK) == 0)
        return true;
    std::printf("writing %d x %d zero-byte captures into %s (once)\n", Days, CapturesPerDay, Store.c_str());
    mkdir(Folder.c_str(), 0755);
    mkdir(Store.c_str(), 0755);
    for (int d = 0; d < Days; ++d) {
        const std::string day =
            Store + QDate(2025, 1, 1).addDays(d).toString(Qt::ISODate).toStdString() + "/";
        mkdir(day.c_str(), 0755);
        for (int m = 0; m < CapturesPerDay; ++m) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d-%02d-00.jpg", m / 60, m % 60);
            const int fd = open((day + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                return false;
            close(fd);
        }
    }
    const int fd = open(done.c_str(), O_WRONLY | O_CREAT, 0644);
    return fd >= 0 && close(fd) == 0;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// Opens every day folder and reads every entry, nothing more.
std::size_t ReaddirWalk() {
    std::size_t entries = 0;
    std::unique_ptr<DIR, DirCloser> store(opendir(Store.c_str()));
    while (const dirent* day = readdir(store.get())) {
        if (day->d_name[0] == '.')
            continue;
        std::unique_ptr<DIR, DirCloser> folder(opendir((Store + day->d_name).c_str()));
        while (folder && readdir(folder.get()))
            ++entries;
    }
    return entries;
}

std::size_t ScanIntoModel(CatalogueModel& model) {
    model.setCatalogue(core::ScanStore(Store));
    const QModelIndex root = model.rootIndex();
    return std::size_t(model.rowCount(root)) + model.catalogue().captureCount();
}

long ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace

int main() {
    if (!MakeStore()) {
        std::perror("bench_scan: cannot write the store");
        return 1;
    }
    ReaddirWalk(); // warms the directory cache for both
    std::size_t walked = 0, listed = 0;
    const double walk = MedianMs(Rounds, [&] { walked = ReaddirWalk(); });
    const double scan = MedianMs(Rounds, [&] {
        CatalogueModel model;
        listed = ScanIntoModel(model);
    });

    malloc_trim(0);
    const long before = ResidentBytes();
    CatalogueModel model;
    ScanIntoModel(model);
    malloc_trim(0);
    const long after = ResidentBytes();
    const double captures = double(model.catalogue().captureCount());

    std::printf("bench_scan: %d days x %d captures (%zu entries walked, %zu nodes listed)\n", Days,
                CapturesPerDay, walked, listed);
    std::printf("  readdir walk               %8.1f ms (median of %d)\n", walk, Rounds);
    std::printf("  catalogue and tree model   %8.1f ms (median of %d)  ratio %.2f (target <= 1.5)\n", scan,
                Rounds, scan / walk);
    std::printf(
        "  resident memory            %8.1f bytes per capture (target <= 120); the catalogue holds %.1f\n",
        double(after - before) / captures, double(model.catalogue().bytesUsed()) / captures);
    return 0;
}
