// The archive's codecs: the version SVT-AV1 reports of itself, the settings chosen for it, and the codecs a
// day is tried with.
#include "platform/video/archive_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using archive::Codec;
using archive::LibraryVersion;

TEST(ArchiveCodec, VersionsReadAsTheLibrariesReportThem) {
    const struct {
        const char* text;
        LibraryVersion version;
    } cases[] = {
        {"v1.4.1", {1, 4, 1}},
        {"2.3.0", {2, 3, 0}},
        {"v2.1.0-12-g1a2b3c", {2, 1, 0}},
        {"v3", {3, 0, 0}},
        {"v10.20.30", {10, 20, 30}},
        {"", {}},
        {"unknown", {}},
        {"v", {}},
        {"1.x.2", {1, 0, 0}},
        {"99999999999.1", {1'000'000, 1, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(archive::ParseLibraryVersion(c.text), c.version) << c.text;
}

TEST(ArchiveCodec, Av1SettingsFollowTheEncodersRelease) {
    const struct {
        LibraryVersion svt;
        const char* preset;
    } cases[] = {
        {{}, "11"},        // unknown: the older release's
        {{1, 4, 1}, "11"}, // Debian 12
        {{1, 8, 0}, "11"}, // a later 1.x
        {{2, 0, 0}, "10"}, // 2.x codes a block wrongly at 11
        {{2, 3, 0}, "10"}, // Debian 13
        {{3, 1, 2}, "10"}, // a later one
    };
    for (const auto& c : cases) {
        const archive::EncodeSettings s = archive::SettingsFor(Codec::Av1, c.svt);
        const std::string version = std::to_string(c.svt.major) + "." + std::to_string(c.svt.minor) + "." +
                                    std::to_string(c.svt.patch);
        EXPECT_EQ(s.codec, Codec::Av1) << version;
        EXPECT_EQ(s.preset, c.preset) << version;
    }
    // H.264's settings do not depend on SVT-AV1.
    for (const LibraryVersion svt : {LibraryVersion{}, LibraryVersion{2, 3, 0}}) {
        const archive::EncodeSettings s = archive::SettingsFor(Codec::H264, svt);
        EXPECT_EQ(s.codec, Codec::H264);
        EXPECT_EQ(s.preset, "medium");
        EXPECT_EQ(s.keyInterval, 20);
    }
}

// Read wrongly, Debian 13's SVT-AV1 would get the older release's preset, at which it fails every day.
TEST(ArchiveCodec, TheSystemsSvtAv1SaysWhichReleaseItIs) {
    if (!archive::EncoderAvailable(Codec::Av1))
        GTEST_SKIP() << "this FFmpeg has no libsvtav1";
    EXPECT_GE(archive::Av1EncoderVersion().major, 1);
}

TEST(ArchiveCodec, H264IsAlwaysTriedLast) {
    const struct {
        Codec preferred;
        bool av1Available;
        std::vector<Codec> tried;
    } cases[] = {
        {Codec::Av1, true, {Codec::Av1, Codec::H264}},
        {Codec::Av1, false, {Codec::H264}},
        {Codec::H264, true, {Codec::H264}},
        {Codec::H264, false, {Codec::H264}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(archive::CodecsToTry(c.preferred, c.av1Available), c.tried)
            << archive::CodecKey(c.preferred) << " " << c.av1Available;
}

} // namespace
