// bunnymark: N bouncing, turning, alpha-blended 26 × 37 sprites of one texture on a 640 × 960
// screen, nearest sampling, drawn through the framework on one of our GPU devices and, in the same
// run, by SDL2's own renderer (software or OpenGL) as the baseline. Prints the milliseconds per
// frame of each and their ratio; with --at-60fps also how many sprites each keeps at 60 frames per
// second.
//
//   build/release/bench/bunnymark --renderer soft --sprites 1000,5000,20000
//   xvfb-run -s "-screen 0 1280x1024x24" build/release/bench/bunnymark --renderer gl --at-60fps
//
// A frame is everything the player waits for: moving and turning every sprite, drawing them, and
// presenting (for OpenGL, until the GPU has finished). Both sides move the same sprites the same way.

#include <SDL.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lumen/core/Lumen.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "lumen/textures/Texture.h"
#include "platform/image/BitmapData.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/gl/GlBackend.h"
#include "platform/gpu/soft/SoftBackend.h"
#include "platform/host/HostOptions.h"
#include "platform/host/headless/HeadlessHost.h"

namespace {

using platform::makeRef;
using platform::Ref;

// Both sides take the stage and sprite sizes from here, so they cover the same area and turn about
// the same middle, (13, 18.5) from a sprite's corner.
constexpr int W = 640, H = 960;
constexpr int BUNNY_W = 26, BUNNY_H = 37;

// ---------------------------------------------------------------------------------------------
// The scene, shared by both sides

// Straight ARGB: a white body and head, two long ears with pink insides, dark eyes, soft edges.
uint32_t bunnyPixel(int x, int y) {
    // Sampling at the pixel's centre keeps the drawing symmetrical: the body's axis is at x = 13,
    // so columns 12 and 13 (12.5 and 13.5) get equal values.
    const double px = x + 0.5, py = y + 0.5;
    // Signed distance (in pixels, roughly) outside an ellipse: < 0 inside.
    auto outside = [&](double cx, double cy, double rx, double ry) {
        // Dividing by the radii turns the ellipse into a unit circle, and the smaller radius
        // scales the result back to pixels. This is exact only for circles, but close enough near
        // the edge for a soft border.
        const double dx = (px - cx) / rx, dy = (py - cy) / ry;
        return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
    };
    // The smallest of the distances is the distance to the union of the shapes, so body, head and
    // ears merge without seams.
    const double body = std::min({outside(13, 27, 11.5, 9.5), outside(13, 17, 8, 7), outside(8, 8, 3, 8),
                                  outside(18, 8, 3, 8)});
    // Coverage falls from 1 to 0 across one pixel around the outline. Pixel (24, 27) lies about
    // 0.013 outside the body, which gives 0.487 and an alpha byte of 124.
    const double alpha = std::clamp(0.5 - body, 0.0, 1.0);
    if (alpha <= 0) return 0;
    uint32_t rgb = 0xF4F0EC;
    // Ear insides and eyes only change the colour. Alpha is already settled, so they cannot alter
    // the outline, and the colour is not multiplied by alpha.
    if (outside(8, 8, 1.3, 6) < 0 || outside(18, 8, 1.3, 6) < 0) rgb = 0xF2A0B4;
    if (outside(10, 16, 1.2, 1.4) < 0 || outside(16, 16, 1.2, 1.4) < 0) rgb = 0x302020;
    return uint32_t(std::lround(alpha * 255)) << 24 | rgb;
}

// x and y are where the sprite's middle goes, not its corner. Speeds and spin are per frame, not
// per second, so the motion does not depend on how fast a side draws.
struct Bunny {
    double x, y, vx, vy, angle, spin;  // angle in radians
};

// The classic bunnymark motion: gravity, walls, and a random kick off the floor.
class Flock {
public:
    // Braced initialisers are evaluated left to right, so the six random numbers of each bunny are
    // drawn in a fixed order and equal counts give equal flocks. Bunnies start in the upper half,
    // with vx in [-4, 4), vy in [-5, 5) and a spin of less than about 0.1 radian per frame either
    // way.
    explicit Flock(int count) {
        bunnies.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            bunnies.push_back({random() * W, random() * H * 0.5, random() * 8 - 4, random() * 10 - 5,
                               random() * 2 * std::numbers::pi, (random() - 0.5) * 0.2});
    }

