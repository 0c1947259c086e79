// The video module: FFmpeg behind the platform's video interfaces (Ffmpeg.h), a shared library
// of its own that the platform loads on first use.

#include "platform/video/Ffmpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <filesystem>
#include <mutex>

namespace platform::video {

namespace {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void quietLibraries() {
    // Damaged input is reported through the stream's status events; FFmpeg's own chatter on
    // standard error would only repeat it.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

bool sensibleSize(int width, int height) { return width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE; }

// What is left of a file cut short (an MP4 whose index is at its end) may name no track at all, a
// track with nothing that describes it (no codec, no tag to know one by), or a video track
// without a picture size.
bool cutShort(const AVFormatContext& format) {
    if (format.nb_streams == 0) return true;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVCodecParameters& p = *format.streams[i]->codecpar;
        if (p.codec_id == AV_CODEC_ID_NONE && p.codec_tag == 0) return true;
        if (p.codec_type == AVMEDIA_TYPE_VIDEO && (p.width == 0 || p.height == 0)) return true;
    }
    return false;
}


// Decoded pictures of any pixel format to opaque ARGB words.
class FrameConverter final : public Converter {
public:
    FrameConverter() = default;
    ~FrameConverter() override { sws_freeContext(mSws); }
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;
    void convert(const AVFrame& frame, std::vector<uint32_t>& out);
    void convert(const uint8_t* data, int stride, int width, int height, std::vector<uint32_t>& out) override;

private:
    SwsContext* mSws = nullptr;
};

class FileDecoder final : public Decoder {
public:
    explicit FileDecoder(const std::string& path);
    ~FileDecoder() override;
    FileDecoder(const FileDecoder&) = delete;
    FileDecoder& operator=(const FileDecoder&) = delete;

