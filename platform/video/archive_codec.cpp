#include "platform/video/archive_codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cctype>

#include <dlfcn.h>

namespace archive {

const char* CodecName(Codec codec) {
    return codec == Codec::Av1 ? "AV1" : "H.264";
}

const char* CodecKey(Codec codec) {
    return codec == Codec::Av1 ? "av1" : "h264";
}

LibraryVersion ParseLibraryVersion(std::string_view text) {
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V'))
        text.remove_prefix(1);
    int parts[3] = {0, 0, 0};
    for (int& part : parts) {
        if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())))
            break;
        for (; !text.empty() && std::isdigit(static_cast<unsigned char>(text.front())); text.remove_prefix(1))
            part = std::min(part * 10 + (text.front() - '0'), 1'000'000);
        if (text.empty() || text.front() != '.')
            break;
        text.remove_prefix(1);
    }
    return {parts[0], parts[1], parts[2]};
}

LibraryVersion Av1EncoderVersion() {
    // libavcodec does not say which SVT-AV1 it encodes with; the library, loaded with libavcodec, says so itself.
    static const LibraryVersion version = [] {
        if (!EncoderAvailable(Codec::Av1))
            return LibraryVersion{};
        using GetVersion = const char* (*)();
        const auto get = reinterpret_cast<GetVersion>(::dlsym(RTLD_DEFAULT, "svt_av1_get_version"));
        const char* text = get ? get() : nullptr;
        return text ? ParseLibraryVersion(text) : LibraryVersion{};
    }();
    return version;
}

EncodeSettings SettingsFor(Codec codec, LibraryVersion av1Encoder) {
    EncodeSettings s;
    if (codec == Codec::H264)
        return s;
    // Measured with bench_archive on a generated working day (see README, "Archived days"). Keyframes every 30
    // frames: a capture reached from a cold decoder then costs about twice what it does with H.264's 20, within
    // the viewer's bounds. No lookahead and mini-GOPs of 4 frames (2 levels) keep the pictures the encoder
    // holds, and with them its memory, small; the smaller mini-GOP is also the smaller video, as screens change
    // in steps rather than in motion.
    // CRF 37: the coarsest that keeps the working day's mean PSNR-Y at 42 dB on both releases (38 gives 41.8-41.9
    // dB with the quantiser settings of video_archive.cpp).
    s.codec = Codec::Av1;
    s.crf = 37;
    s.keyInterval = 30;
    s.lookahead = 0;
    s.miniGopLevels = 2;
    // SVT-AV1 2.x: preset 11 and faster code a block plainly wrong (on the working day, a 64 x 64 square of one
    // capture at 13 dB, at every CRF, keyframe spacing and mini-GOP tried), which verification fails; preset 10
    // codes it right in less memory than 1.x's preset 11. SVT-AV1 1.x: its preset 10 (intra block copy among its
    // tools) holds about 35 MB more than preset 11, 288-303 MB for one day's encoding and more in the service,
    // over its budget of 300 MB, for 10-18 % fewer bytes.
    s.preset = av1Encoder < LibraryVersion{2, 0, 0} ? "11" : "10";
    return s;
}

EncodeSettings SettingsFor(Codec codec) {
    return SettingsFor(codec, codec == Codec::Av1 ? Av1EncoderVersion() : LibraryVersion{});
}

bool EncoderAvailable(Codec codec) {
    return avcodec_find_encoder_by_name(codec == Codec::Av1 ? "libsvtav1" : "libx264") != nullptr;
}

std::vector<Codec> CodecsToTry(Codec preferred, bool av1Available) {
    if (preferred == Codec::Av1 && av1Available)
        return {Codec::Av1, Codec::H264};
    return {Codec::H264};
}

} // namespace archive
