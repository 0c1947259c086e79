#pragma once
// The view kit's own panels of the play screen, each with the state of one showing: the
// random-event panel and the advertisement reward box (the check that the device is online, then
// the panel). The view kit holds the showing in progress; a new one replaces it.

#include <cstdint>
#include <string>

#include "game/view/Frames.h"
#include "game/view/MotionAndListeners.h"
#include "game/view/Loadingstage.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/network/UrlMonitor.h"

namespace game {

// The panel's elements are found as a showing starts: a key that is not there fails then.
struct effect::RandomEvent : platform::Object {
    RandomEvent(effect& kit, const ScreenContext& screen, int32_t x, int32_t y);

    // Accept: pays 5 food and turns to the outcome page.
    void getrndthing();
    // Decline, or close after the outcome.
    void loserndthing();
    // Applies the outcome.
    void rndthingevent();

    effect& kit;
    SpArr& sp;
    Sysinfo& sys;
    Img& img;
    int32_t x, y;
    int32_t f = 0;  // the outcome, 0 to 6
    // "rndthingstage" with its offer page and outcome page, and the counter of the gold won.
    platform::Ref<lumen::Sprite> panel, offer, outcome, won;
    platform::Ref<lumen::Button> accept, decline, box, close;
    platform::Ref<lumen::Image> outcomeTip, dimmer;
    // The counters of the player's gold and food, and of the gold won.
    platform::Ref<Img::Counter> gold, food, wonGold;
    Connections connections;
};

struct effect::RewardBox : platform::Object {
    RewardBox(effect& kit, const ScreenContext& screen, int32_t n);

    // The check: 120 frames to answer.
    void TimeoutFun();
    void checkHTTP();
    // Refused: the message, and the slot's resting face back.
    void refuse();
    void restoreFace();
    // The panel: the wait before the box is offered, the box and the close button.
    void waiting();
    void adbox();
    void adyes();

    effect& kit;
    SpArr& sp;
    Sysinfo& sys;
    Img& img;
    int32_t n;
    int32_t timeout = 0;
    int32_t fff = 0;
    platform::Ref<platform::UrlMonitor> monitor;
    // "adgoldstage", and the counter of the gold won.
    platform::Ref<lumen::Sprite> stage, panel, won;
    platform::Ref<lumen::Button> box, yes;
    platform::Ref<lumen::Image> logo, tip, dimmer;
    // The counters of the player's gold and of the gold won.
    platform::Ref<Img::Counter> gold, wonGold;
    Connections connections;
};

}  // namespace game
