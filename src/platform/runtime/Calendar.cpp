/*
 * Gives the local calendar date from the system clock, or the fixed date while one is set.
 */
#include "platform/runtime/Calendar.h"

#include <ctime>

namespace platform {

namespace {
std::optional<CalendarDate> gFixed;
}

CalendarDate localDate() {
    if (gFixed) return *gFixed;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!::localtime_r(&now, &local)) return {};
    // Years count from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::optional<CalendarDate> setFixedDate(std::optional<CalendarDate> date) {
    std::optional<CalendarDate> previous = gFixed;
    gFixed = date;
    return previous;
}

}  // namespace platform
