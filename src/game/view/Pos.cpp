/*
 * Turns layout values into pixel positions. A plain number is multiplied by the scale; a word is
 * matched exactly first, and only then as a form with a number, which margin extracts. Text that
 * fits no form gives 0.
 */
#include "game/view/Pos.h"

#include <cmath>

#include "platform/core/Numbers.h"
#include "platform/core/Trace.h"

namespace game {

Pos Pos::word(std::string_view word, double n) { return Pos(std::string(word) + platform::numberToString(n)); }

std::string Pos::toString() const { return mIsNumber ? platform::numberToString(mNumber) : mText; }

double Pos::margin(std::string_view word) const {
    std::string rest = mText;
    // The word must occur in the text, since erase throws on a failed find; callers test for it
    // first. "right-5" leaves "-5".
    rest.erase(rest.find(word), word.size());
    const double n = platform::stringToNumber(rest);
    if (std::isnan(n)) {
        platform::trace("[game] Warning: the layout value \"" + mText + "\" has no number after \"" +
                        std::string(word) + "\"");
        return 0;
    }
    return n;
}

double Pos::x(double w, double screenWidth, double scale) const {
    if (mIsNumber) return mNumber * scale;
    if (mText == "center") return (screenWidth - w) * 0.5;
    if (mText == "left") return 0;
    if (mText == "right") return screenWidth - w;
    // With w 100, screen width 800 and scale 2, "right5" gives 800 - 100 - 10 = 690.
    if (mText.find("right") != std::string::npos) return screenWidth - w - margin("right") * scale;
    return 0;
}

double Pos::y(double h, double screenHeight, double scale) const {
    if (mIsNumber) return mNumber * scale;
    if (mText == "center") return (screenHeight - h) * 0.5;
    // With h 100, screen height 600 and scale 2, "center-50" gives 250 - 100 = 150.
    if (mText.find("center") != std::string::npos) return (screenHeight - h) * 0.5 + margin("center") * scale;
    if (mText == "top") return 0;
    if (mText == "bottom") return screenHeight - h;
    if (mText.find("bottom") != std::string::npos) return screenHeight - h - margin("bottom") * scale;
    return 0;
}

// A counter tests its words in another order than an element: "bottom" forms before "center" forms.
double Pos::counterY(double screenHeight, double scale) const {
    // At scale 2 the height is 46, so "bottom10" on a 600 pixel screen gives 600 - 46 - 20 = 534.
    const double h = COUNTER_HEIGHT * scale;
    if (mIsNumber) return mNumber * scale;
    if (mText == "center") return (screenHeight - h) * 0.5;
    if (mText == "top") return 0;
    if (mText == "bottom") return screenHeight - h;
    if (mText.find("bottom") != std::string::npos) return screenHeight - h - margin("bottom") * scale;
    if (mText.find("center") != std::string::npos) return (screenHeight - h) * 0.5 + margin("center") * scale;
    return 0;
}

}  // namespace game
