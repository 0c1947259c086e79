/*
 * Brings in the game's pictures, packages and sounds, then plays the sounds on request. The
 * constructor asks for the loading picture, and its arrival in showLoadingScreen starts the atlas,
 * package and sound loads. Each route ends by raising loadingcom: 3 atlases, 2 packages and 1 for
 * all sounds make 6. Work paced by frames hangs on "enterFrame" of a layer, and a weak reference
 * beside each such listener records which layer carries it, so that it can be taken off again. A
 * failed sound still moves the chain on, while other failures end in cannotLoad.
 */
#include "game/view/Loadingstage.h"

#include <filesystem>
#include <memory>

#include "devodeVuder/factories/LumenFactory.h"
#include "game/settings/Settings.h"
#include "lumen/display/Image.h"
#include "lumen/textures/Texture.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/storage/AssetLoader.h"
#include "platform/storage/Assets.h"
#include "platform/runtime/Completions.h"
#include "platform/core/Error.h"
#include "platform/native/NativeEvent.h"
#include "platform/native/Notice.h"
#include "platform/core/Trace.h"
#include "platform/data/Xml.h"

using platform::Callback;
using platform::makeRef;
using platform::Ref;

namespace game {

Loadingstage::Loadingstage(Img& img, Sysinfo& sysinfo, SpArr& spArr)
    : mImg(img),
      mSysinfo(sysinfo),
      mSpArr(spArr),
      mBackdropLayer(spArr.handle("bgstage")),
      mStage(spArr.handle("stage")),
      mMakeNextAtlas(this, &Loadingstage::makeNextAtlas),
      mStartON(this, &Loadingstage::StartON),
      mLenstart(this, &Loadingstage::lenstart) {
    loadfade = false;
    loadingcom = 0;
    so = openSettings();
    required(LOADING_IMAGE, [&] {
        platform::loadAssetImage(
            mLifeline, LOADING_IMAGE,
            [this](const Ref<platform::BitmapData>& picture) {
                // Needs its own required: this callback can run after the outer one has returned,
                // when its try no longer covers anything.
                required(LOADING_IMAGE, [&] { showLoadingScreen(picture); });
            },
            [this](const std::string& why) { cannotLoad(LOADING_IMAGE, why); });
    });
    // The atlases take longest to decode: that starts now, while the loading picture loads.
    for (const std::string& atlas : atlasNames()) platform::prefetchAssetImage(atlas + ".png", /*withMipLevels=*/true);
}

Loadingstage::~Loadingstage() {
    // Each of these references is null unless its listener is attached, so only running ones are
    // removed. They are bound to this object and must not fire after it is gone.
    if (lumen::Sprite* layer = mFading.get()) layer->removeEventListener("enterFrame", mStartON);
    if (lumen::Sprite* layer = mSoundChain.get()) layer->removeEventListener("enterFrame", mLenstart);
    if (lumen::Sprite* layer = mAtlasPump.get()) layer->removeEventListener("enterFrame", mMakeNextAtlas);
}

template <class F>
void Loadingstage::required(const std::string& what, F&& step) {
    // Covers only what step does before it returns, and only platform::Error; callbacks that step
    // registers must guard themselves.
    try {
        step();
    } catch (const platform::Error& e) {
        cannotLoad(what, e.message());
    }
}

// The notice goes to the log as well: nothing else needs to. The log keeps the loader's own words
// for why; the Chinese edition tells only whether the file is there at all.
void Loadingstage::cannotLoad(const std::string& what, const std::string& why) {
    platform::Words notice = platform::say(platform::Say::CannotStart, {what}) + "\n";
    bool found = false;
    // If the location cannot be worked out, the notice goes without that line and found stays
    // false. Passing an error_code keeps exists from throwing a filesystem error, which the catch
    // below would not take.
    try {
        const std::string location = platform::assetLocation(what);
        std::error_code unknown;
        found = std::filesystem::exists(location, unknown);
        notice = notice + platform::say(platform::Say::LookedFor, {location}) + "\n";
    } catch (const platform::Error&) {
    }
    notice = notice + platform::Words(why, platform::say(found ? platform::Say::FileUnusable : platform::Say::FileMissing).chinese);
    // loadingcom is not raised on this path, so it stays below GROUPS and loading does not read as
    // complete.
    platform::showFatalNotice(notice);
}

namespace {
const std::string HUMAN_PACKAGE = "res/skeleton/human.pkg";
const std::string OVERLAY_PACKAGE = "res/skeleton/Overlay.pkg";
}  // namespace

// Both are handed to loadPackage as plain function pointers and run on the worker thread, so they
// are static and touch no member.
Ref<platform::ByteArray> Loadingstage::human() { return platform::readAssetBytes(HUMAN_PACKAGE); }
Ref<platform::ByteArray> Loadingstage::Overlay() { return platform::readAssetBytes(OVERLAY_PACKAGE); }

void Loadingstage::showLoadingScreen(const Ref<platform::BitmapData>& picture) {
    lumen::Sprite& bgstage = *mBackdropLayer;
    const double fwidth = mSysinfo.width, fheight = mSysinfo.height;

    // A quarter-size backdrop drawn four times as large.
    auto backdrop = makeRef<platform::BitmapData>(platform::toInt32(fwidth * 0.25), platform::toInt32(fheight * 0.25),
                                                  false, 0xFF000000 | BACKDROP);
    auto back = makeRef<lumen::Image>(lumen::Texture::fromBitmapData(backdrop, true, false, 1, "bgra", true));
    back->setScaleX(4);
    back->setScaleY(4);
    // The quarter size is cut to whole pixels, so the backdrop can fall up to 3 short and is
    // centred: a width of 1366 gives 341, drawn 1364 wide at x 1.
    back->setX((fwidth - back->width()) * 0.5);
    back->setY((fheight - back->height()) * 0.5);
    bgstage.addChild(back);

    // Three quarters of the free height above the picture.
    auto image = makeRef<lumen::Image>(lumen::Texture::fromBitmapData(picture, true, false, 1, "bgra", false));
    bgstage.addChild(image);
    // Scaled before it is placed, because the width and height used below include the scale.
    image->setScaleX(mSysinfo.scale);
    image->setScaleY(mSysinfo.scale);
    image->setX((fwidth - image->width()) * 0.5);
    image->setY((fheight - image->height()) * 0.75);
    // The textures keep the pixels they need to come back after a lost context.

    loadingtexture();
    loadingbone();
    loadingmp3();
}

// Read in the constructor for the prefetch and again in loadingtexture, so the language must be
// settled before this object is made. "chn" picks the CN sheets, any other value the EN ones.
// loadingtexture relies on the order: title, map, battle.
std::array<std::string, 3> Loadingstage::atlasNames() const {
    const bool chn = mSysinfo.language == "chn";
    return {chn ? "res/tittleCN" : "res/tittleEN", "res/map", chn ? "res/battleCN" : "res/battleEN"};
}

void Loadingstage::loadingtexture() {
    const std::array<std::string, 3> names = atlasNames();
    loadAtlas(names[0], mSysinfo.titleAtlas);
    loadAtlas(names[1], mSysinfo.mapAtlas);
    loadAtlas(names[2], mSysinfo.battleAtlas);
}

// The picture first, then its frame table.
void Loadingstage::loadAtlas(const std::string& name, lumen::TextureAtlas*& slot) {
    // The closures run later and need the place to write to, not the pointer it holds now. The
    // slot lies in Sysinfo, which therefore has to outlive the loads.
    lumen::TextureAtlas** into = &slot;
    const std::string png = name + ".png", xml = name + ".xml";
    required(png, [&] {
        platform::loadAssetImage(
            mLifeline, png,
            [this, png, xml, into](const Ref<platform::BitmapData>& sheet) {
                platform::loadAssetText(
                    mLifeline, xml,
                    [this, png, xml, into, sheet](const std::string& text) {
                        queueAtlas([this, png, xml, into, sheet, text] {
                            Ref<lumen::Texture> texture;
                            required(png, [&] {
                                texture = lumen::Texture::fromBitmapData(sheet, true, false, 1, "bgra", false);
                            });
                            // The notice has already named the picture; going on would build an
                            // atlas on a null texture.
                            if (!texture) return;
                            required(xml, [&] {
                                Ref<platform::Xml> table = platform::Xml::parse(text);
                                auto atlas = makeRef<lumen::TextureAtlas>(texture, table->root());
                                // The slot is a bare pointer, so mAtlases is what keeps the atlas
                                // alive. Slot and count come after the parsing: a bad frame table
                                // changes neither.
                                mAtlases.push_back(atlas);
                                *into = atlas.get();
                                loadingcom += 1;
                            });
                        });
                    },
                    [this, xml](const std::string& why) { cannotLoad(xml, why); });
            },
            [this, png](const std::string& why) { cannotLoad(png, why); }, /*withMipLevels=*/true);
    });
}

void Loadingstage::queueAtlas(std::function<void()> make) {
    mAtlasesToMake.push_back(std::move(make));
    // A set mAtlasPump means the listener is already attached, and the new entry just waits its
    // turn.
    if (mAtlasPump.get()) return;
    // Made in this very frame's "enterFrame" when it is the only one.
    lumen::Sprite& stage = *mStage;
    mAtlasPump = &stage;
    stage.addEventListener("enterFrame", mMakeNextAtlas);
}

void Loadingstage::makeNextAtlas() {
    if (!mAtlasesToMake.empty()) {
        // Taken out of the queue before it runs, so the queue is already in order if make throws
        // or queues more work.
        const std::function<void()> make = std::move(mAtlasesToMake.front());
        mAtlasesToMake.pop_front();
        make();
    }
    // Tested after the make, so the last atlas also detaches the listener in the same frame; a
    // later queueAtlas attaches it anew.
    if (mAtlasesToMake.empty()) {
        if (lumen::Sprite* layer = mAtlasPump.get()) layer->removeEventListener("enterFrame", mMakeNextAtlas);
        mAtlasPump = nullptr;
    }
}

void Loadingstage::loadingbone() {
    loadPackage(HUMAN_PACKAGE, &Loadingstage::human, mSysinfo.humanFactory);
    loadPackage(OVERLAY_PACKAGE, &Loadingstage::Overlay, mSysinfo.overlayFactory);
}

// The factory is in its slot at once; it counts when it has made the package's atlas.
void Loadingstage::loadPackage(const std::string& package, Ref<platform::ByteArray> (*bytes)(),
                               devodeVuder::LumenFactory*& slot) {
    auto factory = makeRef<devodeVuder::LumenFactory>();
    mFactories.push_back(factory);
    slot = factory.get();
    // The listeners hold the factory by bare pointer, since a handle inside the factory's own
    // listener would keep it alive in a cycle. mFactories owns it.
    devodeVuder::LumenFactory* f = factory.get();
    factory->addEventListener(platform::NativeEvent::COMPLETE, Callback::withSelf([this, f](const Callback& self) {
        // Removed on the first COMPLETE, so a package cannot count twice.
        f->removeEventListener(platform::NativeEvent::COMPLETE, self);
        loadingcom += 1;
    }));
    factory->addEventListener(platform::NativeErrorEvent::ERROR,
                              Callback([this, package](platform::NativeErrorEvent* e) {
                                  cannotLoad(package, "Its image cannot be used: " + e->text());
                              }));
    // Reading and unpacking the package touch only its bytes: they run on a thread of their own,
    // not in the frame the loading screen arrives in, and the factory takes the result here.
    platform::CompletionQueue::instance().postWork(
        mLifeline.watch(), [this, package, bytes, f]() -> std::function<void()> {
            // The worker only reads and unpacks; whatever touches the factory or shows a notice is
            // returned as a closure to be run on delivery. Errors are caught here because required
            // guards only that later step.
            try {
                auto unpacked = std::make_shared<devodeVuder::BaseFactory::UnpackedPackage>(
                    devodeVuder::BaseFactory::unpackPackage(*bytes()));
                // std::function needs a copyable closure, so the package travels in a shared_ptr
                // and is moved out once.
                return [this, package, f, unpacked] { required(package, [&] { f->addPackage(std::move(*unpacked)); }); };
            } catch (const platform::Error& e) {
                return [this, package, why = e.message()] { cannotLoad(package, why); };
            }
        });
}

void Loadingstage::loadingmp3() {
    Nowloaded = 0;
    Startloaded = 0;
    Resload();
}

void Loadingstage::Resload() {
    // Should the first sound settle within this call, nothing is lost: both counters already stand
    // at 1 when the listener is attached.
    Loadres(0);
    lumen::Sprite& stage = *mStage;
    mSoundChain = &stage;
    stage.addEventListener("enterFrame", mLenstart);
}

void Loadingstage::Loadres(int32_t i) {
    const std::string path(SOUND_PATHS[static_cast<size_t>(i)]);
    // Every entry of SOUND_PATHS passes this test, and the chain depends on it: a path turned away
    // here would not raise Nowloaded.
    if (path.find(".mp3") == std::string::npos) return;
    auto sound = makeRef<platform::Sound>();
    mSounds.put(path, sound);
    // A sound answers its load once, with one of the two.
    sound->addEventListener(platform::Sound::COMPLETE, Callback([this, path] { soundSettled(path, true); }));
    sound->addEventListener(platform::Sound::IO_ERROR, Callback([this, path] { soundSettled(path, false); }));
    try {
        sound->load(path);
    } catch (const platform::Error& e) {
        platform::trace("[game] Error: the sound effect " + path + " cannot load: " + e.message());
        // A throw is settled like an IO_ERROR, so the chain moves on.
        soundSettled(path, false);
    }
}

void Loadingstage::soundSettled(const std::string& path, bool loaded) {
    // Its failure is logged already: playing it stays silent without a word more.
    if (!loaded) mUnknownSounds.put(path, true);
    Nowloaded += 1;
    if (Startloaded == 0) Startloaded = 1;
}

// Equal counters mean that nothing is under way. After sound 0 settles both are 1, so Startloaded
// becomes 2 and index 1 starts; while it loads, 2 against 1 lets frames pass. Once it settles both
// are 2 and index 2 starts. At 24 settled the listener comes off and the group counts.
void Loadingstage::lenstart() {
    if (Nowloaded == static_cast<int32_t>(SOUND_PATHS.size())) {
        platform::deref(mSoundChain.get(), "stage").removeEventListener("enterFrame", mLenstart);
        mSoundChain = nullptr;
        loadingcom += 1;
    } else if (Startloaded > 0 && Startloaded == Nowloaded) {
        Startloaded += 1;
        Loadres(Nowloaded);
    }
}

void Loadingstage::Fade(SpArr& spArr) {
    lumen::Sprite& bgstage = spArr.at("bgstage");
    bgstage.setAlpha(1);
    bgstage.setVisible(true);
    // StartON and the destructor find the layer through mFading, so it is set before the listener
    // is attached.
    mFading = &bgstage;
    bgstage.addEventListener("enterFrame", mStartON);
}

void Loadingstage::StartON() {
    lumen::Sprite& bgstage = platform::deref(mFading.get(), "bgstage");
    // The framework keeps alpha within 0 and 1, so the twentieth step reads back as 0 exactly.
    bgstage.setAlpha(bgstage.alpha() - 0.05);
    if (bgstage.alpha() <= 0) {
        bgstage.setVisible(false);
        bgstage.setAlpha(1);
        loadfade = true;
        bgstage.removeEventListener("enterFrame", mStartON);
        mFading = nullptr;
    }
}

void Loadingstage::PlaySound(const std::string& soundfile) {
    if (flagOf(*so, settings::OTHERSOUNDOFF)) return;
    const Ref<platform::Sound>* sound = mSounds.lookup(soundfile);
    // A sound still loading is treated like an unknown path. mUnknownSounds only quiets the log:
    // the same path plays once its sound has loaded.
    if (!sound || !(*sound)->loaded()) {
        if (!mUnknownSounds.lookup(soundfile)) {
            mUnknownSounds.put(soundfile, true);
            platform::trace("[game] Warning: the sound effect \"" + soundfile + "\" is not loaded");
        }
        return;
    }
    auto transform = makeRef<platform::SoundTransform>(EFFECT_VOLUME);
    // Effects overlap freely; with no channel free this one is dropped.
    Ref<platform::SoundChannel> channel = (*sound)->play(0, 0, transform.get());
    if (!channel) return;
    // A bare pointer, because the channel's own listener holding a handle would tie the channel to
    // itself.
    platform::SoundChannel* c = channel.get();
    channel->addEventListener(platform::SoundChannel::SOUND_COMPLETE, Callback::withSelf([c](const Callback& self) {
        c->removeEventListener(platform::SoundChannel::SOUND_COMPLETE, self);
        c->stop();
    }));
}

}  // namespace game
