#pragma once
// The video decoding behind NetStream and Camera, through FFmpeg (libavformat, libavcodec,
// libswscale). Internal to the platform: nothing outside includes it. Everything here runs on the
// main thread in small steps: a call decodes at most one picture from a bounded number of packets,
// and only the picture that is shown is converted, so no file can hold up a frame of the host.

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

// The largest side of a picture we decode: the largest texture of any profile. The decoder
// itself refuses a picture of more pixels than such a texture holds before it takes memory for it.
inline constexpr int MAX_SIDE = 4096;
// The packets one call of Decoder::next reads at most before it hands back (Decoder::Step::Later).
inline constexpr int PACKETS_PER_STEP = 16;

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

// Decodes the video track of a local file, frame by frame: next() decodes a frame ahead, keep()
// makes it the one to show, picture() converts that one.
class Decoder {
public:
    enum class Step {
        Frame,  // a frame was decoded
        Later,  // PACKETS_PER_STEP packets gave no frame yet: call again (on a later turn)
        End,    // no frame is left
    };

    // VideoError "NetStream.Play.StreamNotFound" when no regular file is at path,
    // "NetStream.Play.FileStructureInvalid" when it is of no kind FFmpeg reads or damaged (a file
    // cut short among them, even where what is left names a track of no known codec),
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

    // Decodes the next frame, unconverted; with Frame, seconds is its time from the start of the
    // file. Damaged packets are skipped; VideoError "NetStream.Play.Failed" when reading the file
    // fails part way (after the frames that could still be decoded) and when a frame is larger
    // than a texture (refused before it is decoded where the codec says its size first).
    Step next(double& seconds);
    // The frame next() decoded last becomes the one to show, in place of the one kept before.
    void keep();
    // Converts the kept frame into pixels (keptWidth() × keptHeight()) and lets it go; false when
    // none is kept.
    bool picture(std::vector<uint32_t>& pixels);
    int keptWidth() const noexcept { return mKeptWidth; }
    int keptHeight() const noexcept { return mKeptHeight; }

private:
    AVFormatContext* mFormat = nullptr;
    AVCodecContext* mCodec = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;  // decoded ahead
    AVFrame* mKept = nullptr;   // to show
    Converter mConverter;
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