    int width() const noexcept override { return mWidth; }
    int height() const noexcept override { return mHeight; }
    double duration() const noexcept override { return mDuration; }
    double frameRate() const noexcept override { return mFrameRate; }
    const std::string& codecName() const noexcept override { return mCodecName; }
    Step next(double& seconds) override;
    void keep() override;
    bool picture(std::vector<uint32_t>& pixels) override;
    int keptWidth() const noexcept override { return mKeptWidth; }
    int keptHeight() const noexcept override { return mKeptHeight; }

private:
    AVFormatContext* mFormat = nullptr;
    AVCodecContext* mCodec = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;  // decoded ahead
    AVFrame* mKept = nullptr;   // to show
    FrameConverter mConverter;
    int mStream = -1;
    int mWidth = 0, mHeight = 0;
    int mKeptWidth = 0, mKeptHeight = 0;
    double mDuration = 0, mFrameRate = 0;
    double mTimeBase = 0;
    int64_t mStart = 0;
    double mLastTime = -1;
    bool mDraining = false;
    std::string mReadError;
    std::string mCodecName;
};

class JpegDecoder final : public PictureDecoder {
public:
    JpegDecoder();
    ~JpegDecoder() override;
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
    bool decode(const uint8_t* data, size_t size, int width, int height, std::vector<uint32_t>& out) override;

private:
    AVCodecContext* mCodec = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    FrameConverter mConverter;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

void FrameConverter::convert(const AVFrame& frame, std::vector<uint32_t>& out) {
    mSws = sws_getCachedContext(mSws, frame.width, frame.height, AVPixelFormat(frame.format), frame.width,
                                frame.height, AV_PIX_FMT_RGB32, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr,
                                nullptr);
    if (!mSws) throw Error("The video's pixel format cannot be converted");
    out.resize(size_t(frame.width) * size_t(frame.height));
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(out.data()), nullptr, nullptr, nullptr};
    int strides[4] = {frame.width * 4, 0, 0, 0};
    sws_scale(mSws, frame.data, frame.linesize, 0, frame.height, planes, strides);
    // RGB32 is ARGB in a native word; pictures without alpha come out opaque, but say it anyway.
    for (uint32_t& p : out) p |= 0xFF000000u;
}

void FrameConverter::convert(const uint8_t* data, int stride, int width, int height, std::vector<uint32_t>& out) {
    AVFrame frame{};
    frame.width = width;
    frame.height = height;
    frame.format = AV_PIX_FMT_YUYV422;
    frame.data[0] = const_cast<uint8_t*>(data);
    frame.linesize[0] = stride;
    convert(frame, out);
}

// ---------------------------------------------------------------------------------------------

FileDecoder::FileDecoder(const std::string& path) {
    quietLibraries();
    std::error_code ec;
    // Only regular files: a device or a pipe could keep the main thread waiting.
    if (!std::filesystem::is_regular_file(path, ec))
        throw VideoError("NetStream.Play.StreamNotFound", "No video file at \"" + path + "\"");

    struct Cleanup {
        FileDecoder* d;
        bool done = false;
        ~Cleanup() {
            if (done) return;
            av_frame_free(&d->mKept);
            av_frame_free(&d->mFrame);
            av_packet_free(&d->mPacket);
            avcodec_free_context(&d->mCodec);
            avformat_close_input(&d->mFormat);
        }
    } cleanup{this};

    AVDictionary* options = nullptr;
    // A local file only: no playlist may lead the demuxer to the network.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // Named as a file outright, so that no part of the path reads as the name of a protocol.
    const std::string url = "file:" + path;
    int r = avformat_open_input(&mFormat, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r == AVERROR_EOF)
        throw VideoError("NetStream.Play.FileStructureInvalid", "\"" + path + "\" is damaged: it ends too early");
    if (r < 0)
        throw VideoError("NetStream.Play.FileStructureInvalid",
                         "\"" + path + "\" is no video file that can be read: " + errorText(r));
    if ((r = avformat_find_stream_info(mFormat, nullptr)) < 0)
        throw VideoError("NetStream.Play.FileStructureInvalid", "\"" + path + "\" is damaged: " + errorText(r));

    const AVCodec* codec = nullptr;
    mStream = av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (mStream < 0 || !codec) {
        if (cutShort(*mFormat))
            throw VideoError("NetStream.Play.FileStructureInvalid",
                             "\"" + path + "\" is damaged: what it says of its tracks breaks off (a file cut short?)");
        throw VideoError("NetStream.Play.NoSupportedTrackFound", "\"" + path + "\" has no video track that can be decoded");
    }
    AVStream* stream = mFormat->streams[mStream];
    if (stream->codecpar->width == 0 || stream->codecpar->height == 0)
        throw VideoError("NetStream.Play.FileStructureInvalid",
                         "\"" + path + "\" is damaged: its video track gives no picture size");
    if (!sensibleSize(stream->codecpar->width, stream->codecpar->height))
        throw VideoError("NetStream.Play.NoSupportedTrackFound",
                         "The video of \"" + path + "\" measures " + std::to_string(stream->codecpar->width) + " x " +
                             std::to_string(stream->codecpar->height) + " pixels; at most " +
                             std::to_string(MAX_SIDE) + " a side are played");

    mCodec = avcodec_alloc_context3(codec);
    if (!mCodec || avcodec_parameters_to_context(mCodec, stream->codecpar) < 0)
        throw VideoError("NetStream.Play.NoSupportedTrackFound", "The video track of \"" + path + "\" cannot be set up");
    // One thread: frames come out as soon as their packets are in, and the same on every machine.
    mCodec->thread_count = 1;
    // A picture larger than a texture is refused by the decoder as soon as it reads the size, not
    // after hundreds of megabytes have been taken for it and filled.
    mCodec->max_pixels = int64_t(MAX_SIDE) * MAX_SIDE;
    if ((r = avcodec_open2(mCodec, codec, nullptr)) < 0)
        throw VideoError("NetStream.Play.NoSupportedTrackFound",
                         "The video track of \"" + path + "\" cannot be decoded: " + errorText(r));
    mPacket = av_packet_alloc();
    mFrame = av_frame_alloc();
    mKept = av_frame_alloc();
    if (!mPacket || !mFrame || !mKept) throw Error("Out of memory for video decoding");

    mWidth = stream->codecpar->width;
    mHeight = stream->codecpar->height;
    mTimeBase = av_q2d(stream->time_base);
    mStart = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) mDuration = double(stream->duration) * mTimeBase;
    else if (mFormat->duration > 0) mDuration = double(mFormat->duration) / AV_TIME_BASE;
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) mFrameRate = av_q2d(rate);
    mCodecName = codec->name;
    cleanup.done = true;
}

FileDecoder::~FileDecoder() {
    av_frame_free(&mKept);
    av_frame_free(&mFrame);
    av_packet_free(&mPacket);
    avcodec_free_context(&mCodec);
    avformat_close_input(&mFormat);
}

