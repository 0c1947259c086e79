#pragma once
// The message of the error of type E that f throws, or "no error" when it throws none: one
// comparison checks both the type and the text.

#include <string>

namespace testsupport {

template <class E, class F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    return "no error";
}

}  // namespace testsupport
