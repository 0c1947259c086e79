/*
 * Logs each notice, keeps it in a history and passes it to the installed board, if there is one.
 * The history, the first fatal text and the board share one static object that is created on first
 * use.
 */
#include "platform/native/Notice.h"

#include <utility>

#include "platform/core/Trace.h"

namespace platform {

namespace {
struct Notices {
    NoticeBoard board;
    std::vector<Notice> shown;
    std::string fatal;
};
Notices& notices() {
    static Notices n;
    return n;
}
}  // namespace

void showNotice(const Words& words, double seconds) {
    Notice notice{words.english, seconds, words.chinese};
    trace("Notice:", words.english);
    // Recorded before the board runs, so a board that asks for noticesShown() finds this notice in
    // it.
    notices().shown.push_back(notice);
    // A copy: the board may install another while it runs.
    const NoticeBoard board = notices().board;
    if (board) board(notice);
}

void showFatalNotice(const Words& words) {
    // An empty text would leave the fatal mark unset, hence the general sentence in its place.
    // Later fatal notices are shown too, but the first keeps the mark.
    const Words shown = words.english.empty() ? say(Say::CannotGoOn) : words;
    if (notices().fatal.empty()) notices().fatal = shown.english;
    showNotice(shown, Notice::LASTING);
}

const std::string& fatalNotice() { return notices().fatal; }

void clearFatalNotice() { notices().fatal.clear(); }

const std::vector<Notice>& noticesShown() { return notices().shown; }

void clearNoticesShown() {
    notices().shown.clear();
    notices().fatal.clear();
}

NoticeBoard setNoticeBoard(NoticeBoard board) { return std::exchange(notices().board, std::move(board)); }

}  // namespace platform
