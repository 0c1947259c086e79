#pragma once
// The native-extension interface: a native extension, named by its id, makes contexts; a context
// takes calls by function name with arguments and gives an answer at once, and reports whatever
// comes later as "status" events (NativeStatusEvent: a code and a level) on the context, between
// frames.
//
// Extensions are installed in the process by id (registerExtension); the local stand-ins of the
// game's two services are such extensions (GameCenter.h, AdMediation.h).
//
//   Ref<ExtensionContext> context = ExtensionContext::createExtensionContext("some.id", "");
//   if (context) {
//       context->addEventListener("status", Callback([](NativeStatusEvent* e) { ... e->code() ... }));
//       bool supported = context->call("isSupported").toBoolean();
//   }

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "platform/runtime/Completions.h"
#include "platform/native/NativeEventDispatcher.h"
#include "platform/core/Value.h"

namespace platform {

class ExtensionContext : public NativeEventDispatcher {
public:
    static inline const std::string STATUS = "status";

    // The native side of one context.
    class Native {
    public:
        virtual ~Native() = default;
        // ArgumentError for a function the extension does not have.
        virtual Value call(ExtensionContext& context, const std::string& functionName, std::span<const Value> args) = 0;
    };
    using Factory = std::function<std::unique_ptr<Native>(const std::string& contextType)>;

    // Installs an extension (replacing one of the same id); an empty factory removes it.
    static void registerExtension(const std::string& extensionID, Factory factory);
    static bool hasExtension(const std::string& extensionID);

    // A context of the installed extension, or null when there is none of that id.
    static Ref<ExtensionContext> createExtensionContext(const std::string& extensionID, const std::string& contextType);

    ~ExtensionContext() override;
    std::string qualifiedClassName() const override { return "native.external::ExtensionContext"; }

    const std::string& extensionID() const noexcept { return mExtensionID; }
    const std::string& contextType() const noexcept { return mContextType; }

    // IllegalOperationError once the context is disposed.
    Value call(const std::string& functionName, std::initializer_list<Value> args = {});
    Value call(const std::string& functionName, std::span<const Value> args);
    // Ends the context: no more calls, no more status events.
    void dispose();
    bool disposed() const noexcept { return !mNative; }

    // Native side: a "status" event with the code and level, dispatched on this context with the
    // next completions (any thread may ask).
    void dispatchStatusEvent(std::string code, std::string level = "status");

private:
    ExtensionContext(std::string extensionID, std::string contextType, std::unique_ptr<Native> native);

    std::string mExtensionID, mContextType;
    std::unique_ptr<Native> mNative;
    Lifeline mLifeline;
};

// Argument i of a call; undefined past the end.
inline const Value& argumentAt(std::span<const Value> args, size_t i) {
    static const Value none;
    return i < args.size() ? args[i] : none;
}

}  // namespace platform
