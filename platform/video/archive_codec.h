#pragma once
// The codecs a day's captures are archived with, how each is tuned, and which one a day is tried with first.
// AV1 (SVT-AV1 with its screen-content tools) keeps a day in about half the bytes of H.264 at the same
// fidelity; H.264 (libx264) is what every player reads, and what a day is archived with when AV1 cannot be
// used for it: no AV1 encoder in this FFmpeg, a capture too small for it, or an AV1 video that fails its
// verification. The thumbnail track is H.264 with either codec: it is a small part of the video, and
// SVT-AV1 codes nothing smaller than 64 x 64.
#include <string>
#include <string_view>
#include <vector>

namespace archive {

enum class Codec { Av1, H264 };

// "AV1" or "H.264", for messages.
const char* CodecName(Codec codec);

// The settings' words for the codecs: "av1" and "h264".
const char* CodecKey(Codec codec);

// How the captures' track of an archive is coded; the thumbnail track is H.264 at `thumbnailCrf`.
struct EncodeSettings {
    Codec codec = Codec::H264;
    int crf = 22;         // constant quality; lower is better and larger
    int keyInterval = 20; // at most this many frames from one keyframe to the next: bounds random access
    std::string preset = "medium";
    int threads = 1; // the service encodes at idle priority on one thread
    int thumbnailCrf = 23;
    int lookahead = 10; // frames the encoder looks ahead: each one is a picture held in memory
    int miniGopLevels =
        0; // AV1: hierarchical levels of a mini-GOP (its 2^n frames are held); 0 the encoder's
    std::string extraParams; // further encoder parameters, "key=value:key=value" (bench_archive tries them)
};

// A library's version; all zero when unknown.
struct LibraryVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    friend bool operator==(const LibraryVersion&, const LibraryVersion&) = default;
    friend bool operator<(const LibraryVersion& a, const LibraryVersion& b) {
        if (a.major != b.major)
            return a.major < b.major;
        return a.minor != b.minor ? a.minor < b.minor : a.patch < b.patch;
    }
};

// The version a library reports of itself ("v2.3.0", "1.4.1", "v2.1.0-12-gabc"); all zero for text that does
// not start with one.
LibraryVersion ParseLibraryVersion(std::string_view text);

// The version of SVT-AV1, the library this process's FFmpeg encodes AV1 with; all zero when there is none.
LibraryVersion Av1EncoderVersion();

// The settings a day is archived with in `codec` when AV1 is encoded by SVT-AV1 `av1Encoder`: the releases'
// SVT-AV1 differ in what each preset and CRF reach, and in which presets work (see README, "Archived days",
// for why these values).
EncodeSettings SettingsFor(Codec codec, LibraryVersion av1Encoder);

// The same with this process's SVT-AV1.
EncodeSettings SettingsFor(Codec codec);

// Whether this process's FFmpeg has the encoder of `codec`.
bool EncoderAvailable(Codec codec);

// The codecs a day is tried with, in order, when `preferred` is asked for: H.264 always comes last, AV1
// only when there is an encoder for it.
std::vector<Codec> CodecsToTry(Codec preferred, bool av1Available);

} // namespace archive