    void step() {
        for (Bunny& b : bunnies) {
            // The move uses the speed of the previous frame; gravity is added afterwards and
            // counts from the next move on.
            b.x += b.vx;
            b.y += b.vy;
            b.vy += 0.75;
            b.angle += b.spin;
            // Putting the bunny back on the wall as its speed is reversed makes the next move lead
            // inwards. Left outside, it could be reversed again and stick there.
            if (b.x > W) b.vx = -b.vx, b.x = W;
            else if (b.x < 0) b.vx = -b.vx, b.x = 0;
            if (b.y > H) {
                // The bounce keeps 85 % of the speed: a fall at 20 becomes a rise at 17, and about
                // half the bounces add up to 6 more, so that the flock does not settle on the
                // floor.
                b.vy *= -0.85;
                b.y = H;
                // The number of random draws depends on which bunnies hit the floor, in vector
                // order. Changing the order of the loop would change the sequence for the whole
                // flock.
                if (random() > 0.5) b.vy -= random() * 6;
            } else if (b.y < 0) {
                // The ceiling does not bounce: the bunny stops there and gravity pulls it down
                // again.
                b.vy = 0;
                b.y = 0;
            }
        }
    }

    std::vector<Bunny> bunnies;

private:
    double random() {  // xorshift64*, the same sequence on every side
        // The state must not be zero, because shifts and exclusive ors would then keep it zero for
        // good.
        mState ^= mState >> 12;
        mState ^= mState << 25;
        mState ^= mState >> 27;
        // Dropping 11 bits leaves 53, as many as a double holds exactly, and scaling by 2^-53 puts
        // the result in [0, 1), never 1 itself.
        return double((mState * 2685821657736338717ull) >> 11) * 0x1.0p-53;
    }
    uint64_t mState = 0x9E3779B97F4A7C15ull;
};

// One side of the comparison: set up for a number of sprites, then draw frames.
class Side {
public:
    // measure() calls begin(), then frame() repeatedly, then end(). It also calls end() after a
    // begin() that failed, and uses the same object again for the next run, so end() must cope
    // with a half-built side and leave it ready for another begin().
    virtual ~Side() = default;
    virtual std::string name() const = 0;
    // False with why when this side cannot run here.
    virtual bool begin(int count, std::string& why) = 0;
    virtual void frame() = 0;
    virtual void end() = 0;
};

// ---------------------------------------------------------------------------------------------
// Ours: the framework on the headless host

// A device that accepts everything and draws nothing: what is left is the CPU side.
class NullBackend final : public platform::gpu::Backend {
    struct Program final : platform::gpu::DeviceProgram {};
    struct Vertices final : platform::gpu::DeviceVertexBuffer {
        void upload(std::span<const double>, int, int) override {}
    };
    struct Indices final : platform::gpu::DeviceIndexBuffer {
        void upload(std::span<const uint16_t>, int) override {}
    };
    struct Texture final : platform::gpu::DeviceTexture {
        void uploadLevel(int, const uint32_t*, int) override {}
    };
    struct Device final : platform::gpu::Device {
        std::string driverInfo() const override { return "Null"; }
        // The size is kept because readBackBuffer() gets only a pointer and must fill exactly as
        // many pixels as were configured.
        void configureBackBuffer(int w, int h, int, bool) override { pixels = size_t(w) * size_t(h); }
        std::unique_ptr<platform::gpu::DeviceProgram> createProgram(const platform::gpu::ShaderCode&,
                                                                    const platform::gpu::ShaderCode&) override {
            return std::make_unique<Program>();
        }
        std::unique_ptr<platform::gpu::DeviceVertexBuffer> createVertexBuffer(int, int) override {
            return std::make_unique<Vertices>();
        }
        std::unique_ptr<platform::gpu::DeviceIndexBuffer> createIndexBuffer(int) override { return std::make_unique<Indices>(); }
        std::unique_ptr<platform::gpu::DeviceTexture> createTexture(platform::gpu::TextureKind, int, int, int) override {
            return std::make_unique<Texture>();
        }
        void clear(const platform::gpu::ClearCall&) override {}
        // Reports success for every draw call, though nothing is drawn.
        bool drawTriangles(const platform::gpu::DrawCall&) override { return true; }
        void present(int, int) override {}
        void readBackBuffer(uint32_t* out) override { std::fill_n(out, pixels, 0u); }
        size_t pixels = 0;
    };

public:
    platform::gpu::DeviceRequest createDevice(std::string_view, platform::Profile) override {
        platform::gpu::DeviceRequest r;
        r.device = std::make_unique<Device>();
        return r;
    }
};

class Framework final : public Side {
public:
    explicit Framework(std::string renderer) : mRenderer(std::move(renderer)) {}
    std::string name() const override { return "ours (" + mRenderer + ")"; }

