#pragma once
// The device's calendar date in local time. Tests and reproducible headless runs fix the date
// with a CalendarScope; everything else gets the system's.
//
//   CalendarDate today = localDate();          // {2016, 2, 29}
//   CalendarScope fixed({2015, 12, 31});       // localDate() answers this until the scope ends

#include <cstdint>
#include <optional>

namespace platform {

struct CalendarDate {
    int32_t year = 1970;
    int32_t month = 1;  // 1 to 12
    int32_t day = 1;    // 1 to 31

    bool operator==(const CalendarDate&) const = default;
};

// Today's date, the fixed one when one is set.
CalendarDate localDate();
// Fixes the date (none: the system's again); returns the previous setting.
std::optional<CalendarDate> setFixedDate(std::optional<CalendarDate> date);

class CalendarScope {
public:
    explicit CalendarScope(CalendarDate date) : mPrevious(setFixedDate(date)) {}
    ~CalendarScope() { setFixedDate(mPrevious); }
    CalendarScope(const CalendarScope&) = delete;
    CalendarScope& operator=(const CalendarScope&) = delete;

private:
    std::optional<CalendarDate> mPrevious;
};

}  // namespace platform
