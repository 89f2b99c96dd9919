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
    // Preset 10 is the slowest that keeps a capture and its verification well within the processor
    // budget at idle priority. Keyframes every 30 frames: dav1d decodes a frame of screen content in a
    // few milliseconds, so a capture reached from a cold decoder costs no more than with H.264 every 20,
    // and every keyframe saved is a picture's worth of bytes. No lookahead and short mini-GOPs keep the
    // frames the encoder holds, and with them its memory, small.
    s.codec = Codec::Av1;
    s.crf = 32;
    s.keyInterval = 30;
    s.preset = "10";
    s.lookahead = 0;
    s.miniGopLevels = 3;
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