Decoder::Step FileDecoder::next(double& seconds) {
    const auto tooLarge = [](int w, int h) {
        const std::string side = std::to_string(MAX_SIDE);
        return VideoError("NetStream.Play.Failed",
                          w > 0 && h > 0 ? "A video frame measures " + std::to_string(w) + " x " + std::to_string(h) +
                                               " pixels; at most " + side + " a side are played"
                                         : "A video frame is larger than a texture holds; at most " + side + " x " +
                                               side + " pixels are played");
    };
    // Reading stops at a picture the decoder refuses for its size; the frames before it still
    // come out, then the refusal.
    const auto refuseTooLarge = [&] {
        mReadError = tooLarge(0, 0).message();
        avcodec_send_packet(mCodec, nullptr);
        mDraining = true;
    };
    for (int packets = 0;;) {
        int r = avcodec_receive_frame(mCodec, mFrame);
        if (r == 0) {
            const int64_t ts = mFrame->best_effort_timestamp;
            double t = ts != AV_NOPTS_VALUE ? double(ts - mStart) * mTimeBase
                                            : mLastTime + (mFrameRate > 0 ? 1.0 / mFrameRate : 0.04);
            // Times never run backwards, whatever the file says.
            if (!(t >= mLastTime) || !std::isfinite(t)) t = std::max(0.0, mLastTime);
            mLastTime = t;
            seconds = t;
            // A stream may change size part way; anything beyond the largest texture is refused.
            if (!sensibleSize(mFrame->width, mFrame->height)) {
                const VideoError error = tooLarge(mFrame->width, mFrame->height);
                av_frame_unref(mFrame);
                throw error;
            }
            mWidth = mFrame->width;
            mHeight = mFrame->height;
            return Step::Frame;
        }
        if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && mDraining)) {
            if (!mReadError.empty()) throw VideoError("NetStream.Play.Failed", mReadError);
            return Step::End;
        }
        // The pixel limit: a picture that says it is larger than a texture. The frames before it
        // that the decoder still holds come out first.
        if (r == AVERROR(EINVAL) && !mDraining) {
            refuseTooLarge();
            continue;
        }
        // A decoder that decodes as frames are asked for reports a damaged packet here: skipped.
        if (r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA)
            throw VideoError("NetStream.Play.Failed", "Decoding the video failed: " + errorText(r));
        // However many packets of other tracks or damaged ones come before the next frame, a step
        // takes only so many.
        if (packets == PACKETS_PER_STEP) return Step::Later;
        ++packets;
        if (r == AVERROR(EAGAIN)) {
            r = av_read_frame(mFormat, mPacket);
            if (r < 0) {
                // The end, or a file that breaks off: the frames still in the decoder come out first.
                if (r != AVERROR_EOF) mReadError = "Reading the video failed: " + errorText(r);
                avcodec_send_packet(mCodec, nullptr);
                mDraining = true;
                continue;
            }
            if (mPacket->stream_index == mStream) {
                r = avcodec_send_packet(mCodec, mPacket);
                if (r == AVERROR(EINVAL)) {
                    av_packet_unref(mPacket);
                    refuseTooLarge();
                    continue;
                }
                // A damaged packet is skipped; the pictures after it may still decode.
                if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR(EAGAIN)) {
                    av_packet_unref(mPacket);
                    throw VideoError("NetStream.Play.Failed", "Decoding the video failed: " + errorText(r));
                }
            }
            av_packet_unref(mPacket);
        }
    }
}

void FileDecoder::keep() {
    av_frame_unref(mKept);
    av_frame_move_ref(mKept, mFrame);
    mKeptWidth = mKept->width;
    mKeptHeight = mKept->height;
}

bool FileDecoder::picture(std::vector<uint32_t>& pixels) {
    if (!mKept->buf[0]) return false;
    mConverter.convert(*mKept, pixels);
    av_frame_unref(mKept);
    return true;
}

// ---------------------------------------------------------------------------------------------

JpegDecoder::JpegDecoder() {
    quietLibraries();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec) throw Error("FFmpeg has no decoder for the camera's pictures");
    mCodec = avcodec_alloc_context3(codec);
    mPacket = av_packet_alloc();
    mFrame = av_frame_alloc();
    if (!mCodec || !mPacket || !mFrame) throw Error("Out of memory for video decoding");
    mCodec->thread_count = 1;
    if (avcodec_open2(mCodec, codec, nullptr) < 0) throw Error("The camera's picture decoder cannot be opened");
}

JpegDecoder::~JpegDecoder() {
    av_frame_free(&mFrame);
    av_packet_free(&mPacket);
    avcodec_free_context(&mCodec);
}

bool JpegDecoder::decode(const uint8_t* data, size_t size, int width, int height, std::vector<uint32_t>& out) {
    mPacket->data = const_cast<uint8_t*>(data);
    mPacket->size = int(size);
    const int sent = avcodec_send_packet(mCodec, mPacket);
    mPacket->data = nullptr;
    mPacket->size = 0;
    if (sent < 0) return false;
    if (avcodec_receive_frame(mCodec, mFrame) < 0) return false;
    const bool fits = mFrame->width == width && mFrame->height == height;
    if (fits) mConverter.convert(*mFrame, out);
    av_frame_unref(mFrame);
    return fits;
}

}  // namespace platform::video

extern "C" __attribute__((visibility("default"))) const platform::video::Module* gloamreach_video_module();

const platform::video::Module* gloamreach_video_module() {
    using namespace platform::video;
    static const Module module{
        MODULE_VERSION,
        [](const std::string& path) -> std::unique_ptr<Decoder> { return std::make_unique<FileDecoder>(path); },
        []() -> std::unique_ptr<PictureDecoder> { return std::make_unique<JpegDecoder>(); },
        []() -> std::unique_ptr<Converter> { return std::make_unique<FrameConverter>(); },
    };
    return &module;
}
