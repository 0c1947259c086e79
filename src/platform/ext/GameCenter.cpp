/*
 * Passes the game's Game Center calls to an extension context, and implements a local extension
 * that keeps scores and achievements in a shared object. The controller's calls go by function
 * name through the context to LocalGameCenter::call, which picks the handler. Sign-in is the one
 * answer that comes later: a posted completion sets the signed-in flag and dispatches a status
 * event, which the controller turns into its own event. Until then scores, achievements and the
 * leaderboard view are ignored. The sign-in flags and settings are process-wide, so every local
 * context sees the same player.
 */
#include "platform/ext/GameCenter.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "platform/core/Error.h"
#include "platform/native/NativeStatusEvent.h"
#include "platform/storage/SharedObject.h"
#include "platform/native/SystemMessage.h"
#include "platform/core/Trace.h"

namespace platform {

// --- the game's side ---

bool GameCenterController::isSupported() {
    // This context serves for one question only and is released on return; a missing extension
    // gives null and so false.
    Ref<ExtensionContext> context = ExtensionContext::createExtensionContext(EXTENSION_ID, "");
    return context && context->call("isSupported").toBoolean();
}

GameCenterController::GameCenterController()
    : mContext(ExtensionContext::createExtensionContext(EXTENSION_ID, "")) {
    if (!mContext) return;
    mStatus = mContext->addEventListener(ExtensionContext::STATUS, Callback([this](NativeStatusEvent* e) {
        // Other status codes are ignored; only the sign-in answer becomes an event of the
        // controller.
        if (e->code() != GameCenterAuthenticationEvent::PLAYER_AUTHENTICATED) return;
        // A listener may release the last reference to the controller while the event is still
        // being dispatched.
        KeepAlive keep(this);
        dispatchEvent(makeRef<GameCenterAuthenticationEvent>(GameCenterAuthenticationEvent::PLAYER_AUTHENTICATED).get());
    }));
}

GameCenterController::~GameCenterController() {
    if (mContext) mContext->dispose();
}

Value GameCenterController::call(const std::string& functionName, std::initializer_list<Value> args) {
    // Without a context the answer is undefined, which authenticated() reads as false.
    return mContext ? mContext->call(functionName, args) : Value();
}

bool GameCenterController::authenticated() { return call("authenticated").toBoolean(); }
void GameCenterController::authenticate() { call("authenticate"); }
void GameCenterController::submitScore(uint32_t score, const std::string& leaderboardID) {
    call("submitScore", {Value(score), Value(leaderboardID)});
}
void GameCenterController::submitAchievement(const std::string& achievementID, double percent) {
    call("submitAchievement", {Value(achievementID), Value(percent)});
}
void GameCenterController::showLeaderboardView(const Value& leaderboardID) { call("showLeaderboardView", {leaderboardID}); }

// --- the local stand-in ---

namespace {

constexpr size_t kKeptSubmissions = 100;

// Shared by the local contexts rather than held in each: a sign-in through one controller shows in
// another's authenticated(). signingIn is true from the request until its completion runs.
struct LocalState {
    LocalGameCenterSettings settings;
    bool signedIn = false;
    bool signingIn = false;
};

LocalState& state() {
    static LocalState s;
    return s;
}

double secondsNow() { return static_cast<double>(std::time(nullptr)); }

// The object stored under key, made anew when the store holds something else there.
ValueObject& objectIn(ValueObject& data, const char* key) {
    if (!data.get(key).isObject()) data.set(key, Value::newObject());
    return data.get(key).object();
}

class LocalGameCenter : public ExtensionContext::Native {
public:
    ~LocalGameCenter() override = default;

    Value call(ExtensionContext& context, const std::string& fn, std::span<const Value> args) override {
        LocalState& s = state();
        if (fn == "isSupported") return s.settings.supported;
        if (fn == "authenticated") return s.settings.supported && s.signedIn;
        // On an unsupported device everything past the two questions above is ignored, even an
        // unknown function name; the ArgumentError below is for supported devices. Calls that need
        // a signed-in player are dropped silently while signed out.
        if (!s.settings.supported) return Value();
        if (fn == "authenticate") {
            authenticate(context);
        } else if (fn == "submitScore") {
            if (s.signedIn) submitScore(argumentAt(args, 0).toUint(), argumentAt(args, 1).toString());
        } else if (fn == "submitAchievement") {
            if (s.signedIn) submitAchievement(argumentAt(args, 0).toString(), argumentAt(args, 1).toNumber());
        } else if (fn == "showLeaderboardView") {
            if (s.signedIn) showLeaderboard();
        } else {
            throw ArgumentError("The Game Center extension has no function " + fn);
        }
        return Value();
    }

private:
    void authenticate(ExtensionContext& context) {
        LocalState& s = state();
        // A second request during a running sign-in adds no second completion, so one event
        // answers both. A request after the sign-in has finished does run again and brings another
        // event.
        if (s.signingIn || !s.settings.signsIn) return;
        s.signingIn = true;
        ExtensionContext* target = &context;
        postCompletion(mLifeline, [target] {
            LocalState& st = state();
            // Both flags change before the event goes out, so a listener that asks authenticated()
            // already gets true and may post scores at once.
            st.signingIn = false;
            st.signedIn = true;
            KeepAlive keep(target);
            target->dispatchEvent(
                makeRef<NativeStatusEvent>(ExtensionContext::STATUS, GameCenterAuthenticationEvent::PLAYER_AUTHENTICATED)
                    .get());
        });
    }

