#pragma once
// Input scripts: native input by frame, as a text file, for headless runs and end-to-end tests.
//
// One piece of input per line; "#" starts a comment; blank lines are skipped. Each line is
//
//   FRAME COMMAND ARGUMENTS…
//
// FRAME is the frame (counted from 1) whose "enterFrame" the input comes just before, or +N: N
// frames after the frame of the line above (the first line counts from 0). Lines may come in any
// order; input for one frame is delivered in the order of the lines. Commands:
//
//   touch begin|move|end ID X Y [pressure P] [size W H]   a finger (ID: an integer); stage pixels
//   mouse down|move|up X Y                                the mouse; stage pixels
//   mouse leave                                           the pointer leaves the stage
//   key down|up KEY [char C] [shift] [ctrl] [alt] [location standard|left|right|numpad]
//                                                         KEY: a key name (A, 7, ENTER, ESCAPE,
//                                                         LEFT, F1, NUMPAD_3, …) or code:N
//   resize WIDTH HEIGHT                                   the stage takes a new size (each side
//                                                         from 1 to 2048, as --size)
//   focus in|out                                          the application gains or loses the focus
//
// A key's character (its charCode) follows from the key and shift unless char gives it. Example:
//
//   # tap the middle of a 640 × 960 stage on frame 60, then press Escape two frames later
//   60 touch begin 0 320 480
//   +1 touch end 0 320 480
//   +1 key down ESCAPE
//   +1 key up ESCAPE

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/NativeInput.h"

namespace platform {

class Host;

struct ScriptedInput {
    int64_t frame = 1;
    NativeInput input;
    int line = 0;  // where it was written, from 1
};

using InputScript = std::vector<ScriptedInput>;

// A script is read whole; hours of scripted play take a fraction of this.
inline constexpr size_t MAX_INPUT_SCRIPT_BYTES = size_t(16) << 20;

// ArgumentError "SOURCE:LINE: what is wrong" for the first line that does not parse.
InputScript parseInputScript(std::string_view text, const std::string& source = "input");
// The same for a file; IOError when it cannot be read or is larger than MAX_INPUT_SCRIPT_BYTES.
InputScript loadInputScript(const std::string& path);
// Queues every piece of input on the host for its frame.
void queueInputScript(Host& host, const InputScript& script);

}  // namespace platform
