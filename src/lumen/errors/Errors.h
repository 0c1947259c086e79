/*
 * Generates small exception classes from one macro, so that callers can catch each kind by type
 * while all share the platform's Error base.
 */
#pragma once
// The framework's own error types. Each starts with its default message and id 0.

#include "platform/core/Error.h"

namespace lumen {

// The stringified class name becomes the result of name(), keeping the two in step. The body ends
// without a semicolon, so each use supplies it.
#define LUMEN_DECLARE_ERROR(Name, DefaultMessage)                                               \
    class Name : public platform::Error {                                                       \
    public:                                                                                     \
        explicit Name(std::string message = DefaultMessage, int id = 0)                         \
            : platform::Error(std::move(message), id) {}                                        \
        const char* name() const noexcept override { return #Name; }                           \
    }

LUMEN_DECLARE_ERROR(AbstractClassError, "Cannot instantiate abstract class");
LUMEN_DECLARE_ERROR(AbstractMethodError, "Method needs to be implemented in subclass");
LUMEN_DECLARE_ERROR(MissingContextError, "Lumen context is missing");
LUMEN_DECLARE_ERROR(NotSupportedError, "");

#undef LUMEN_DECLARE_ERROR

}  // namespace lumen
