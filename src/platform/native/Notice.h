#pragma once
// Notices: what the player must be told that the game's own art has no picture for — a save that
// could not be read or written, a resource that could not be loaded. The host that runs the game
// shows them over the stage, above everything the game draws, and every notice is logged as well,
// so a headless run and its tests see it too.
//
// A passing notice goes away after its time on the platform clock, or at the player's next tap or
// key (which does nothing else). A lasting notice stays: it says why the game cannot go on.
//
// A notice is told in the player's language (PlayerText.h) and logged in English.
//
//   platform::showNotice("Your progress could not be saved: the disk is full.");
//   platform::showFatalNotice(platform::say(platform::Say::CannotStart, {"res/map.png"}));  // lasting; the run ends

#include <functional>
#include <string>
#include <vector>

#include "platform/native/PlayerText.h"

namespace platform {

struct Notice {
    static constexpr double LASTING = 0;
    static constexpr double PASSING_SECONDS = 8;

    // In English: what the log and the terminal get.
    std::string text;
    // How long it stays, in seconds of the platform clock; LASTING: until the program ends.
    double seconds = PASSING_SECONDS;
    // In Chinese; empty: the same as text.
    std::string chinese;

    Words words() const { return {text, chinese.empty() ? text : chinese}; }
};

// Shows the notice on the current board (see setNoticeBoard) and logs it.
void showNotice(const Words& words, double seconds = Notice::PASSING_SECONDS);
// A lasting notice that says why the game cannot go on, and the mark that it cannot: a headless
// run stops after the frame in progress and exits non-zero; a window keeps showing it until the
// player closes it.
void showFatalNotice(const Words& words);
// The English text of the first fatal notice since the process started (or since the current host
// was made, or clearNoticesShown); empty while the game can go on.
const std::string& fatalNotice();
// Forgets the mark (a new host starts like a new process); the notices stay shown.
void clearFatalNotice();

// Every notice shown since the process started (or since clearNoticesShown), oldest first.
const std::vector<Notice>& noticesShown();
void clearNoticesShown();

using NoticeBoard = std::function<void(const Notice&)>;
// Installs where notices are shown (a host does; empty: the log only); returns the previous board.
NoticeBoard setNoticeBoard(NoticeBoard board);

}  // namespace platform
