/*
 * Turns input script text into commands, queues them on a headless host and compares the native
 * events that come out with the expected lines. EventLog listens on the stage and the application
 * and writes each event as text, starting with its frame, so one comparison covers timing, order
 * and fields. It has to be connected before the frames run. The second test covers the messages
 * for scripts that cannot be parsed or read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/Capabilities.h"
#include "platform/core/Error.h"
#include "platform/host/InputScript.h"
#include "platform/host/headless/HeadlessHost.h"
#include "support/ErrorMessage.h"

using namespace platform;

namespace {
// One line per native event: frame, type and the fields the script sets.
struct EventLog {
    // A reference, so the log must not outlive the host.
    HeadlessHost& host;
    std::vector<std::string> lines;
    // The callbacks hold this, so a log must not be copied or moved once built. Being the last
    // member, the connections are destroyed first, while lines still exists.
    std::vector<ScopedConnection> connections;

    explicit EventLog(HeadlessHost& h) : host(h) {
        for (const char* type : {"mouseDown", "mouseMove", "mouseUp", "mouseLeave", "touchBegin", "touchMove",
                                 "touchEnd", "keyDown", "keyUp", "resize"})
            connections.push_back(host.stage().addEventListener(type, Callback([this](NativeEvent* e) { add(e); })));
        // Focus changes arrive at the application and not at the stage, so they need listeners of
        // their own.
        for (const char* type : {"activate", "deactivate"})
            connections.push_back(
                host.application().addEventListener(type, Callback([this](NativeEvent* e) { add(e); })));
    }
    void add(NativeEvent* e) {
        std::string line = std::to_string(host.frame()) + " " + e->type();
        // Cuts the fraction off: the 20.5 in the script is logged as 20.
        auto num = [](double v) { return std::to_string(static_cast<int>(v)); };
        if (auto* m = dynamic_cast<NativeMouseEvent*>(e)) line += " " + num(m->stageX()) + "," + num(m->stageY());
        // Three characters of the pressure are kept, so 0.500000 becomes "p0.5".
        if (auto* t = dynamic_cast<NativeTouchEvent*>(e))
            line += " #" + std::to_string(t->touchPointID()) + " " + num(t->stageX()) + "," + num(t->stageY()) +
                    " p" + std::to_string(t->pressure()).substr(0, 3) + " " + num(t->sizeX()) + "x" + num(t->sizeY());
        if (auto* k = dynamic_cast<NativeKeyboardEvent*>(e))
            line += " " + std::to_string(k->keyCode()) + "/" + std::to_string(k->charCode()) + " @" +
                    std::to_string(k->keyLocation()) + (k->shiftKey() ? " shift" : "") + (k->ctrlKey() ? " ctrl" : "") +
                    (k->altKey() ? " alt" : "");
        // Takes the size from the stage, which shows that the stage already has its new size when
        // the event arrives.
        if (e->type() == "resize") line += " " + num(host.stage().stageWidth()) + "x" + num(host.stage().stageHeight());
        lines.push_back(line);
    }
};
}  // namespace

TEST(InputScript, EveryCommandArrivesOnItsFrame) {
    // A plain number is an absolute frame and "+N" counts on from the command before it: 3, +0, +1
    // gives frames 3, 3, 4. Absolute frames may step back, as the 2 after frame 4 does. One line
    // ends in \r\n to show that the carriage return is not read as part of the last field.
    const std::string text =
        "# a comment line, then a blank one\n"
        "\n"
        "3 mouse down 10 20.5   # trailing comment\n"
        "+0 mouse move 11 21\n"
        "+1 mouse up 12 22\r\n"
        "2 key down a\n"
        "+0 key down 7 shift\n"
        "+0 key up ENTER ctrl alt\n"
        "+0 key down code:300 char 9731 location numpad\n"
        "+0 key down NumPad_3\n"
        "5 touch begin 4 100 200 pressure 0.5 size 3 4\n"
        "5 touch end 4 101 201\n"
        "6 mouse leave\n"
        "6 resize 800 600\n"
        "7 focus out\n"
        "+1 focus in\n";
    const InputScript script = parseInputScript(text, "play.txt");
    ASSERT_EQ(script.size(), 14u);
    EXPECT_EQ(script[0].line, 3);
    EXPECT_EQ(script[2].frame, 4);
    EXPECT_EQ(script.back().frame, 8);

    HeadlessHost host;
    Multitouch::setInputMode(Multitouch::TOUCH_POINT);
    EventLog log(host);
    // The script keeps the order of the text; the frame 2 keys come after the frame 4 command
    // there, yet must arrive first.
    queueInputScript(host, script);
    host.runFrames(8);
    // The 14 commands give 16 events, because each touch is followed by a mouse event at the same
    // point. A touch without pressure or size gets 1.0 and 1x1. NumPad_3 has its own key code but
    // stays at location 0, since only the location field sets that.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "2 keyDown 65/97 @0",
                             "2 keyDown 55/38 @0 shift",
                             "2 keyUp 13/13 @0 ctrl alt",
                             "2 keyDown 300/9731 @3",
                             "2 keyDown 99/51 @0",
                             "3 mouseDown 10,20",
                             "3 mouseMove 11,21",
                             "4 mouseUp 12,22",
                             "5 touchBegin #4 100,200 p0.5 3x4",
                             "5 mouseDown 100,200",
                             "5 touchEnd #4 101,201 p1.0 1x1",
                             "5 mouseUp 101,201",
                             "6 mouseLeave",
                             "6 resize 800x600",
                             "7 deactivate",
                             "8 activate",
                         }));
}

TEST(InputScript, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Only the first fault is reported: "resize 0 0" names the width and not the height. "+0" as
    // the first command has no earlier frame to count from, so it would land on frame 0 and is
    // refused. "nan" is refused as well, though common number parsers accept it.
    const Case cases[] = {
        {"1 tap 3 4", "s.txt:1: unknown command \"tap\" (touch, mouse, key, resize or focus)"},
        {"# ok\n0 mouse down 1 2", "s.txt:2: frame 0 is outside 1 to 1099511627776"},
        {"+0 focus in", "s.txt:1: frames count from 1"},
        {"x mouse down 1 2", "s.txt:1: frame is not a whole number: \"x\""},
        {"2 mouse down 1", "s.txt:1: missing y"},
        {"2 mouse down 1 nan", "s.txt:1: y is not a number: \"nan\""},
        {"2 mouse down 1 2 3", "s.txt:1: unexpected \"3\""},
        {"2 mouse press 1 2", "s.txt:1: unknown mouse action \"press\" (down, move, up or leave)"},
        {"2 touch begin 1.5 1 2", "s.txt:1: touch id is not a whole number: \"1.5\""},
        {"2 touch begin 1 1 2 pressure", "s.txt:1: missing pressure"},
        {"2 key down KEY_Q", "s.txt:1: unknown key \"KEY_Q\""},
        {"2 key down code:-1", "s.txt:1: bad key code \"code:-1\""},
        {"2 key down A location top", "s.txt:1: unknown key location \"top\" (standard, left, right or numpad)"},
        {"2 resize 800", "s.txt:1: missing height"},
        {"2 resize -1 5", "s.txt:1: width -1 is outside 1 to 2048"},
        {"2 resize 0 0", "s.txt:1: width 0 is outside 1 to 2048"},
        {"2 resize 640 2049", "s.txt:1: height 2049 is outside 1 to 2048"},
        {"2 focus sideways", "s.txt:1: unknown focus change \"sideways\" (in or out)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testsupport::messageOf<ArgumentError>([&] { parseInputScript(c.text, "s.txt"); }), c.message)
            << c.text;

    EXPECT_EQ(testsupport::messageOf<IOError>([] { loadInputScript("/nonexistent/script.txt"); }),
              "Cannot read the input script /nonexistent/script.txt: No such file or directory");
    // A file without end is read no further than a script can be long.
    EXPECT_EQ(testsupport::messageOf<IOError>([] { loadInputScript("/dev/zero"); }),
              "Cannot read the input script /dev/zero: it is larger than 16777216 bytes");
    // Empty text is a valid script without commands, not an error.
    EXPECT_TRUE(parseInputScript("").empty());
}
