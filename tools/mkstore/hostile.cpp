#include "tools/mkstore/hostile.h"

#include "platform/store/shortdate.h"
#include "tools/mkstore/jpegbytes.h"

#include <QFile>
#include <cstdio>

namespace mkstore {

namespace {

enum class Make { Folder, Picture, Truncated, Empty, Garbage, Huge, Sparse, Fifo, Text };

struct Planned {
    HostileEntry entry;
    Make make;
};

// The size of the file that is mostly a hole: far more than a viewer may read of a capture.
constexpr long long SparseSize = 6LL << 30;

// The longest name most file systems take (255 bytes), shaped like a capture so it has a caption.
std::string LongName() {
    const std::string head = "10-00-00-", tail = ".jpg";
    return head + std::string(255 - head.size() - tail.size(), 'n') + tail;
}

std::vector<Planned> Plan(const std::string& day, const std::string& emptyDay) {
    const std::string d = day + "/";
    return {
        {{"day", day, "day folder with good and bad captures"}, Make::Folder},
        {{"capture", d + "08-00-00.jpg", "good capture"}, Make::Picture},
        {{"capture", d + "08-01-00.jpg", "good capture"}, Make::Picture},
        {{"capture", d + "08-02-00.jpg", "good capture"}, Make::Picture},
        {{"capture", d + "09-00-00.jpg", "truncated capture (first half of a good one)"}, Make::Truncated},
        {{"capture", d + "09-10-00.jpg", "0-byte capture"}, Make::Empty},
        {{"capture", d + "09-20-00.jpg", "garbage bytes"}, Make::Garbage},
        {{"capture", d + "09-30-00.jpg", "header declares 60000x60000"}, Make::Huge},
        {{"capture", d + "10-00-01.jpg", "capture followed by a hole to 6 GiB"}, Make::Sparse},
        {{"capture", d + "x.jpg", "FIFO"}, Make::Fifo},
        {{"capture", d + "\xff\xfe-00-00.jpg", "good capture, name not valid UTF-8"}, Make::Picture},
        {{"capture", d + LongName(), "good capture, name of 255 bytes"}, Make::Picture},
        {{"capture", d + ".hidden.jpg", "hidden good capture"}, Make::Picture},
        {{"capture", d + "12-00-00.jpg", "folder named like a capture"}, Make::Folder},
        {{"capture", d + "12-30-00.JPG", "good capture, upper-case extension"}, Make::Picture},
        {{"unlisted", d + "notes.txt", "not a capture"}, Make::Text},
        {{"day", emptyDay, "empty day folder"}, Make::Folder},
        {{"unlisted", ".secret", "hidden day folder"}, Make::Folder},
        {{"unlisted", ".secret/08-00-00.jpg", "good capture in a hidden day"}, Make::Picture},
        {{"day", "readme.txt", "plain file in the store folder"}, Make::Text},
    };
}

void Write(const Path& path, const QByteArray& bytes) {
    WriteWhole(path, bytes.constData(), size_t(bytes.size()));
}

void MakeEntry(const Planned& p, const Path& path, const CaptureLook& look, int& index) {
    const auto picture = [&] {
        const int k = index++;
        return EncodeCapture(look, 0, k, 8 * 3600 + 60 * k);
    };
    switch (p.make) {
    case Make::Folder:
        return MakeFolders(path);
    case Make::Picture:
        return Write(path, picture());
    case Make::Truncated:
        return Write(path, Truncated(picture()));
    case Make::Empty:
        return WriteEmpty(path);
    case Make::Garbage:
        return Write(path, Garbage(look.seed, 4096));
    case Make::Huge:
        return Write(path, WithDeclaredSize(picture(), 60000, 60000));
    case Make::Sparse:
        Write(path, picture());
        return ExtendWithHole(path, SparseSize);
    case Make::Fifo:
        return MakeFifo(path);
    case Make::Text:
        return Write(path, "Not a screen capture.\n");
    }
}

} // namespace

std::vector<HostileEntry> WriteHostileStore(const Path& out, const QDate& today, const CaptureLook& look) {
    MakeFolders(out);
    const auto name = [](const QDate& date) {
        return QFile::encodeName(ShortDateString(date)).toStdString();
    };
    std::vector<HostileEntry> written;
    int index = 0;
    for (const Planned& p : Plan(name(today), name(today.addDays(-1)))) {
        MakeEntry(p, Join(out, p.entry.relative), look, index);
        written.push_back(p.entry);
    }
    return written;
}

} // namespace mkstore
