/*
 * Forwards advertising calls to a native extension context, and supplies a local extension that
 * only logs and counts. AdMediationView opens its context on construction and disposes it on
 * destruction; with no extension installed the context is null and its calls do nothing. The local
 * side keeps one process-wide state, so a preparation made through one context can be shown
 * through another, and a showing needs an earlier preparation.
 */
#include "platform/ext/AdMediation.h"

#include "platform/core/Error.h"
#include "platform/storage/SharedObject.h"
#include "platform/core/Trace.h"

namespace platform {

AdMediationView::AdMediationView() : mContext(ExtensionContext::createExtensionContext(EXTENSION_ID, "")) {}

AdMediationView::~AdMediationView() {
    if (mContext) mContext->dispose();
}

bool AdMediationView::isIPad() { return mContext && mContext->call("isIPad").toBoolean(); }

void AdMediationView::initAdViewInterstitial(const std::string& appKey, bool video) {
    if (mContext) mContext->call("initAdViewInterstitial", {Value(appKey), Value(video)});
}

void AdMediationView::showInterstitial(const std::string& appKey, bool video, bool wait) {
    if (mContext) mContext->call("showInterstitial", {Value(appKey), Value(video), Value(wait)});
}

bool isAdApplicationKey(std::string_view key) {
    // Any other length fails here, so the empty text is no key; uppercase digits such as 'A' fail
    // in the loop below.
    if (key.size() != 32) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

namespace {

struct LocalState {
    LocalAdMediationSettings settings;
    bool prepared = false;
};

LocalState& state() {
    static LocalState s;
    return s;
}

void count(const char* key) {
    Ref<SharedObject> store = SharedObject::getLocal(state().settings.storeName);
    // A missing or non-numeric entry counts as 0, so the first call stores 1. The sum is worked
    // out before set runs, so n is not read after the entry changes.
    const Value& n = store->data().get(key);
    store->data().set(key, (n.isNumeric() ? n.toNumber() : 0) + 1);
    store->flush();
}

class LocalAdMediation : public ExtensionContext::Native {
public:
    Value call(ExtensionContext&, const std::string& fn, std::span<const Value> args) override {
        LocalState& s = state();
        if (fn == "isIPad") return s.settings.tablet;
        if (fn != "initAdViewInterstitial" && fn != "showInterstitial")
            throw ArgumentError("The advertising extension has no function " + fn);
        const Value& key = argumentAt(args, 0);
        // Keys are the vendor's: the log never shows one.
        if (!key.isString() || !isAdApplicationKey(key.string())) {
            trace("Advertising: refused a call with a malformed application key");
            return Value();
        }
        if (fn == "initAdViewInterstitial") {
            s.prepared = true;
            count("prepared");
        } else if (s.prepared) {
            // One showing uses up the preparation: prepare, prepare, show, show gives prepared 2
            // and shown 1, and the second show does nothing.
            s.prepared = false;
            count("shown");
            trace("Advertising: a full-screen advertisement shows now");
        }
        return Value();
    }
};

}  // namespace

void installLocalAdMediation(const LocalAdMediationSettings& settings) {
    // LocalState{settings} also clears the prepared flag; counts already stored stay.
    state() = LocalState{settings};
    ExtensionContext::registerExtension(AdMediationView::EXTENSION_ID,
                                        [](const std::string&) { return std::make_unique<LocalAdMediation>(); });
}

}  // namespace platform
