#pragma once
// Notices: what the player must be told that the game's own art has no picture for — a save that
// could not be read or written, a resource that could not be loaded. The host that runs the game
// shows them over the stage, above everything the game draws, and every notice is logged as well,
// so a headless run and its tests see it too.
//
// A passing notice goes away after its time on the platform clock, or at the player's next tap or
// key (which does nothing else). A lasting notice stays: it says why the game cannot go on.
//
//   platform::showNotice("Your progress could not be saved: the disk is full.");
//   platform::showNotice("res/map.png is missing.", platform::Notice::LASTING);

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct Notice {
    static constexpr double LASTING = 0;
    static constexpr double PASSING_SECONDS = 8;

    std::string text;
    // How long it stays, in seconds of the platform clock; LASTING: until the program ends.
    double seconds = PASSING_SECONDS;
};

// Shows the notice on the current board (see setNoticeBoard) and logs it.
void showNotice(const std::string& text, double seconds = Notice::PASSING_SECONDS);
// Every notice shown since the process started (or since clearNoticesShown), oldest first.
const std::vector<Notice>& noticesShown();
void clearNoticesShown();

using NoticeBoard = std::function<void(const Notice&)>;
// Installs where notices are shown (a host does; empty: the log only); returns the previous board.
NoticeBoard setNoticeBoard(NoticeBoard board);

}  // namespace platform
