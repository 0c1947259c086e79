#pragma once
// GP, the play screen: the screen of a level in play. World makes the one play screen when it
// starts and calls GamePlay for each run the start menu has prepared; the level then runs on
// its own (PlayLevel) until it hands the screen back by setting clear.

#include <string>

#include "game/view/Img.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"
#include "platform/core/Object.h"
#include "platform/storage/SharedObject.h"

namespace game {

class PlayLevel;

class GP : public platform::Object {
public:
    GP();
    ~GP() override;
    std::string qualifiedClassName() const override { return "GP"; }

    // Starts the play screen for the run the start menu has prepared: its level map is drawn and
    // its head-up display filled. Every level gets a fresh PlayLevel; nothing of the last one is
    // kept.
    virtual void GamePlay(Img& img, Sysinfo& sysinfo, SpArr& spArr);

    // Set when the play screen has gone back to the start menu; World then makes a new start menu
    // and sets it back.
    bool clear = false;

    // The level in play (or the last one played), null before the first.
    PlayLevel* level() const noexcept { return mLevel.get(); }
    // The play screen's handle of the settings store.
    platform::SharedObject& settings() const noexcept { return *so; }

private:
    platform::Ref<platform::SharedObject> so;
    platform::Ref<PlayLevel> mLevel;
};

}  // namespace game