    bool begin(int count, std::string& why) override {
        Ref<platform::gpu::Backend> backend;
        if (mRenderer == "soft") {
            backend = makeRef<platform::gpu::soft::SoftBackend>();
        } else if (mRenderer == "gl") {
            // Asked before the backend is made, so that a machine without OpenGL gives a reason in
            // `why` and not a failure halfway through the set-up.
            if (!platform::gpu::gl::GlBackend::headlessAvailable(&why)) return false;
            // Kept in mGl as well as handed to the stage, because frame() needs the OpenGL type to
            // call finish(). With the other devices mGl stays null.
            mGl = makeRef<platform::gpu::gl::GlBackend>();
            backend = mGl;
        } else {
            backend = makeRef<NullBackend>();
        }
        mHost = std::make_unique<platform::HeadlessHost>(platform::Host::Options{.width = W, .height = H});
        mHost->stage().addGpuStage(makeRef<platform::GpuStage>(backend));
        mLumen = makeRef<lumen::Lumen>(lumen::RootClass::of<lumen::Sprite>(), mHost->stageRef());
        mLumen->start();
        // The root may not exist yet when start() returns, so the host is stepped until it does,
        // ten times at most. These steps fall outside the measured time.
        for (int i = 0; i < 10 && !mLumen->root(); ++i) mHost->step();
        // The cast gives null both for a missing root and for one of another type, so one check
        // covers both.
        auto* root = dynamic_cast<lumen::Sprite*>(mLumen->root());
        if (!root) {
            why = "the framework did not start";
            return false;
        }
        auto bitmap = makeRef<platform::BitmapData>(BUNNY_W, BUNNY_H, true, 0);
        for (int y = 0; y < BUNNY_H; ++y)
            for (int x = 0; x < BUNNY_W; ++x) bitmap->setPixel32(x, y, bunnyPixel(x, y));
        Ref<lumen::Texture> texture = lumen::Texture::fromBitmapData(bitmap, false);
        // A new Flock starts from the same seed, so each run repeats the same motion, whatever ran
        // before.
        mFlock.emplace(count);
        mImages.clear();
        // Image i shows bunny i, and frame() relies on that pairing. All the images share one
        // texture.
        for (int i = 0; i < count; ++i) {
            auto image = makeRef<lumen::Image>(texture);
            // Nearest sampling, as set for the SDL2 texture; a different filter here would make
            // the comparison uneven.
            image->setSmoothing("none");
            // With the pivot in the middle, x and y place the sprite's centre and rotation turns
            // about it, as SdlSide does with its centre point.
            image->setPivotX(BUNNY_W / 2.0);
            image->setPivotY(BUNNY_H / 2.0);
            root->addChild(image);
            mImages.push_back(image);
        }
        return true;
    }

    void frame() override {
        mFlock->step();
        for (size_t i = 0; i < mImages.size(); ++i) {
            const Bunny& b = mFlock->bunnies[i];
            lumen::Image& image = *mImages[i];
            image.setX(b.x);
            image.setY(b.y);
            image.setRotation(b.angle);
        }
        // One host step per frame() call, made after all the sprites are set, so that it works
        // with this frame's positions.
        mHost->step();
        // OpenGL calls may return before the GPU has done the work; without this wait the clock
        // would partly measure just the queueing of commands.
        if (mGl) mGl->finish();
    }

