#pragma once
// The Game Center extension as the game calls it (GameCenterController), and its local stand-in.
//
// The controller works through an extension context of GameCenterController::EXTENSION_ID; the
// sign-in answer comes as the context's status event "playerAuthenticated", which the controller
// dispatches as a GameCenterAuthenticationEvent. Without the extension, isSupported() is false and
// the controller's calls do nothing.
//
// The local stand-in (installLocalGameCenter) signs the player in on the next completions after
// authenticate() (or never, or not at all on an unsupported device, as its settings say) and
// keeps what the game posts while signed in in a local store of its own: the best score of each
// leaderboard, the latest 100 submissions, and each achievement's highest percentage with the
// time it first reached 100. Posting the same achievement again changes nothing.
// showLeaderboardView shows the best scores and the achievements in a system message, in the
// player's language, under the names the settings give the leaderboards and achievements.

#include <cstdint>
#include <map>
#include <string>

#include "platform/native/NativeEventDispatcher.h"
#include "platform/native/PlayerText.h"
#include "platform/core/Value.h"
#include "platform/ext/ExtensionContext.h"

namespace platform {

class GameCenterAuthenticationEvent : public NativeEvent {
public:
    static inline const std::string PLAYER_AUTHENTICATED = "playerAuthenticated";
    explicit GameCenterAuthenticationEvent(std::string type) : NativeEvent(std::move(type)) {}
    Ref<NativeEvent> clone() const override { return makeRef<GameCenterAuthenticationEvent>(type()); }

protected:
    ~GameCenterAuthenticationEvent() override = default;
};

class GameCenterController : public NativeEventDispatcher {
public:
    static inline const std::string EXTENSION_ID = "gloamreach.services.gamecenter";

    // Whether the extension is there and the device supports the service.
    static bool isSupported();

    GameCenterController();
    ~GameCenterController() override;
    std::string qualifiedClassName() const override { return "native.services::GameCenterController"; }

    // Whether the local player is signed in.
    bool authenticated();
    // Starts the sign-in; "playerAuthenticated" follows when the player is signed in.
    void authenticate();
    void submitScore(uint32_t score, const std::string& leaderboardID);
    void submitAchievement(const std::string& achievementID, double percent);
    // leaderboardID null: the service's default view.
    void showLeaderboardView(const Value& leaderboardID = Value(nullptr));

private:
    Value call(const std::string& functionName, std::initializer_list<Value> args = {});

    Ref<ExtensionContext> mContext;
    ScopedConnection mStatus;
};

struct LocalGameCenterSettings {
    bool supported = true;  // false: a device without the service
    bool signsIn = true;    // false: sign-in never completes
    std::string storeName = "GloamreachGameCenter";
    // The names shown for leaderboard and achievement identifiers, as the service is configured
    // for the application; an identifier without one is shown as it is.
    std::map<std::string, Words> titles = {};
};

// Installs the local stand-in as the Game Center extension (signed out, whatever came before).
void installLocalGameCenter(const LocalGameCenterSettings& settings = {});

}  // namespace platform
