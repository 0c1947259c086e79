#pragma once
// Panel: what every panel of a screen works with — the element tables and shared slots, and the
// listeners of its buttons. A panel finds its elements once, in its constructor, as typed handles
// (a key that is not there fails then, not at a tap), and sets there the hooks its buttons call;
// its screen attaches and detaches them as the panel comes and goes.
//
//   class BookPanel : Panel {
//       BookPanel(Img& img, SpArr& spArr, Sysinfo& sysinfo, Level& level)
//           : Panel(img, spArr, sysinfo), mBack(img.handle<lumen::Button>("bookback")) {
//           mHooks = {{mBack.get(), Event::TRIGGERED, Callback(&level, &Level::bookback)}};
//       }
//       platform::Ref<lumen::Button> mBack;
//   };
//
// Not copyable: the hooks are bound to the panel and its screen, which own it.

#include <string>
#include <vector>

#include "game/view/Handlers.h"
#include "game/view/Img.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"

namespace game {

class effect;

class Panel {
public:
    void attach() { mConnections.on(mHooks); }
    void detach() { mConnections.off(mHooks); }

protected:
    Panel(Img& img, SpArr& spArr, Sysinfo& sysinfo) : mImg(img), mSpArr(spArr), mSys(sysinfo) {}
    ~Panel() = default;

    void sound(const std::string& path) const;
    // The view kit; TypeError when there is none.
    effect& kit() const;

    Img& mImg;
    SpArr& mSpArr;
    Sysinfo& mSys;
    std::vector<Connections::Hook> mHooks;

private:
    Connections mConnections;
};

}  // namespace game
