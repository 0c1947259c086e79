#pragma once
// Pos, a layout value: where the screens place an element on one axis. It is a number of design units or a position word. For x: "left", "center",
// "right", or "right" followed by a signed number N (a margin of N units from the right edge). For
// y: "top", "center", "bottom", "bottom" followed by N (a margin from the bottom edge), or "center"
// followed by N (N units below the centred position; negative: above). A value built from a word
// and a computed number is written with the number's shortest decimal form: Pos::word("bottom",
// 621.5) is "bottom621.5".
//
//   element.setX(Pos("right5").x(element.width(), sysinfo.width, sysinfo.scale));

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace game {

class Pos {
public:
    Pos(double units) : mNumber(units), mIsNumber(true) {}
    Pos(int32_t units) : Pos(static_cast<double>(units)) {}
    Pos(const char* text) : mText(text ? text : "") {}
    Pos(std::string text) : mText(std::move(text)) {}
    Pos(std::string_view text) : mText(text) {}
    // A word followed by a number in its shortest decimal form ("center-50", "bottom621.5").
    static Pos word(std::string_view word, double n);

    bool isNumber() const noexcept { return mIsNumber; }
    double number() const noexcept { return mNumber; }
    const std::string& text() const noexcept { return mText; }
    bool isCenter() const noexcept { return !mIsNumber && mText == "center"; }

    // Where an element w × h pixels (its size once scaled) goes on a screen of the given size in
    // pixels, with scale pixels per design unit; a value that is no x (or no y) form gives 0.
    double x(double w, double screenWidth, double scale) const;
    double y(double h, double screenHeight, double scale) const;
    // The y of a digit counter, which counts as COUNTER_HEIGHT units high whatever its digits.
    double counterY(double screenHeight, double scale) const;
    static constexpr double COUNTER_HEIGHT = 23;

    // The layout value's own text form ("right5", "78").
    std::string toString() const;

private:
    // N of "<word>N": the text after the first occurrence of the word, as a decimal number; a
    // remainder that is not one counts as 0 (logged).
    double margin(std::string_view word) const;

    std::string mText;
    double mNumber = 0;
    bool mIsNumber = false;
};

}  // namespace game
