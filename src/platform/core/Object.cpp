/*
 * Keeps the intrusive count and the weak-reference record of shared objects, and derives class
 * names from run-time type information. The record is made on first use and freed by its last
 * holder, the object or a WeakRef.
 */
#include "platform/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace platform {

Object::~Object() {
    if (mWeak) {
        // Covers objects destroyed without release(), such as those on the stack.
        mWeak->alive = false;
        if (--mWeak->weakRefs == 0) delete mWeak;
    }
}

void Object::release() const noexcept {
    if (--mRefCount == 0) {
        // Weak observers must not resurrect the object while its destructors run.
        if (mWeak) mWeak->alive = false;
        delete this;
    }
}

detail::WeakControl* Object::weakControl() const {
    if (!mWeak) mWeak = new detail::WeakControl();
    return mWeak;
}

std::string demangledTypeName(const std::type_info& info) {
    int status = 0;
    // The demangled text comes from malloc, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(info.name());
}

std::string Object::qualifiedClassName() const { return demangledTypeName(typeid(*this)); }

std::string Object::className() const {
    std::string q = qualifiedClassName();
    auto pos = q.rfind("::");
    return pos == std::string::npos ? q : q.substr(pos + 2);
}

}  // namespace platform
