// The main object's service handlers: Game Center (sign-in, scores, achievements, the leaderboard)
// and full-screen advertisements, driven by the request keys of the settings store.

#include <algorithm>
#include <cmath>

#include "game/settings/Settings.h"
#include "game/shell/Gloamreach.h"
#include "platform/core/Numbers.h"
#include "platform/core/Trace.h"

using platform::Callback;
using platform::NativeEvent;
using platform::Value;

namespace game {

void Gloamreach::GCStart() {
    platform::ValueObject& data = so->data();
    // Requests kept in the file from an earlier run are cleared before GCScore is attached, so a
    // launch does not post an old score.
    data.set(settings::SCOREUPDATA, false);
    data.set(settings::ACHIEUPDATA, false);
    data.set(settings::SHOWLEADER, false);
    data.set(settings::SCORENUM, 0);
    data.set(settings::SCOREID, 0);
    data.set(settings::ACHIEID, 0);
    if (platform::GameCenterController::isSupported()) {
        data.set(settings::GC, 0);
        so->flush();
        gcController = platform::makeRef<platform::GameCenterController>();
        // Attached only in this branch and after the controller exists, because GCScore uses
        // gcController without a null test.
        addEventListener(NativeEvent::ENTER_FRAME, Callback(this, &Gloamreach::GCScore));
        if (!gcController->authenticated()) {
            // The listener goes on before authenticate, so an answer that comes during the call is
            // not missed.
            gcController->addEventListener(platform::GameCenterAuthenticationEvent::PLAYER_AUTHENTICATED,
                                           Callback(this, &Gloamreach::Redata));
            gcController->authenticate();
        }
    } else {
        data.set(settings::GC, 1);
        so->flush();
    }
}

// Runs once per sign-in: it takes itself off through a Callback built from the same object and
// method as the one added.
void Gloamreach::Redata() {
    gcController->removeEventListener(platform::GameCenterAuthenticationEvent::PLAYER_AUTHENTICATED,
                                      Callback(this, &Gloamreach::Redata));
}

// Handles each raised flag and resets it in the same frame, so one request posts at most once. A
// score or achievement raised while the player is not signed in is dropped, not queued.
void Gloamreach::GCScore() {
    platform::ValueObject& data = so->data();
    if (flagOf(*so, settings::SCOREUPDATA)) {
        if (gcController->authenticated()) {
            // Only a damaged store holds a score that is no count: post none rather than a wrapped one.
            const double score = data.get(settings::SCORENUM).toNumber();
            // Rejects NaN, infinities and negatives, then caps before converting: 5000000000 is
            // posted as 4294967295.
            if (std::isfinite(score) && score >= 0)
                gcController->submitScore(platform::toUint32(std::min(score, 4294967295.0)),
                                          data.get(settings::SCOREID).toString());
            else
                platform::trace("[game] Warning: the score to post is no count:", data.get(settings::SCORENUM));
        }
        data.set(settings::SCOREUPDATA, false);
    }
    if (flagOf(*so, settings::ACHIEUPDATA)) {
        if (gcController->authenticated()) gcController->submitAchievement(data.get(settings::ACHIEID).toString(), 100);
        data.set(settings::ACHIEUPDATA, false);
    }
    if (flagOf(*so, settings::SHOWLEADER)) {
        if (gcController->authenticated()) {
            gcController->showLeaderboardView(Value(nullptr));
        } else {
            // Here the request starts a sign-in instead. The flag is still reset below, so the
            // leaderboard has to be asked for again afterwards.
            gcController->addEventListener(platform::GameCenterAuthenticationEvent::PLAYER_AUTHENTICATED,
                                           Callback(this, &Gloamreach::Redata));
            gcController->authenticate();
        }
        data.set(settings::SHOWLEADER, false);
    }
}

// Needs adview, which AdStart creates before its first call. The result refers to a member of
// mServices or to the argument itself, so no key is copied.
const std::string& Gloamreach::adKey(const std::string& phoneKey) {
    return adview->isIPad() ? mServices.tabletAdKey : phoneKey;
}

void Gloamreach::AdStart() {
    mServices = ServiceSettings::load();
    adview = platform::makeRef<platform::AdMediationView>();
    Adint = 0;
    Adout = 0;
    // Only this first preparation passes firstPhoneAdKey; the showing and later preparations pass
    // phoneAdKey. On a tablet they all use tabletAdKey.
    adview->initAdViewInterstitial(adKey(mServices.firstPhoneAdKey), false);
    addEventListener(NativeEvent::ENTER_FRAME, Callback(this, &Gloamreach::Mdmob));
}

void Gloamreach::Mdmob() {
    if (!flagOf(*so, settings::MGSHOW)) return;
    // Reset and flushed before the countdown, so the request is not found again on the next frame
    // or launch.
    so->data().set(settings::MGSHOW, false);
    so->flush();
    Adint = 0;
    addEventListener(NativeEvent::ENTER_FRAME, Callback(this, &Gloamreach::ADload));
}

void Gloamreach::ADload() {
    Adint += 1;
    // Counts calls up to AD_DELAY, then detaches itself and hands over to Outfun, which counts to
    // AD_PREPARE_DELAY in the same way.
    if (Adint != AD_DELAY) return;
    removeEventListener(NativeEvent::ENTER_FRAME, Callback(this, &Gloamreach::ADload));
    adview->showInterstitial(adKey(mServices.phoneAdKey), false, false);
    Adout = 0;
    addEventListener(NativeEvent::ENTER_FRAME, Callback(this, &Gloamreach::Outfun));
}

void Gloamreach::Outfun() {
    Adout += 1;
    if (Adout != AD_PREPARE_DELAY) return;
    removeEventListener(NativeEvent::ENTER_FRAME, Callback(this, &Gloamreach::Outfun));
    adview->initAdViewInterstitial(adKey(mServices.phoneAdKey), false);
}

}  // namespace game
