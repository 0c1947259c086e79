/*
 * Reads a text script of native input and queues it on a host. The text is cut into lines, each
 * split into words that are consumed from left to right; the frame comes first, then a command
 * word picks the parser for the rest. Each parser takes just the words it knows, and whatever is
 * left over is an error. The first error throws with source and line number, so a caller gets a
 * complete script or none. Only the frame of the previous line is carried from one line to the
 * next.
 */
#include "platform/host/InputScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/core/Error.h"
#include "platform/storage/Files.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/host/Host.h"
#include "platform/host/KeyCodes.h"

namespace platform {

namespace {

// The words of one line and the errors that name it.
class Line {
public:
    // Keeps a reference to source, which must outlive the Line, but copies the words, so text may
    // be a temporary. A '#' starts a comment even inside a word: "ENTER#x" leaves "ENTER".
    // Counting '\r' as a blank lets files with CRLF line ends parse the same.
    Line(std::string_view text, const std::string& source, int number) : mSource(source), mNumber(number) {
        const auto comment = text.find('#');
        text = text.substr(0, comment);
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
            size_t end = i;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r') ++end;
            // Blanks at the end of the line leave end equal to i; without this test they would add
            // an empty word.
            if (end > i) mWords.emplace_back(text.substr(i, end - i));
            i = end;
        }
    }

    bool empty() const noexcept { return mWords.empty(); }
    bool more() const noexcept { return mNext < mWords.size(); }

    [[noreturn]] void fail(const std::string& what) const {
        throw ArgumentError(mSource + ":" + std::to_string(mNumber) + ": " + what);
    }

    std::string word(const char* what) {
        if (!more()) fail("missing " + std::string(what));
        return mWords[mNext++];
    }
    // The next word when it is one of the given ones.
    bool take(std::string_view w) {
        // Consumes the word only on a match, so callers can try one option name after another on
        // the same word.
        if (!more() || mWords[mNext] != w) return false;
        ++mNext;
        return true;
    }

    double number(const char* what) {
        const std::string w = word(what);
        char* end = nullptr;
        // strtod reports a range error through errno but does not clear it on success, so an old
        // value has to be reset first.
        errno = 0;
        const double v = std::strtod(w.c_str(), &end);
        // The whole word must be used, which refuses "12px". strtod also accepts "inf" and "nan";
        // isfinite turns those away.
        if (end != w.c_str() + w.size() || errno == ERANGE || !std::isfinite(v))
            fail(std::string(what) + " is not a number: \"" + w + "\"");
        return v;
    }
    // Reads in base 10, so "010" is ten. A number that does not fit long long is reported as not a
    // whole number; one that fits but lies outside low to high gets the message with the range.
    int64_t integer(const char* what, int64_t low, int64_t high) {
        const std::string w = word(what);
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(w.c_str(), &end, 10);
        if (w.empty() || end != w.c_str() + w.size() || errno == ERANGE)
            fail(std::string(what) + " is not a whole number: \"" + w + "\"");
        if (v < low || v > high)
            fail(std::string(what) + " " + w + " is outside " + std::to_string(low) + " to " + std::to_string(high));
        return v;
    }