    // Takes things down in the reverse order of begin(): the images, the framework, the host it
    // runs on, and last this side's reference to the backend. The null check on mLumen covers a
    // begin() that returned early.
    void end() override {
        mImages.clear();
        if (mLumen) mLumen->dispose();
        mLumen = nullptr;
        mHost.reset();
        mGl = nullptr;
    }

private:
    std::string mRenderer;
    std::unique_ptr<platform::HeadlessHost> mHost;
    Ref<lumen::Lumen> mLumen;
    Ref<platform::gpu::gl::GlBackend> mGl;
    std::optional<Flock> mFlock;
    std::vector<Ref<lumen::Image>> mImages;
};

// ---------------------------------------------------------------------------------------------
// SDL2's own renderer

SDL_Surface* bunnySurface() {
    // This format packs each pixel into a 32-bit value as ARGB, so bunnyPixel() results can be
    // stored unchanged. The caller owns the surface; null means that SDL_GetError() has the
    // reason.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, BUNNY_W, BUNNY_H, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < BUNNY_H; ++y) {
        // The pitch is in bytes and may be more than 4 × the width, so the row is found with byte
        // arithmetic before the cast.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < BUNNY_W; ++x) row[x] = bunnyPixel(x, y);
    }
    return s;
}

class SdlSide final : public Side {
public:
    explicit SdlSide(bool gl) : mGl(gl) {}
    std::string name() const override { return mGl ? "SDL2 (opengl)" : "SDL2 (software)"; }

