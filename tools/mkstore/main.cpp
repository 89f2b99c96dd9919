// mkstore: writes screen-log stores (ordinary, hostile) and JPEG samples for QnView's demo, tests and
// benches.
#include "tools/mkstore/hostile.h"
#include "tools/mkstore/listing.h"
#include "tools/mkstore/options.h"
#include "tools/mkstore/samples.h"
#include "tools/mkstore/store.h"

#include <QGuiApplication>
#include <cstdio>
#include <exception>

namespace {

void RunStore(const mkstore::StoreRequest& request) {
    const mkstore::StoreTotals totals = mkstore::WriteStore(request);
    std::printf("wrote %lld capture%s (%lld bytes) in %d day folder%s into %s\n", totals.captures,
                totals.captures == 1 ? "" : "s", totals.bytes, request.days, request.days == 1 ? "" : "s",
                request.out.c_str());
}

void RunHostile(const mkstore::StoreRequest& request) {
    for (const mkstore::HostileEntry& e :
         mkstore::WriteHostileStore(request.out, request.today, request.look))
        std::printf("%s\t%s\t%s\n", e.verdict.c_str(), mkstore::Escaped(e.relative).c_str(), e.what.c_str());
}

void RunSamples(const mkstore::Options& o) {
    for (const mkstore::Sample& s : mkstore::WriteSamples(o.samplesFolder, o.store.look))
        std::printf("%s\t%d\t%d\t%s\n", s.name.c_str(), s.width, s.height, s.what.c_str());
}

} // namespace

int main(int argc, char* argv[]) {
    // Text screens are drawn with fonts, which need a GUI application; nothing is ever shown, so it never
    // connects to a display, not even inside a desktop session.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mkstore"));
    try {
        const mkstore::Options o = mkstore::ParseOptions(app);
        switch (o.mode) {
        case mkstore::Mode::Store:
            RunStore(o.store);
            break;
        case mkstore::Mode::Hostile:
            RunHostile(o.store);
            break;
        case mkstore::Mode::Samples:
            RunSamples(o);
            break;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkstore: %s\n", e.what());
        return 1;
    }
    return 0;
}
