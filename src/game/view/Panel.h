#pragma once
// Panel: what every panel of a screen works with — the element tables and shared slots, and the
// listeners of its buttons. A panel finds its elements once, in its constructor, as typed handles
// (a key that is not there fails then, not at a tap), and sets there the hooks its buttons call;
// its screen attaches and detaches them as the panel comes and goes.
//
//   class BookPanel : Panel {
//       BookPanel(const ScreenContext& screen, Level& level)
//           : Panel(screen, "uistage"), mBack(screen.img.handle<lumen::Button>("bookback")) {
//           mHooks = {{mBack.get(), Event::TRIGGERED, Callback(&level, &Level::bookback)}};
//       }
//       platform::Ref<lumen::Button> mBack;
//   };
//
// Not copyable: the hooks are bound to the panel and its screen, which own it.

#include <string>
#include <utility>
#include <vector>

#include "game/view/MotionAndListeners.h"
#include "game/view/Img.h"
#include "game/view/ScreenContext.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"

namespace game {

class effect;

class Panel {
public:
    void attach() { mConnections.on(mHooks); }
    void detach() { mConnections.off(mHooks); }

protected:
    // messageLayer: the layer a refusal's message shows on, over this panel's screen.
    Panel(const ScreenContext& screen, std::string messageLayer)
        : mImg(screen.img), mSpArr(screen.spArr), mSys(screen.sysinfo), mMessageLayer(std::move(messageLayer)) {}
    ~Panel() = default;

    void sound(const std::string& path) const;
    // The refusal of a tap: the error sound, and the frame as a message centred on the screen.
    void refuse(const std::string& frame) const;
    // The view kit; TypeError when there is none.
    effect& kit() const;

    Img& mImg;
    SpArr& mSpArr;
    Sysinfo& mSys;
    std::vector<Connections::Hook> mHooks;

private:
    std::string mMessageLayer;
    Connections mConnections;
};

}  // namespace game
