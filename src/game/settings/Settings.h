#pragma once
// The settings store "Gloamreachsysinfo": the keys the game keeps in it, and how they read.
//
// Besides the settings and the save, the store is the mailbox between the screens and the main
// object: a screen raises a request by writing its values and then its flag, and the main object's
// frame handlers read the flags every frame, act and reset them. Every holder of the store sees a
// write at once (see SharedObject), flushed or not.
//
// A key that was never written reads as undefined; a key counts as absent when it is undefined or
// null, and an absent switch reads as false.

#include <string>
#include <string_view>

#include "platform/storage/SharedObject.h"
#include "platform/core/Value.h"

namespace game {

namespace settings {

// Screen metrics, rewritten at every launch.
inline const std::string FWIDTH = "fwidth";    // screen width in pixels
inline const std::string FHEIGHT = "fheight";  // screen height in pixels
inline const std::string T = "t";              // layout scale, fwidth / 640
inline const std::string HW = "hw";            // fheight / fwidth

// Settings, written when absent at launch and changed by the settings panels.
inline const std::string CHN = "chn";                      // "chn" or "eng"
inline const std::string SOUNDOFF = "soundoff";            // background music off
inline const std::string OTHERSOUNDOFF = "othersoundoff";  // sound effects off
inline const std::string OLDDATA = "olddata";              // [year, month from 1, day] of the last daily award
inline const std::string DATAGET = "dataget";              // the daily award has been offered once
inline const std::string GAMESAVE = "gamesave";            // the SaveRecord
inline const std::string DATA = "data";                    // a copy of the save the play screen keeps (unread)

// Requests and state read by the main object every frame.
inline const std::string REL = "rel";                // 0: restart the display framework (language change)
inline const std::string LOSE = "lose";              // the application is in the background
inline const std::string COMPLETE = "complete";      // loading has finished: start the music
inline const std::string BGM = "bgm";                // the level track instead of the menu track
inline const std::string BATTLESTOP = "battlestop";  // keep the level track stopped
inline const std::string SCORENUM = "scorenum";      // score to post
inline const std::string SCOREID = "scoreid";        // leaderboard to post it to
inline const std::string SCOREUPDATA = "scoreupdata";  // request: post the score
inline const std::string ACHIEID = "achieid";          // achievement to post
inline const std::string ACHIEUPDATA = "achieupdata";  // request: post the achievement
inline const std::string SHOWLEADER = "showleader";    // request: show the leaderboard
inline const std::string GC = "gc";                    // 1 when Game Center is not supported
inline const std::string MGSHOW = "mgshow";            // request: show a full-screen advertisement

}  // namespace settings

// The settings store.
platform::Ref<platform::SharedObject> openSettings();

// Undefined or null.
inline bool isAbsent(const platform::Value& v) noexcept { return v.isNullish(); }
// A switch or request flag: true only for a value that reads as true (absent reads as false).
bool flagOf(const platform::SharedObject& store, std::string_view key);
// Whether the key holds a number equal to n; an absent key, a text or a Boolean never does.
bool numberIs(const platform::SharedObject& store, std::string_view key, double n);

}  // namespace game
