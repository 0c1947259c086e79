#include "platform/audio/Mp3Info.h"

#include <cstring>

namespace platform::audio {

namespace {

struct FrameHeader {
    size_t length = 0;       // bytes, header included
    uint32_t samples = 0;    // per channel
    uint32_t sampleRate = 0;
    size_t sideInfo = 0;     // bytes of side information after the header (layer III)
};

// kbit/s by [MPEG 1 or not][layer I, II, III][index].
constexpr uint16_t kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};
constexpr uint32_t kSampleRates[3] = {44100, 48000, 32000};

bool parseHeader(const uint8_t* p, FrameHeader& out) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int version = (p[1] >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
    const int layerBits = (p[1] >> 1) & 3;  // 3: layer I, 2: layer II, 1: layer III
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    const int layer = 4 - layerBits;  // 1, 2 or 3
    const bool mpeg1 = version == 3;
    const uint32_t bitrate = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000u;
    const uint32_t rate = kSampleRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const uint32_t padding = (p[2] >> 1) & 1;
    const bool mono = (p[3] >> 6) == 3;
    if (layer == 1) {
        out.length = (12 * bitrate / rate + padding) * 4;
        out.samples = 384;
    } else if (layer == 2 || mpeg1) {
        out.length = 144 * bitrate / rate + padding;
        out.samples = 1152;
    } else {
        out.length = 72 * bitrate / rate + padding;
        out.samples = 576;
    }
    out.sampleRate = rate;
    out.sideInfo = layer != 3 ? 0 : mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return out.length > 4;
}

// An encoder's information frame ("Xing" or "Info") holds no audio.
bool isInformationFrame(const uint8_t* frame, const FrameHeader& h) {
    const size_t at = 4 + h.sideInfo;
    if (h.sideInfo == 0 || at + 4 > h.length) return false;
    return std::memcmp(frame + at, "Xing", 4) == 0 || std::memcmp(frame + at, "Info", 4) == 0;
}

}  // namespace

std::optional<double> mp3LengthMs(const uint8_t* data, size_t size) {
    size_t pos = 0;
    // ID3v2 tags at the start (possibly several), each with a 10-byte header and maybe a footer.
    while (size - pos >= 10 && std::memcmp(data + pos, "ID3", 3) == 0) {
        const uint8_t* h = data + pos;
        if ((h[6] | h[7] | h[8] | h[9]) & 0x80) break;
        const size_t tagSize = size_t(h[6]) << 21 | size_t(h[7]) << 14 | size_t(h[8]) << 7 | h[9];
        const size_t total = 10 + tagSize + ((h[5] & 0x10) ? 10 : 0);
        if (total > size - pos) return std::nullopt;
        pos += total;
    }

    uint64_t samples = 0;
    uint32_t rate = 0;
    bool first = true;
    FrameHeader h;
    while (size - pos >= 4) {
        if (!parseHeader(data + pos, h) || (rate != 0 && h.sampleRate != rate)) {
            // Not a frame: look for the next one (junk between frames, an ID3v1 tag at the end).
            if (std::memcmp(data + pos, "TAG", 3) == 0 && size - pos == 128) break;
            ++pos;
            continue;
        }
        if (h.length > size - pos) break;  // a cut last frame
        if (!(first && isInformationFrame(data + pos, h))) {
            samples += h.samples;
            rate = h.sampleRate;
        }
        first = false;
        pos += h.length;
    }
    if (samples == 0 || rate == 0) return std::nullopt;
    return static_cast<double>(samples) * 1000.0 / rate;
}

}  // namespace platform::audio