    void end() const {
        if (more()) fail("unexpected \"" + mWords[mNext] + "\"");
    }

private:
    const std::string& mSource;
    int mNumber;
    std::vector<std::string> mWords;
    // Index of the first unread word; equal to the word count once the line is used up.
    size_t mNext = 0;
};

// 2^40, or 1099511627776. It bounds offsets as well as frames, so a previous frame plus an offset
// is at most 2^41 and cannot overflow int64_t.
constexpr int64_t kMaxFrame = int64_t(1) << 40;

TouchInput parseTouch(Line& line) {
    TouchInput in;
    const std::string phase = line.word("touch phase (begin, move or end)");
    if (phase == "begin") in.type = "touchBegin";
    else if (phase == "move") in.type = "touchMove";
    else if (phase == "end") in.type = "touchEnd";
    else line.fail("unknown touch phase \"" + phase + "\" (begin, move or end)");
    // The allowed range is exactly that of int32_t, so the cast loses nothing.
    in.id = static_cast<int32_t>(
        line.integer("touch id", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    in.x = line.number("x");
    in.y = line.number("y");
    // The options may come in either order, and a repeated one replaces the earlier value.
    while (line.more()) {
        if (line.take("pressure")) {
            in.pressure = line.number("pressure");
        } else if (line.take("size")) {
            in.sizeX = line.number("size width");
            in.sizeY = line.number("size height");
        } else {
            // A word is left here, so end() throws; the loop cannot spin on an unknown option.
            line.end();
        }
    }
    return in;
}

MouseInput parseMouse(Line& line) {
    MouseInput in;
    const std::string action = line.word("mouse action (down, move, up or leave)");
    // Takes no coordinates, so x and y keep their defaults. Words after "leave" are refused by the
    // caller's end().
    if (action == "leave") {
        in.type = "mouseLeave";
        return in;
    }
    if (action == "down") in.type = "mouseDown";
    else if (action == "move") in.type = "mouseMove";
    else if (action == "up") in.type = "mouseUp";
    else line.fail("unknown mouse action \"" + action + "\" (down, move, up or leave)");
    in.x = line.number("x");
    in.y = line.number("y");
    return in;
}

KeyInput parseKey(Line& line) {
    KeyInput in;
    const std::string action = line.word("key action (down or up)");
    if (action == "down") in.type = "keyDown";
    else if (action == "up") in.type = "keyUp";
    else line.fail("unknown key action \"" + action + "\" (down or up)");

    const std::string key = line.word("key");
    if (key.rfind("code:", 0) == 0) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long v = std::strtoull(key.c_str() + 5, &end, 10);
        // Size 5 is "code:" with no number. The '-' has to be tested by itself because strtoull
        // accepts a minus sign and wraps the value round.
        if (key.size() == 5 || end != key.c_str() + key.size() || errno == ERANGE || key[5] == '-' ||
            v > std::numeric_limits<uint32_t>::max())
            line.fail("bad key code \"" + key + "\"");
        in.keyCode = static_cast<uint32_t>(v);
    } else if (auto code = keys::codeByName(key)) {
        in.keyCode = *code;
    } else {
        line.fail("unknown key \"" + key + "\"");
    }

    // Stays unset until "char" is read, so that an explicit "char 0" differs from no char at all.
    std::optional<uint32_t> charCode;
    while (line.more()) {
        if (line.take("char")) {
            // 0x10FFFF is the last Unicode code point.
            charCode = static_cast<uint32_t>(line.integer("char code", 0, 0x10FFFF));
        } else if (line.take("shift")) {
            in.shiftKey = true;
        } else if (line.take("ctrl")) {
            in.ctrlKey = true;
        } else if (line.take("alt")) {
            in.altKey = true;
        } else if (line.take("location")) {
            const std::string where = line.word("key location");
            if (where == "standard") in.keyLocation = keys::LOCATION_STANDARD;
            else if (where == "left") in.keyLocation = keys::LOCATION_LEFT;
            else if (where == "right") in.keyLocation = keys::LOCATION_RIGHT;
            else if (where == "numpad") in.keyLocation = keys::LOCATION_NUM_PAD;
            else line.fail("unknown key location \"" + where + "\" (standard, left, right or numpad)");
        } else {
            line.end();
        }
    }
    // Worked out after the loop because shift may be the last word: "key down A" gives 97, "key
    // down A shift" gives 65.
    in.charCode = charCode ? *charCode : keys::charCodeOf(in.keyCode, in.shiftKey);
    return in;
}

}  // namespace

InputScript parseInputScript(std::string_view text, const std::string& source) {
    InputScript script;
    int64_t previousFrame = 0;
    int number = 0;
    // The <= gives a last line without a newline its turn, and pos = newline + 1 then steps past
    // the end. Blank lines are counted too, so that reported numbers match the file.
    for (size_t pos = 0; pos <= text.size();) {
        size_t newline = text.find('\n', pos);
        if (newline == std::string_view::npos) newline = text.size();
        Line line(text.substr(pos, newline - pos), source, ++number);
        pos = newline + 1;
        if (line.empty()) continue;

        const std::string frameWord = line.word("frame");
        int64_t frame;
        if (frameWord[0] == '+') {
            // A Line of its own lets integer() report with the same source and number. A lone "+"
            // leaves it without words and fails as a missing frame offset.
            Line rest(frameWord.substr(1), source, number);
            frame = previousFrame + rest.integer("frame offset", 0, kMaxFrame);
        } else {
            Line rest(frameWord, source, number);
            frame = rest.integer("frame", 1, kMaxFrame);
        }
        // Only an offset can get here with 0: "+0" before any frame has been given.
        if (frame < 1) line.fail("frames count from 1");
        if (frame > kMaxFrame) line.fail("frame " + std::to_string(frame) + " is too far");

        const std::string command = line.word("command");
        NativeInput input;
        if (command == "touch") {
            input = parseTouch(line);
        } else if (command == "mouse") {
            input = parseMouse(line);
        } else if (command == "key") {
            input = parseKey(line);
        } else if (command == "resize") {
            ResizeInput in;
            // The stage can take no other size than the size option can give it.
            in.width = static_cast<int32_t>(line.integer("width", 1, gpu::MAX_BACK_BUFFER_SIDE));
            in.height = static_cast<int32_t>(line.integer("height", 1, gpu::MAX_BACK_BUFFER_SIDE));
            input = in;
        } else if (command == "focus") {
            const std::string what = line.word("focus change (in or out)");
            if (what != "in" && what != "out") line.fail("unknown focus change \"" + what + "\" (in or out)");
            input = FocusInput{what == "in"};
        } else {
            line.fail("unknown command \"" + command + "\" (touch, mouse, key, resize or focus)");
        }
        line.end();
        // previousFrame is the frame of the line above, not the highest so far: lines at 60, 10
        // and +1 give 60, 10 and 11.
        script.push_back({frame, std::move(input), number});
        previousFrame = frame;
    }
    return script;
}

InputScript loadInputScript(const std::string& path) {
    // The path doubles as the source name, so parse errors start with it.
    return parseInputScript(readWholeFile(path, MAX_INPUT_SCRIPT_BYTES, "the input script"), path);
}

void queueInputScript(Host& host, const InputScript& script) {
    // Hands items over in line order, not sorted by frame; the order within a frame rests on this.
    for (const ScriptedInput& item : script) host.queueInput(item.frame, item.input);
}

}  // namespace platform
