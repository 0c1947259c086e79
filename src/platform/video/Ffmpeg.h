#pragma once
// The video decoding behind NetStream and Camera, through FFmpeg (libavformat, libavcodec,
// libswscale). Internal to the platform: nothing outside includes it. Everything here runs on the
// main thread in small steps: a call decodes at most one picture from a bounded number of packets,
// and only the picture that is shown is converted, so no file can hold up a frame of the host.
//
// FFmpeg and the hundred shared libraries it pulls in live in the video module
// (libgloamreach_video.so, ffmpeg/FfmpegModule.cpp), loaded when a video or a camera is first
// opened: a process that never plays one never loads them, and starts that much sooner.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Error.h"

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

// Decodes the video track of a local file, frame by frame: next() decodes a frame ahead, keep()
// makes it the one to show, picture() converts that one.
class Decoder {
public:
    enum class Step {
        Frame,  // a frame was decoded
        Later,  // PACKETS_PER_STEP packets gave no frame yet: call again (on a later turn)
        End,    // no frame is left
    };

    virtual ~Decoder() = default;
    virtual int width() const noexcept = 0;
    virtual int height() const noexcept = 0;
    virtual double duration() const noexcept = 0;   // seconds, 0 when unknown
    virtual double frameRate() const noexcept = 0;  // 0 when unknown
    virtual const std::string& codecName() const noexcept = 0;

    // Decodes the next frame, unconverted; with Frame, seconds is its time from the start of the
    // file. Damaged packets are skipped; VideoError "NetStream.Play.Failed" when reading the file
    // fails part way (after the frames that could still be decoded) and when a frame is larger
    // than a texture (refused before it is decoded where the codec says its size first).
    virtual Step next(double& seconds) = 0;
    // The frame next() decoded last becomes the one to show, in place of the one kept before.
    virtual void keep() = 0;
    // Converts the kept frame into pixels (keptWidth() × keptHeight()), opaque ARGB words, rows
    // from the top, and lets it go; false when none is kept.
    virtual bool picture(std::vector<uint32_t>& pixels) = 0;
    virtual int keptWidth() const noexcept = 0;
    virtual int keptHeight() const noexcept = 0;
};

// Decodes a camera's JPEG pictures one by one.
class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    // False when the data is no picture of width × height (a damaged one is skipped).
    virtual bool decode(const uint8_t* data, size_t size, int width, int height, std::vector<uint32_t>& out) = 0;
};

// Turns a camera's YUYV pictures into opaque ARGB words, rows from the top.
class Converter {
public:
    virtual ~Converter() = default;
    virtual void convert(const uint8_t* data, int stride, int width, int height, std::vector<uint32_t>& out) = 0;
};

// VideoError "NetStream.Play.StreamNotFound" when no regular file is at path,
// "NetStream.Play.FileStructureInvalid" when it is of no kind FFmpeg reads or damaged (a file
// cut short among them, even where what is left names a track of no known codec),
// "NetStream.Play.NoSupportedTrackFound" when it has no video track that can be decoded.
std::unique_ptr<Decoder> openDecoder(const std::string& path);
std::unique_ptr<PictureDecoder> openJpegDecoder();
std::unique_ptr<Converter> makeYuyvConverter();
// Each of the three throws Error, naming the file and the cause, when the video module cannot be
// loaded.

// What the video module hands over through its one exported function, gloamreach_video_module().
struct Module {
    int version;
    std::unique_ptr<Decoder> (*openDecoder)(const std::string& path);
    std::unique_ptr<PictureDecoder> (*openJpegDecoder)();
    std::unique_ptr<Converter> (*makeYuyvConverter)();
};
// Raised whenever Module changes, so that a stale module is refused rather than misread.
inline constexpr int MODULE_VERSION = 2;

}  // namespace platform::video
