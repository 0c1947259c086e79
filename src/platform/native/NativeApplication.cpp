/*
 * Keeps the one current application object, reads values from its XML descriptor, and holds its
 * idle mode and active state. The object is made on first use unless one was installed before.
 */
#include "platform/native/NativeApplication.h"

#include <pugixml.hpp>

#include "platform/core/Error.h"

namespace platform {

namespace {
Ref<NativeApplication>& current() {
    static Ref<NativeApplication> app;
    return app;
}
}  // namespace

NativeApplication& NativeApplication::nativeApplication() {
    if (!current()) current() = makeRef<NativeApplication>();
    return *current();
}

Ref<NativeApplication> NativeApplication::install(Ref<NativeApplication> application) {
    // Hands back the previous application, null if there was none, so a caller can reinstall it
    // later.
    return std::exchange(current(), std::move(application));
}

// Walks one element per path segment: with the root "a:app", the path "window/width" looks up
// "a:window", then "a:width" inside it. An empty path gives the root's own text; a missing element
// or unparsable descriptor gives an empty string.
std::string NativeApplication::descriptorText(std::string_view path) const {
    pugi::xml_document doc;
    if (!doc.load_buffer(mDescriptor.data(), mDescriptor.size())) return {};
    pugi::xml_node node = doc.document_element();
    // Elements of the descriptor's namespace carry the root's prefix, if it has one.
    const std::string rootName = node.name();
    const auto colon = rootName.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : rootName.substr(0, colon + 1);
    while (node && !path.empty()) {
        const auto slash = path.find('/');
        const std::string name = prefix + std::string(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        node = node.child(name.c_str());
    }
    return node ? node.text().get() : std::string();
}

void NativeApplication::setSystemIdleMode(std::string mode) {
    if (mode != "normal" && mode != "keepAwake") throw ArgumentError("Unknown system idle mode: " + mode);
    mSystemIdleMode = std::move(mode);
}

bool NativeApplication::setActive(bool active) {
    if (active == mActive) return false;
    // Set before the event, so listeners already find the new state.
    mActive = active;
    dispatchEvent(makeRef<NativeEvent>(active ? NativeEvent::ACTIVATE : NativeEvent::DEACTIVATE).get());
    return true;
}

}  // namespace platform
