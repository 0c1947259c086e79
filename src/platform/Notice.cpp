/*
 * Passes each notice to the log, to a process-wide list and then to the installed board, if there
 * is one. The list is filled before the board runs, so a board that reads it finds the current
 * notice there. Fatal notices take the same path.
 */
#include "platform/Notice.h"

#include <utility>

#include "platform/Trace.h"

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

void showNotice(const std::string& text, double seconds) {
    Notice notice{text, seconds};
    trace("Notice:", text);
    notices().shown.push_back(notice);
    // A copy: the board may install another while it runs.
    const NoticeBoard board = notices().board;
    if (board) board(notice);
}

void showFatalNotice(const std::string& text) {
    const std::string shown = text.empty() ? "The game cannot go on." : text;
    // The first fatal text is kept until cleared; later ones are still shown but do not replace
    // it.
    if (notices().fatal.empty()) notices().fatal = shown;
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
