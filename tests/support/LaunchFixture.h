#pragma once
// One launch of the application on the headless host: the main object on the native stage, the
// system language it sees, sounds on a silent backend whose log tests read, and (optionally) an
// asset root of the test's own.
//
//   TempDataDir dir;
//   Launch launch({.width = 640, .height = 1136});
//   launch.run(45);                       // start-up is over
//   launch.plays("res/sound/bgm.mp3");    // how often the track has started

#include <memory>
#include <string>

#include "game/settings/Settings.h"
#include "game/shell/Gloamreach.h"
#include "platform/storage/Assets.h"
#include "platform/runtime/Capabilities.h"
#include "platform/core/Trace.h"
#include "platform/audio/SilentAudio.h"
#include "platform/host/headless/HeadlessHost.h"
#include "support/TempDataDir.h"

namespace testsupport {

struct LaunchOptions {
    int32_t width = 640;
    int32_t height = 960;
    std::string language = "en";
    // The asset root while the launch lasts; empty: a folder without any of the application's
    // files, so that nothing loads.
    std::string assets = "";
};

class Launch {
public:
    explicit Launch(const LaunchOptions& o = {})
        : caps({.language = o.language}),
          previousRoot(platform::assetRoot()),
          audio(std::make_unique<platform::audio::SilentAudio>()),
          host({.width = o.width, .height = o.height}) {
        platform::setAssetRoot(o.assets.empty() ? "/nonexistent" : o.assets);
        main = platform::makeRef<game::Gloamreach>();
        host.stage().addChild(main);
    }
    ~Launch() {
        host.stage().removeChild(main.get());
        main = nullptr;
        platform::setAssetRoot(previousRoot);
    }

    void run(int64_t frames) { host.runFrames(frames); }
    platform::audio::SilentAudio& sounds() const {
        return static_cast<platform::audio::SilentAudio&>(platform::audio::backend());
    }
    // The entries of the sound log of what, for the file.
    size_t count(const std::string& what, const std::string& file) const {
        size_t n = 0;
        for (const auto& e : sounds().log())
            if (e.what == what && e.file.size() >= file.size() && e.file.ends_with(file)) ++n;
        return n;
    }
    // The store as the next launch would read it from its file. Holders of the store as it was
    // go on with it detached, so a test reads this only once the launch is over with it.
    static platform::Ref<platform::SharedObject> stored() {
        TempDataDir::reload();
        return game::openSettings();
    }

    platform::TraceCapture trace;
    platform::CapabilitiesScope caps;
    std::string previousRoot;
    platform::audio::AudioScope audio;
    platform::HeadlessHost host;
    platform::Ref<game::Gloamreach> main;
};

}  // namespace testsupport
