#include "platform/video/archive_codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace archive {

const char* CodecName(Codec codec) {
    return codec == Codec::Av1 ? "AV1" : "H.264";
}

const char* CodecKey(Codec codec) {
    return codec == Codec::Av1 ? "av1" : "h264";
}

EncodeSettings SettingsFor(Codec codec) {
    EncodeSettings s;
    if (codec == Codec::H264)
        return s;
    // Measured with bench_archive on a generated working day (see README, "Archived days"). Preset 11: at
    // preset 10 the screen-content tools keep about 350 MB, over the service's budget of 300, for 13 % fewer
    // bytes. Keyframes every 30 frames: a keyframe costs about as many bytes as its JPEG, and a capture reached
    // from a cold decoder then costs about twice what it does with H.264's 20, within the viewer's bounds.
    // No lookahead and mini-GOPs of 4 frames (2 levels) keep the pictures the encoder holds, and with them
    // its memory, small; the smaller mini-GOP is also the smaller video, as screens change in steps rather
    // than in motion.
    s.codec = Codec::Av1;
    s.crf = 38;
    s.keyInterval = 30;
    s.preset = "11";
    s.lookahead = 0;
    s.miniGopLevels = 2;
    return s;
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
