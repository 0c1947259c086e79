// Camera capture through V4L2: memory-mapped buffers, read without blocking when the stage's pace
// asks for a frame. Cameras deliver YUYV or JPEG pictures; both become ARGB through FFmpeg (the video
// module, loaded when the first camera opens).

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/runtime/NativeGuard.h"
#include "platform/native/NativeStatusEvent.h"
#include "platform/runtime/Timers.h"
#include "platform/core/Trace.h"
#include "platform/media/Video.h"
#include "platform/video/Ffmpeg.h"

namespace platform {

namespace {

int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ioctl(fd, request, arg);
    while (r == -1 && errno == EINTR);
    return r;
}

bool isCaptureDevice(int fd) {
    v4l2_capability cap{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &cap) == -1) return false;
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

IllegalOperationError cameraError(const std::string& path, const std::string& what) {
    return IllegalOperationError("The camera \"" + path + "\" " + what + ": " + std::strerror(errno));
}

}  // namespace

struct Camera::Device {
    struct Buffer {
        void* start = MAP_FAILED;
        size_t length = 0;
    };
    int fd = -1;
    uint32_t pixelFormat = 0;
    int stride = 0;
    bool streaming = false;
    std::vector<Buffer> buffers;
    std::unique_ptr<video::PictureDecoder> jpeg;
    std::unique_ptr<video::Converter> converter;

    ~Device() {
        if (streaming) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd, VIDIOC_STREAMOFF, &type);
        }
        for (const Buffer& b : buffers)
            if (b.start != MAP_FAILED) munmap(b.start, b.length);
        if (fd >= 0) ::close(fd);
    }
};

std::vector<std::string> Camera::names() {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) != 0) continue;
        const std::string path = entry.path().string();
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (isCaptureDevice(fd)) found.push_back(path);
        ::close(fd);
    }
    std::sort(found.begin(), found.end());
    return found;
}

Camera::Camera(std::string name, int width, int height) : mName(std::move(name)), mWidth(width), mHeight(height) {}

Camera::~Camera() {
    if (mTimer) clearTimeout(mTimer);
}

Ref<Camera> Camera::getCamera(const std::string& name, int width, int height, double fps) {
    const std::vector<std::string> devices = names();
    if (devices.empty())
        throw IllegalOperationError("No camera: this machine has no V4L2 video capture device (/dev/video*)");
    const std::string path = name.empty() ? devices.front() : name;
    if (std::find(devices.begin(), devices.end(), path) == devices.end())
        throw IllegalOperationError("No camera at \"" + path + "\"; the capture devices here: " + devices.front() +
                                    (devices.size() > 1 ? " and " + std::to_string(devices.size() - 1) + " more" : ""));

    auto device = std::make_unique<Device>();
    device->fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (device->fd < 0) throw cameraError(path, "cannot be opened");

    // YUYV where the camera has it, else JPEG: what nearly every camera offers.
    v4l2_format format{};
    for (const uint32_t wanted : {uint32_t(V4L2_PIX_FMT_YUYV), uint32_t(V4L2_PIX_FMT_MJPEG)}) {
        format = {};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = uint32_t(std::clamp(width, 1, video::MAX_SIDE));
        format.fmt.pix.height = uint32_t(std::clamp(height, 1, video::MAX_SIDE));
        format.fmt.pix.pixelformat = wanted;
        format.fmt.pix.field = V4L2_FIELD_ANY;
        if (xioctl(device->fd, VIDIOC_S_FMT, &format) == 0 && format.fmt.pix.pixelformat == wanted) break;
        format.fmt.pix.pixelformat = 0;
    }
    const v4l2_pix_format& pix = format.fmt.pix;
    if (pix.pixelformat == 0)
        throw IllegalOperationError("The camera \"" + path + "\" delivers neither YUYV nor JPEG pictures");
    if (pix.width < 1 || pix.height < 1 || pix.width > uint32_t(video::MAX_SIDE) || pix.height > uint32_t(video::MAX_SIDE))
        throw IllegalOperationError("The camera \"" + path + "\" delivers pictures of an unusable size");
    device->pixelFormat = pix.pixelformat;
    device->stride = int(pix.bytesperline ? pix.bytesperline : pix.width * 2);
    if (pix.pixelformat == V4L2_PIX_FMT_MJPEG) device->jpeg = video::openJpegDecoder();
    else device->converter = video::makeYuyvConverter();

    if (fps > 0) {
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe = {1000, uint32_t(std::clamp(fps, 1.0, 240.0) * 1000)};
        xioctl(device->fd, VIDIOC_S_PARM, &parm);  // a wish: cameras keep the rates they have
    }

    v4l2_requestbuffers request{};
    request.count = 4;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(device->fd, VIDIOC_REQBUFS, &request) == -1 || request.count < 1)
        throw cameraError(path, "gives no capture buffers");
    for (uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (xioctl(device->fd, VIDIOC_QUERYBUF, &buffer) == -1) throw cameraError(path, "gives no capture buffers");
        Device::Buffer mapped;
        mapped.length = buffer.length;
        mapped.start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, device->fd, buffer.m.offset);
        device->buffers.push_back(mapped);
        if (mapped.start == MAP_FAILED) throw cameraError(path, "cannot share its buffers");
        if (xioctl(device->fd, VIDIOC_QBUF, &buffer) == -1) throw cameraError(path, "refuses its buffers");
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(device->fd, VIDIOC_STREAMON, &type) == -1) throw cameraError(path, "does not start capturing");
    device->streaming = true;

    Ref<Camera> camera(new Camera(path, int(pix.width), int(pix.height)));
    camera->mDevice = std::move(device);
    camera->mPollMs = 1000.0 / std::clamp(fps > 0 ? fps : 30.0, 1.0, 240.0);
    camera->mTimer = setTimeout(camera->mLifeline, Callback([c = camera.get()] { c->poll(); }), 0);
    return camera;
}

void Camera::poll() {
    mTimer = 0;
    if (!mDevice) return;
    KeepAlive keep(this);
    Device& d = *mDevice;
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (xioctl(d.fd, VIDIOC_DQBUF, &buffer) == -1) {
        if (errno != EAGAIN) {
            trace("[Camera]", mName, "stopped:", std::strerror(errno));
            mDevice.reset();
            auto event = makeRef<NativeStatusEvent>(STATUS, "Camera.Failed", "error");
            runNativeEvent([&] { dispatchEvent(event.get()); });
            return;
        }
    } else {
        std::vector<uint32_t> pixels;
        bool decoded = false;
        if (buffer.index < d.buffers.size()) {
            const auto* data = static_cast<const uint8_t*>(d.buffers[buffer.index].start);
            const size_t size = std::min<size_t>(buffer.bytesused, d.buffers[buffer.index].length);
            if (d.jpeg) {
                decoded = d.jpeg->decode(data, size, mWidth, mHeight, pixels);
            } else if (size >= size_t(d.stride) * size_t(mHeight)) {
                d.converter->convert(data, d.stride, mWidth, mHeight, pixels);
                decoded = true;
            }
        }
        xioctl(d.fd, VIDIOC_QBUF, &buffer);
        const bool first = !mCapturing;
        if (decoded) {
            mCapturing = true;
            if (first) {
                auto event = makeRef<NativeStatusEvent>(STATUS, "Camera.Unmuted");
                runNativeEvent([&] { dispatchEvent(event.get()); });
            }
            capture(std::move(pixels));
        }
    }
    if (mDevice && !mTimer) mTimer = setTimeout(mLifeline, Callback([this] { poll(); }), mPollMs);
}

}  // namespace platform
