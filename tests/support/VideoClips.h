#pragma once
// Video clips encoded in code with FFmpeg's own libraries, for the video tests and benchmarks: a
// plain clip, and the hostile ones a file from elsewhere could be (frames that all carry one time,
// a picture that grows beyond any texture part way). Header-only: the program that includes it
// links FFmpeg.
//
//   testsupport::ClipRecipe recipe;
//   recipe.width = 640;
//   recipe.frames = 3000;
//   recipe.time = [](int) { return 0; };
//   testsupport::writeClip(dir.file("clip.mkv").string(), recipe);

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

struct ClipRecipe {
    // MPEG-4 part 2 by default; MPEG-2 can say a picture size up to 16383 a side in its headers.
    AVCodecID codec = AV_CODEC_ID_MPEG4;
    const char* container = "matroska";
    int width = 32, height = 16, fps = 10, frames = 8;
    int quantiser = 2;  // 2 (fine) to 31 (coarse, small files)
    // The colour (0xRRGGBB) of pixel x, y of frame k.
    std::function<uint32_t(int k, int x, int y)> pixel = [](int k, int x, int y) {
        return uint32_t((x * 8 + k * 16) & 0xFF) << 16 | uint32_t((y * 8) & 0xFF) << 8;
    };
    // The time of frame k in frames as the file says it (k itself unless given); the encoder
    // sees k, so any times can be written.
    std::function<int64_t(int k)> time;
    // Changes the encoded packet of frame k before it is written (a header patched).
    std::function<void(AVPacket& packet, int k)> patch;
};

namespace detail {
inline void clipCheck(int result, const char* what) {
    if (result < 0) throw std::runtime_error(std::string("encoding the clip: ") + what);
}
}  // namespace detail

// Writes the clip at path: every frame a key frame, no frames reordered.
inline void writeClip(const std::string& path, const ClipRecipe& recipe) {
    using detail::clipCheck;
    AVFormatContext* out = nullptr;
    clipCheck(avformat_alloc_output_context2(&out, nullptr, recipe.container, path.c_str()), "container");
    const AVCodec* codec = avcodec_find_encoder(recipe.codec);
    if (!codec) throw std::runtime_error("no encoder for the clip's codec");
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = recipe.width;
    c->height = recipe.height;
    c->time_base = {1, recipe.fps};
    c->framerate = {recipe.fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = 1;
    c->max_b_frames = 0;
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * recipe.quantiser;
    if (out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    clipCheck(avcodec_open2(c, codec, nullptr), "encoder");
    clipCheck(avcodec_parameters_from_context(stream->codecpar, c), "parameters");
    stream->time_base = c->time_base;
    clipCheck(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), "file");
    clipCheck(avformat_write_header(out, nullptr), "header");

    AVFrame* frame = av_frame_alloc();
    frame->format = c->pix_fmt;
    frame->width = c->width;
    frame->height = c->height;
    clipCheck(av_frame_get_buffer(frame, 0), "frame");
    SwsContext* sws = sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_RGB32, recipe.width, recipe.height,
                                     AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    AVPacket* packet = av_packet_alloc();
    int written = 0;
    auto drain = [&] {
        while (avcodec_receive_packet(c, packet) == 0) {
            if (recipe.patch) {
                clipCheck(av_packet_make_writable(packet), "packet");
                recipe.patch(*packet, written);
            }
            if (recipe.time) packet->pts = packet->dts = recipe.time(written);
            ++written;
            av_packet_rescale_ts(packet, c->time_base, stream->time_base);
            packet->stream_index = stream->index;
            clipCheck(av_interleaved_write_frame(out, packet), "packet");
        }
    };
    std::vector<uint32_t> rgb(size_t(recipe.width) * size_t(recipe.height));
    for (int k = 0; k < recipe.frames; ++k) {
        for (int y = 0; y < recipe.height; ++y)
            for (int x = 0; x < recipe.width; ++x) rgb[size_t(y) * size_t(recipe.width) + size_t(x)] = 0xFF000000u | recipe.pixel(k, x, y);
        clipCheck(av_frame_make_writable(frame), "frame");
        const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(rgb.data())};
        const int strides[1] = {recipe.width * 4};
        sws_scale(sws, planes, strides, 0, recipe.height, frame->data, frame->linesize);
        frame->pts = k;
        clipCheck(avcodec_send_frame(c, frame), "frame");
        drain();
    }
    clipCheck(avcodec_send_frame(c, nullptr), "flush");
    drain();
    clipCheck(av_write_trailer(out), "trailer");
    av_packet_free(&packet);
    sws_freeContext(sws);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    avio_closep(&out->pb);
    avformat_free_context(out);
}

// For an MPEG-2 clip's patch: makes the sequence header in the packet (and its extension) say the
// pictures measure width × height (each below 16384), whatever the encoder wrote. The slices stay
// those of the small picture: a decoder that believes the header takes memory for the large one
// and conceals the rest of it.
inline void sayMpeg2Size(AVPacket& packet, int width, int height) {
    const int w = width & 0xFFF, h = height & 0xFFF, wHigh = (width >> 12) & 3, hHigh = (height >> 12) & 3;
    uint8_t* d = packet.data;
    for (int i = 0; i + 7 < packet.size; ++i) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1) continue;
        uint8_t* b = d + i + 4;
        if (d[i + 3] == 0xB3) {
            // sequence header: 12 bits of width, 12 of height
            b[0] = uint8_t(w >> 4);
            b[1] = uint8_t((w & 0xF) << 4 | h >> 8);
            b[2] = uint8_t(h & 0xFF);
        } else if (d[i + 3] == 0xB5 && b[0] >> 4 == 1) {
            // sequence extension: 2 more bits of each, at bits 15–16 and 17–18 after the start code
            b[1] = uint8_t((b[1] & ~1) | wHigh >> 1);
            b[2] = uint8_t((b[2] & 0x1F) | (wHigh & 1) << 7 | hHigh << 5);
        }
    }
}

}  // namespace testsupport