    bool begin(int count, std::string& why) override {
        if (mGl) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(why);
            // Set only once the subsystem has started, so that end() balances exactly the
            // initialisation that succeeded.
            mVideo = true;
            // Hints are read when the renderer is created, so they must come first. With vertical
            // sync on, presenting would wait for the display, and on a 60 Hz screen a 3 ms frame
            // would be measured as about 16.7 ms.
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
            SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
            mWindow = SDL_CreateWindow("bunnymark", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, W, H,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (!mWindow) return fail(why);
            // With -1 SDL picks the driver, and the hint is only a preference, so the driver's
            // name is compared afterwards. A null renderer passes over that comparison and is
            // reported by the check shared with the software branch.
            mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_ACCELERATED);
            SDL_RendererInfo info;
            if (mRenderer && (SDL_GetRendererInfo(mRenderer, &info) != 0 || std::string(info.name) != "opengl")) {
                why = std::string("SDL gave the renderer ") + info.name + ", not opengl";
                return false;
            }
            // Looked up after the renderer exists, since SDL has loaded the OpenGL library by
            // then.
            mFinish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
        } else {
            // The software renderer draws straight into this surface, so this branch needs neither
            // a window nor the video subsystem. The surface has to outlive the renderer.
            mTarget = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!mTarget) return fail(why);
            mRenderer = SDL_CreateSoftwareRenderer(mTarget);
        }
        if (!mRenderer) return fail(why);
        SDL_Surface* bunny = bunnySurface();
        if (!bunny) return fail(why);
        // The texture gets its own copy of the pixels, so the surface can be freed at once, before
        // the result is checked.
        mTexture = SDL_CreateTextureFromSurface(mRenderer, bunny);
        SDL_FreeSurface(bunny);
        if (!mTexture) return fail(why);
        SDL_SetTextureBlendMode(mTexture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(mTexture, SDL_ScaleModeNearest);
        mFlock.emplace(count);
        return true;
    }

    void frame() override {
        mFlock->step();
        SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
        SDL_RenderClear(mRenderer);
        const SDL_FPoint centre{BUNNY_W / 2.0f, BUNNY_H / 2.0f};
        for (const Bunny& b : mFlock->bunnies) {
            // SDL places the corner, so half the size is taken off: a bunny at (100, 200) goes to
            // (87, 181.5).
            const SDL_FRect dst{float(b.x) - centre.x, float(b.y) - centre.y, float(BUNNY_W), float(BUNNY_H)};
            // SDL wants degrees, and the flock keeps radians: π / 2 becomes 90. The centre point
            // is relative to the destination's corner.
            SDL_RenderCopyExF(mRenderer, mTexture, nullptr, &dst, b.angle * 180 / std::numbers::pi, &centre, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(mRenderer);
        // Waits for the GPU after presenting, to match what Framework::frame() does with OpenGL.
        if (mFinish) mFinish();
    }

    // The texture belongs to the renderer, and the renderer draws to the surface or window, so
    // each goes before what it depends on. The null checks and the final reset allow for a begin()
    // that stopped partway and for the next run.
    void end() override {
        if (mTexture) SDL_DestroyTexture(mTexture);
        if (mRenderer) SDL_DestroyRenderer(mRenderer);
        if (mTarget) SDL_FreeSurface(mTarget);
        if (mWindow) SDL_DestroyWindow(mWindow);
        if (mVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        mTexture = nullptr, mRenderer = nullptr, mTarget = nullptr, mWindow = nullptr, mVideo = false;
    }

private:
    // Returns false so that begin() can fail in one statement. Call it straight after the failing
    // SDL call, before another one replaces the error text.
    static bool fail(std::string& why) {
        why = SDL_GetError();
        return false;
    }

    bool mGl;
    bool mVideo = false;
    SDL_Window* mWindow = nullptr;
    SDL_Surface* mTarget = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    void (*mFinish)() = nullptr;
    std::optional<Flock> mFlock;
};

// ---------------------------------------------------------------------------------------------
// Measuring

// Mean milliseconds per frame over `frames` frames after `warmup`; nullopt when the side cannot run.
std::optional<double> measure(Side& side, int count, int warmup, int frames, std::string& why) {
    // end() runs here too, because begin() may have created some of its resources before it
    // failed.
    if (!side.begin(count, why)) {
        side.end();
        return std::nullopt;
    }
    // Warm-up frames move the flock as well, so both sides start the measured part from the same
    // positions.
    for (int i = 0; i < warmup; ++i) side.frame();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) side.frame();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    side.end();
    // `frames` must be at least 1. 120 frames in 600 ms give 5.0.
    return took.count() / frames;
}

// Takes a copy because it sorts. The list must not be empty; for an even number it averages the
// middle two, so {4, 1, 3, 2} gives 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The most sprites (to within 2 %) that still draw in at most 1000 / 60 ms a frame, each probe the
// median of `runs` measurements.
std::optional<int> spritesAt60(Side& side, int warmup, int frames, int runs, std::string& why) {
    constexpr double budget = 1000.0 / 60;
    auto probe = [&](int count) -> std::optional<double> {
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            const auto m = measure(side, count, warmup, frames, why);
            if (!m) return std::nullopt;
            ms.push_back(*m);
        }
        return median(ms);
    };
    // `lo` is a count known to fit the budget, with 0 fitting trivially, and `hi` is the next one
    // to try. Doubling goes on until `hi` is too slow.
    int lo = 0, hi = 500;
    for (;;) {
        const auto ms = probe(hi);
        if (!ms) return std::nullopt;
        if (*ms > budget) break;
        lo = hi;
        hi *= 2;
        // Caps the search: after 1024000 sprites still fit, the next count would be 2048000, above
        // 1048576, so 1024000 is the answer.
        if (hi > 1 << 20) return lo;
    }
    // From here `lo` fits and `hi` does not, and each probe halves the gap. The search stops at 2
    // % of `lo`, or at 10 sprites for small counts: at lo = 4000 a gap of 80 is enough.
    while (hi - lo > std::max(10, lo / 50)) {
        const int mid = (lo + hi) / 2;
        const auto ms = probe(mid);
        if (!ms) return std::nullopt;
        (*ms <= budget ? lo : hi) = mid;
    }
    return lo;
}

