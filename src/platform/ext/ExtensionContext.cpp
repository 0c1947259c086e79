/*
 * Keeps a process-wide table of factories by extension id and turns an entry into a context that
 * forwards calls to its native object. The native object also marks whether the context is live:
 * dispose() drops it, after which calls throw and posted status events are discarded. Calls answer
 * at once, while status events go through the completion queue and reach listeners later.
 */
#include "platform/ext/ExtensionContext.h"

#include <map>
#include <vector>

#include "platform/core/Error.h"
#include "platform/native/NativeStatusEvent.h"

namespace platform {

namespace {
std::map<std::string, ExtensionContext::Factory>& extensions() {
    // A function-local static exists from its first use, so registering works even while another
    // file's globals are being set up.
    static std::map<std::string, ExtensionContext::Factory> registry;
    return registry;
}
}  // namespace

void ExtensionContext::registerExtension(const std::string& extensionID, Factory factory) {
    if (factory) extensions()[extensionID] = std::move(factory);
    else extensions().erase(extensionID);
}

bool ExtensionContext::hasExtension(const std::string& extensionID) { return extensions().count(extensionID) > 0; }

Ref<ExtensionContext> ExtensionContext::createExtensionContext(const std::string& extensionID,
                                                               const std::string& contextType) {
    const auto it = extensions().find(extensionID);
    if (it == extensions().end()) return nullptr;
    std::unique_ptr<Native> native = it->second(contextType);
    // A factory may decline a context type by giving null; the caller then gets the same null as
    // for an unknown id.
    if (!native) return nullptr;
    return Ref<ExtensionContext>(new ExtensionContext(extensionID, contextType, std::move(native)));
}

ExtensionContext::ExtensionContext(std::string extensionID, std::string contextType, std::unique_ptr<Native> native)
    : mExtensionID(std::move(extensionID)), mContextType(std::move(contextType)), mNative(std::move(native)) {}

ExtensionContext::~ExtensionContext() = default;

Value ExtensionContext::call(const std::string& functionName, std::initializer_list<Value> args) {
    return call(functionName, std::span<const Value>(args.begin(), args.size()));
}

Value ExtensionContext::call(const std::string& functionName, std::span<const Value> args) {
    if (!mNative) throw IllegalOperationError("The extension context " + mExtensionID + " is disposed");
    KeepAlive keep(this);
    return mNative->call(*this, functionName, args);
}

void ExtensionContext::dispose() {
    mNative.reset();
}

void ExtensionContext::dispatchStatusEvent(std::string code, std::string level) {
    CompletionQueue::instance().post(mLifeline, [this, code = std::move(code), level = std::move(level)] {
        // Checked when the completion runs, not when it is posted, because the context may be
        // disposed in between.
        if (!mNative) return;
        KeepAlive keep(this);
        dispatchEvent(makeRef<NativeStatusEvent>(STATUS, code, level).get());
    });
}

}  // namespace platform