    // Records a score twice over: as the board's best if it beats the stored one, and in the list
    // of submissions in any case. With 300 stored, posting 250 leaves the best at 300 but still
    // adds a submission. The has() test lets a first score of 0 become the best.
    static void submitScore(uint32_t score, const std::string& board) {
        Ref<SharedObject> store = SharedObject::getLocal(state().settings.storeName);
        ValueObject& best = objectIn(store->data(), "best");
        if (!best.has(board) || best.get(board).toNumber() < score) best.set(board, score);
        if (!store->data().get("submissions").isArray()) store->data().set("submissions", Value::newArray());
        auto& submissions = store->data().get("submissions").array().items;
        // Each entry is board, score and time, newest last, so the trimming below removes from the
        // front: at 101 entries the single oldest one goes.
        submissions.push_back(Value::newArray({Value(board), Value(score), Value(secondsNow())}));
        if (submissions.size() > kKeptSubmissions)
            submissions.erase(submissions.begin(), submissions.end() - kKeptSubmissions);
        store->flush();
    }

    // Keeps the highest percentage and the time of the first 100. Posting 40, 30, 150, 100 stores
    // 40, ignores 30, stores 100 with its time (150 is capped), and ignores the last without
    // writing to the store.
    static void submitAchievement(const std::string& id, double percent) {
        // Written as a negation so that NaN is refused together with negative values.
        if (!(percent >= 0)) return;
        percent = std::min(percent, 100.0);
        Ref<SharedObject> store = SharedObject::getLocal(state().settings.storeName);
        ValueObject& achievements = objectIn(store->data(), "achievements");
        ValueObject& entry = objectIn(achievements, id.c_str());
        // Earned achievements come again on every visit of the menu: nothing may change then.
        const bool higher = !(entry.get("percent").toNumber() >= percent);
        // Tested apart from higher, so an entry that already holds 100 but has no time still gets
        // one.
        const bool earnedNow = percent >= 100 && entry.get("earned").isNullish();
        if (!higher && !earnedNow) return;
        if (higher) entry.set("percent", percent);
        if (earnedNow) entry.set("earned", secondsNow());
        store->flush();
    }

    static Words titleOf(const std::string& id) {
        const auto& titles = state().settings.titles;
        const auto it = titles.find(id);
        return it == titles.end() ? Words(id) : it->second;
    }

    // Builds one text from the store: a line for each board's best score, then one for each
    // achievement's percentage. A section that is missing or empty shows the "none yet" line
    // instead. The leaderboard named in the call is not consulted, so all boards appear together.
    static void showLeaderboard() {
        Ref<SharedObject> store = SharedObject::getLocal(state().settings.storeName);
        const Words item("\n  "), colon(": ", "："), noneYet = Words("\n  ") + say(Say::NoneYet);
        Words text = say(Say::BestScores);
        const Value& best = store->data().get("best");
        if (best.isObject() && !best.object().props.empty())
            for (const auto& [board, score] : best.object().props)
                text = text + item + titleOf(board) + colon + score.toString();
        else
            text = text + noneYet;
        text = text + "\n" + say(Say::Achievements);
        const Value& achievements = store->data().get("achievements");
        if (achievements.isObject() && !achievements.object().props.empty())
            for (const auto& [id, entry] : achievements.object().props)
                text = text + item + titleOf(id) + colon + (entry.get("percent").toString() + "%");
        else
            text = text + noneYet;
        showSystemMessage(say(Say::Leaderboard), text);
    }

    Lifeline mLifeline;
};

}  // namespace

void installLocalGameCenter(const LocalGameCenterSettings& settings) {
    // Replacing the whole state signs the player out and also changes the settings seen by
    // contexts that already exist; scores and achievements in the store are kept.
    state() = LocalState{settings};
    ExtensionContext::registerExtension(GameCenterController::EXTENSION_ID,
                                        [](const std::string&) { return std::make_unique<LocalGameCenter>(); });
}

}  // namespace platform