std::vector<int> parseCounts(const std::string& text) {
    std::vector<int> counts;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) counts.push_back(int(platform::parseWholeNumber(item, 1, 1000000)));
    // Reached with an empty text, which yields no items at all. A comma at the end adds no item
    // either.
    if (counts.empty()) throw platform::ArgumentError("no sprite count");
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"bunnymark: the framework's sprites against SDL2's own renderer, side by side"};
    std::string renderer = "soft", baseline = "auto", sprites = "1000,5000,20000";
    int frames = 120, warmup = 20, repeat = 1;
    bool at60 = false;
    app.add_option("--renderer", renderer, "Our GPU device: soft, gl, or null (the CPU side only)")
        ->check(CLI::IsMember({"soft", "gl", "null"}));
    app.add_option("--baseline", baseline, "SDL2's renderer to compare with: software, opengl, none, or auto (the "
                                           "one of the same kind; none for null)")
        ->check(CLI::IsMember({"auto", "software", "opengl", "none"}));
    app.add_option("--sprites", sprites, "Sprite counts, separated by commas; each a whole number from 1 to 1000000");
    // At least one frame, because measure() divides by this number; the warm-up may be 0.
    platform::takeWholeNumber(app.add_option("--frames", frames, "Frames measured per count"), 1, 100000);
    platform::takeWholeNumber(app.add_option("--warmup", warmup, "Frames run before measuring"), 0, 100000);
    platform::takeWholeNumber(app.add_option("--repeat", repeat,
                                             "Runs per count, the two sides taking turns; the medians are printed "
                                             "(a machine busy with other work gives noisy single runs)"),
                              1, 1000);
    app.add_flag("--at-60fps", at60, "Also find how many sprites each side keeps at 60 frames per second");
    platform::answerInOneLine(app, "bunnymark");
    CLI11_PARSE(app, argc, argv);

    std::vector<int> counts;
    try {
        counts = parseCounts(sprites);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bunnymark: --sprites: %s\n", e.what());
        return 2;
    }
    if (baseline == "auto") baseline = renderer == "soft" ? "software" : renderer == "gl" ? "opengl" : "none";

    Framework ours(renderer);
    std::unique_ptr<SdlSide> theirs;
    if (baseline != "none") theirs = std::make_unique<SdlSide>(baseline == "opengl");

    std::printf("%dx%d, %dx%d sprites, nearest sampling, mean of %d frames after %d", W, H, BUNNY_W, BUNNY_H,
                frames, warmup);
    if (repeat > 1) std::printf(", median of %d runs taking turns (ratio: median of the runs' ratios)", repeat);
    std::printf("\n");
    std::printf("%8s  %16s  %16s  %6s\n", "sprites", (ours.name() + " ms").c_str(),
                theirs ? (theirs->name() + " ms").c_str() : "-", "ratio");
    int status = 0;
    for (const int n : counts) {
        std::string why;
        std::vector<double> oursMs, theirsMs, ratios;
        // The sides alternate within each run, so a slow spell of the machine tends to hit both
        // and not just one.
        for (int run = 0; run < repeat; ++run) {
            const auto a = measure(ours, n, warmup, frames, why);
            if (!a) {
                std::fprintf(stderr, "bunnymark: %s cannot run: %s\n", ours.name().c_str(), why.c_str());
                return 1;
            }
            oursMs.push_back(*a);
            if (!theirs) continue;
            const auto b = measure(*theirs, n, warmup, frames, why);
            if (!b) {
                std::fprintf(stderr, "bunnymark: %s cannot run: %s\n", theirs->name().c_str(), why.c_str());
                // Without our own side there is nothing to report, so that failure ends the
                // program. A failing baseline is only dropped: the remaining runs and counts go on
                // with ours alone, and the exit status becomes 1.
                theirs.reset();
                status = 1;
                continue;
            }
            theirsMs.push_back(*b);
            // Each ratio comes from two neighbouring runs: 6 ms against 4 ms gives 1.50, above 1
            // meaning that ours is slower.
            ratios.push_back(*a / *b);
        }
        if (theirs) std::printf("%8d  %16.3f  %16.3f  %6.2f\n", n, median(oursMs), median(theirsMs), median(ratios));
        else std::printf("%8d  %16.3f  %16s  %6s\n", n, median(oursMs), "-", "-");
        // Each row appears as soon as it is known, even when the output goes to a pipe.
        std::fflush(stdout);
    }
    if (at60) {
        // The search makes many probes, so each uses a third of the frames but at least 10 (120
        // gives 40, 15 gives 10), and at most three runs.
        const int probe = std::max(10, frames / 3);
        std::string why;
        if (const auto n = spritesAt60(ours, warmup, probe, std::min(repeat, 3), why)) std::printf("%s: %d sprites at 60 fps\n", ours.name().c_str(), *n);
        if (theirs)
            if (const auto n = spritesAt60(*theirs, warmup, probe, std::min(repeat, 3), why))
                std::printf("%s: %d sprites at 60 fps\n", theirs->name().c_str(), *n);
    }
    // measure() has already called end() on each side, so none of their windows, renderers or
    // textures is left here.
    SDL_Quit();
    return status;
}
