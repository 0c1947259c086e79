#pragma once
// The error types of the platform. Every failure the libraries report is one of these (or derives
// from Error), carrying a message and an integer id as the original runtime's errors did.

#include <exception>
#include <string>

namespace platform {

class Error : public std::exception {
public:
    explicit Error(std::string message = "", int id = 0) : mMessage(std::move(message)), mId(id) {}

    const std::string& message() const noexcept { return mMessage; }
    int errorID() const noexcept { return mId; }
    const char* what() const noexcept override { return mMessage.c_str(); }
    // "Error", "RangeError", "lumen::AbstractClassError" as the log shows it.
    virtual const char* name() const noexcept { return "Error"; }
    // "<name>: <message>", or just the name when the message is empty.
    std::string toString() const;

private:
    std::string mMessage;
    int mId;
};

#define PLATFORM_DECLARE_ERROR(Name, Base)                                              \
    class Name : public Base {                                                          \
    public:                                                                             \
        explicit Name(std::string message = "", int id = 0) : Base(std::move(message), id) {} \
        const char* name() const noexcept override { return #Name; }                  \
    }

PLATFORM_DECLARE_ERROR(ArgumentError, Error);
PLATFORM_DECLARE_ERROR(RangeError, Error);
PLATFORM_DECLARE_ERROR(IllegalOperationError, Error);
PLATFORM_DECLARE_ERROR(TypeError, Error);
// A property that does not exist on a fixed object, or one that cannot be written.
PLATFORM_DECLARE_ERROR(ReferenceError, Error);
PLATFORM_DECLARE_ERROR(IOError, Error);
PLATFORM_DECLARE_ERROR(EOFError, IOError);

// The error the original runtime raised when code reached through a null reference.
class NullReferenceError : public TypeError {
public:
    explicit NullReferenceError(std::string what = "")
        : TypeError(what.empty() ? std::string("Cannot access a property or method of a null object reference.")
                                 : "Cannot access a property or method of a null object reference: " + what,
                    1009) {}
    const char* name() const noexcept override { return "TypeError"; }
};

// Dereferences p, or throws the null-reference error naming what was null.
template <class T>
T& deref(T* p, const char* what = "") {
    if (!p) throw NullReferenceError(what);
    return *p;
}
template <class R>
auto& deref(const R& r, const char* what = "") {
    if (!r) throw NullReferenceError(what);
    return *r;
}

}  // namespace platform
