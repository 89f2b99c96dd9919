// The thumbnail cache: packs written and read back pixel for pixel, damaged packs refused, the eviction of
// the least recently used days, and where packs lie.
#include "platform/cache/thumbnail_cache.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace {

using namespace thumbcache;

constexpr core::Rect Frame{15, 5, 137, 97};

// A picture with detail in every pixel, like a screen decoded small.
QImage Noisy(int w, int h, quint32 seed) {
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
    return image;
}

QImage Solid(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

PackEntry EntryFor(const std::string& name, const QImage& picture, std::int64_t size = 1000) {
    PackEntry e;
    e.name = name;
    e.stamp = FileStamp{size, 1'700'000'000'123'456'789};
    e.scale = core::JpegScale::Eighth;
    e.decoded = QSize(240, 135);
    e.drawn = picture.size();
    return e;
}

class PackTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path() const { return QFile::encodeName(dir.path()).toStdString() + "/day.pack"; }

    // A pack of three pictures, one of each kind; returns them in order.
    std::vector<QImage> writeThree() {
        const std::vector<QImage> pictures = {Noisy(120, 67, 1), Solid(1, 1, qRgb(1, 2, 3)),
                                              Noisy(122, 92, 2)};
        PackWriter writer(path(), Frame);
        std::vector<PackEntry> added;
        for (std::size_t i = 0; i < pictures.size(); ++i)
            if (const auto entry =
                    writer.add(EntryFor("0" + std::to_string(i) + "-00-00.jpg", pictures[i], 100 + i),
                               PackPicture(pictures[i])))
                added.push_back(*entry);
        EXPECT_EQ(added.size(), pictures.size());
        for (std::size_t i = 0; i < added.size(); ++i) // given back before the pack is committed
            EXPECT_EQ(UnpackPicture(writer.bytes(added[i]), pictures[i].size()), pictures[i]) << i;
        EXPECT_TRUE(writer.commit());
        return pictures;
    }
    QByteArray packBytes() const {
        QFile f(QFile::decodeName(QByteArray::fromStdString(path())));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

// What a pack gives back is what went in: names, stamps, scales, sizes, and every pixel.
TEST_F(PackTest, GivesBackExactlyWhatWasWritten) {
    const std::vector<QImage> pictures = writeThree();
    const auto pack = ThumbnailPack::Open(path(), Frame);
    ASSERT_TRUE(pack);
    ASSERT_EQ(pack->entries().size(), pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const PackEntry* e = pack->find("0" + std::to_string(i) + "-00-00.jpg");
        ASSERT_TRUE(e);
        EXPECT_EQ(e->stamp, (FileStamp{std::int64_t(100 + i), 1'700'000'000'123'456'789}));
        EXPECT_EQ(e->scale, core::JpegScale::Eighth);
        EXPECT_EQ(e->decoded, QSize(240, 135));
        const QImage back = pack->picture(*e);
        EXPECT_EQ(back.format(), QImage::Format_RGB32);
        EXPECT_EQ(back, pictures[i]) << i;
    }
    EXPECT_FALSE(pack->find("03-00-00.jpg"));
    EXPECT_FALSE(pack->find(""));

    // A pack without entries (a day whose captures are all damaged) is sound too.
    PackWriter empty(path() + ".empty", Frame);
    ASSERT_TRUE(empty.commit());
    const auto none = ThumbnailPack::Open(path() + ".empty", Frame);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->entries().empty());
}

// A pack that is cut short anywhere, is garbage, is of another version or another tile frame, or whose index
// was changed is not opened at all.
TEST_F(PackTest, RefusesDamagedPacks) {
    writeThree();
    const QByteArray good = packBytes();
    ASSERT_TRUE(ThumbnailPack::FromBytes(good, Frame));

    std::vector<std::pair<std::string, QByteArray>> damaged = {
        {"empty", {}},
        {"garbage", QByteArray(4096, '\x5a')},
        {"one byte short", good.left(good.size() - 1)},
        {"one byte more", good + 'x'},
        {"header only", good.left(32)},
    };
    for (int cut = 1; cut < 8; ++cut)
        damaged.push_back({"cut at " + std::to_string(cut) + "/8", good.left(good.size() * cut / 8)});
    QByteArray otherVersion = good;
    otherVersion[8] = char(PackVersion + 1);
    damaged.push_back({"other version", otherVersion});
    QByteArray changedIndex = good;
    changedIndex[good.size() - 24 - 5] ^= 0x01; // a bit of the last entry's length
    damaged.push_back({"changed index", changedIndex});
    for (const auto& [name, bytes] : damaged)
        EXPECT_FALSE(ThumbnailPack::FromBytes(bytes, Frame)) << name;
    EXPECT_FALSE(ThumbnailPack::FromBytes(good, core::Rect{15, 5, 137, 96})) << "other frame";
    EXPECT_FALSE(ThumbnailPack::Open(path() + ".missing", Frame));
}

// A picture whose own bytes were damaged is not given back; the others of the pack still are.
TEST_F(PackTest, RefusesADamagedPicture) {
    const std::vector<QImage> pictures = writeThree();
    QByteArray bytes = packBytes();
    const auto intact = ThumbnailPack::FromBytes(bytes, Frame);
    const PackEntry first = intact->entries()[0];
    bytes[qsizetype(first.offset + first.length / 2)] ^= 0x10;
    const auto pack = ThumbnailPack::FromBytes(bytes, Frame);
    ASSERT_TRUE(pack);
    EXPECT_TRUE(pack->picture(pack->entries()[0]).isNull());
    EXPECT_EQ(pack->picture(pack->entries()[2]), pictures[2]);
    // Bytes of another size than the entry says are refused too.
    EXPECT_TRUE(UnpackPicture(PackPicture(pictures[0]), QSize(120, 66)).isNull());
}

// A writer that is not committed leaves the old pack as it was.
TEST_F(PackTest, AnUncommittedWriterChangesNothing) {
    writeThree();
    const QByteArray before = packBytes();
    {
        PackWriter writer(path(), Frame);
        writer.add(EntryFor("x.jpg", Solid(2, 2, 0)), PackPicture(Solid(2, 2, 0)));
    }
    EXPECT_EQ(packBytes(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"day.pack"});
}

// Least recently used packs go first until the rest fit; the pack in use stays, even above the cap.
TEST(PacksToEvict, DropsTheLeastRecentlyUsedFirst) {
    struct Case {
        const char* name;
        std::vector<PackFile> packs;
        std::int64_t cap;
        std::optional<std::size_t> keep;
        std::vector<std::size_t> evicted;
    };
    const std::vector<Case> cases = {
        {"all fit", {{10, 1}, {10, 2}}, 20, {}, {}},
        {"oldest first", {{10, 3}, {10, 1}, {10, 2}}, 20, {}, {1}},
        {"as many as needed", {{10, 3}, {10, 1}, {10, 2}}, 10, {}, {1, 2}},
        {"the kept one is skipped", {{10, 1}, {10, 2}, {10, 3}}, 20, 0, {1}},
        {"the kept one alone above the cap", {{50, 1}, {10, 2}}, 20, 0, {1}},
        {"nothing", {}, 0, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PacksToEvict(c.packs, c.cap, c.keep), c.evicted) << c.name;
}

class CacheTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string root() const { return QFile::encodeName(dir.path()).toStdString() + "/cache"; }
    std::string store(const char* name) const {
        QDir(dir.path()).mkpath(name);
        return QFile::encodeName(dir.path()).toStdString() + "/" + name + "/";
    }
    static void write(const ThumbnailCache& cache, const std::string& day, int pictures) {
        const auto writer = cache.writer(day, Frame);
        for (int i = 0; i < pictures; ++i)
            writer->add(EntryFor(std::to_string(i) + ".jpg", Noisy(100, 60, quint32(i))),
                        PackPicture(Noisy(100, 60, quint32(i))));
        ASSERT_TRUE(writer->commit());
    }
    static void setLastUse(const std::string& path, time_t when) {
        const utimbuf times{when, when};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }
};

// Each store has its own folder of packs, private to the user; a day name that is not plain is hashed into a
// plain file name.
TEST_F(CacheTest, KeepsEachStoreApart) {
    const ThumbnailCache a(root(), store("a")), b(root(), store("b")), a2(root(), store("a") + "../a/");
    EXPECT_NE(a.storeRoot(), b.storeRoot());
    EXPECT_EQ(a.storeRoot(), a2.storeRoot());
    EXPECT_EQ(a.packPath("2024-05-01"), a.storeRoot() + "/2024-05-01.pack");
    for (const char* odd : {"../x", ".hidden", "a/b", "día"}) {
        const std::string name = a.packPath(odd).substr(a.storeRoot().size() + 1);
        EXPECT_EQ(name.front(), '~') << odd;
        EXPECT_EQ(name.find('/'), std::string::npos) << odd;
    }
    write(a, "2024-05-01", 1);
    EXPECT_TRUE(a.open("2024-05-01", Frame));
    EXPECT_FALSE(b.open("2024-05-01", Frame));
    struct stat st {};
    ASSERT_EQ(::stat(root().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Above the cap the least recently opened days are dropped, the one just written kept; a day sent to the
// trash drops its pack.
TEST_F(CacheTest, TrimsToItsCapAndDropsDays) {
    const ThumbnailCache probe(root(), store("s"));
    write(probe, "size", 4);
    struct stat st {};
    ASSERT_EQ(::stat(probe.packPath("size").c_str(), &st), 0);
    probe.dropDay("size");

    const ThumbnailCache cache(root(), store("s"), st.st_size * 2); // room for two days
    for (const char* day : {"d1", "d2", "d3"})
        write(cache, day, 4);
    setLastUse(cache.packPath("d1"), 1000);
    setLastUse(cache.packPath("d2"), 2000);
    setLastUse(cache.packPath("d3"), 3000);
    ASSERT_TRUE(cache.open("d1", Frame)); // opening marks it used now
    cache.trim("d3");
    EXPECT_TRUE(cache.open("d1", Frame));
    EXPECT_FALSE(cache.open("d2", Frame));
    EXPECT_TRUE(cache.open("d3", Frame));

    cache.dropDay("d1");
    EXPECT_FALSE(cache.open("d1", Frame));
    EXPECT_TRUE(cache.open("d3", Frame));
}

} // namespace
