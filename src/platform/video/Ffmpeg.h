#pragma once
// The video decoding behind NetStream and Camera, through FFmpeg (libavformat, libavcodec,
// libswscale). Internal to the platform: nothing outside includes it. Everything here runs on the
// main thread, one picture when it is due: decoding a frame of the sizes a texture takes costs
// far less than a frame of the host.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"

struct AVFrame;
struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct SwsContext;

namespace platform::video {

// A failure with the stream status code that reports it ("NetStream.Play.StreamNotFound", …).
class VideoError : public Error {
public:
    VideoError(std::string code, const std::string& message) : Error(message), mCode(std::move(code)) {}
    const std::string& code() const noexcept { return mCode; }

private:
    std::string mCode;
};

// The largest side of a picture we decode: the largest texture of any profile.
inline constexpr int MAX_SIDE = 4096;

// Turns decoded pictures of any pixel format into opaque ARGB words, rows from the top.
class Converter {
public:
    Converter() = default;
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    void convert(const AVFrame& frame, std::vector<uint32_t>& out);
    // A raw picture in an FFmpeg pixel format (one plane).
    void convert(const uint8_t* data, int stride, int pixelFormat, int width, int height, std::vector<uint32_t>& out);

private:
    SwsContext* mSws = nullptr;
};

// Decodes the video track of a local file, frame by frame.
class Decoder {
public:
    // VideoError "NetStream.Play.StreamNotFound" when no regular file is at path,
    // "NetStream.Play.FileStructureInvalid" when it is of no kind FFmpeg reads (or damaged),
    // "NetStream.Play.NoSupportedTrackFound" when it has no video track that can be decoded.
    explicit Decoder(const std::string& path);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    int width() const noexcept { return mWidth; }
    int height() const noexcept { return mHeight; }
    double duration() const noexcept { return mDuration; }    // seconds, 0 when unknown
    double frameRate() const noexcept { return mFrameRate; }  // 0 when unknown
    const std::string& codecName() const noexcept { return mCodecName; }

    // The next frame: its time in seconds from the start of the file, and its pixels (width() ×
    // height()). False at the end. Damaged packets are skipped; VideoError "NetStream.Play.Failed"
    // when reading the file fails part way (after the frames that could still be decoded).
    bool next(double& seconds, std::vector<uint32_t>& pixels);

private:
    AVFormatContext* mFormat = nullptr;
    AVCodecContext* mCodec = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    Converter mConverter;
    int mStream = -1;
    int mWidth = 0, mHeight = 0;
    double mDuration = 0, mFrameRate = 0;
    double mTimeBase = 0;
    int64_t mStart = 0;
    double mLastTime = -1;
    bool mDraining = false;
    std::string mReadError;
    std::string mCodecName;
};

// Decodes single compressed pictures one by one (a camera's JPEG frames).
class PictureDecoder {
public:
    // The FFmpeg codec id; Error when FFmpeg has no decoder for it.
    explicit PictureDecoder(int codecId);
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;
    // False when the data is no picture of that kind (a damaged one is skipped).
    bool decode(const uint8_t* data, size_t size, int width, int height, std::vector<uint32_t>& out);

private:
    AVCodecContext* mCodec = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    Converter mConverter;
};

}  // namespace platform::video
