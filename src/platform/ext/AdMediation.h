#pragma once
// The advertising-mediation extension as the game calls it (AdMediationView), and its local
// stand-in.
//
// The local stand-in (installLocalAdMediation) never goes to the network. It takes only
// application keys of 32 lowercase hexadecimal digits (others are refused with a log line that
// never shows the key); initAdViewInterstitial prepares a full-screen advertisement and
// showInterstitial "shows" the prepared one (a log line; nothing when none is prepared). It counts
// preparations and showings in a local store of its own. isIPad answers what its settings say.

#include <string>
#include <string_view>

#include "platform/native/NativeEventDispatcher.h"
#include "platform/ext/ExtensionContext.h"

namespace platform {

class AdMediationView : public NativeEventDispatcher {
public:
    static inline const std::string EXTENSION_ID = "gloamreach.services.admediation";

    AdMediationView();
    ~AdMediationView() override;
    std::string qualifiedClassName() const override { return "native.services::AdMediationView"; }

    // Whether the device is a tablet (false without the extension).
    bool isIPad();
    void initAdViewInterstitial(const std::string& appKey, bool video);
    void showInterstitial(const std::string& appKey, bool video, bool wait);

private:
    Ref<ExtensionContext> mContext;
};

struct LocalAdMediationSettings {
    bool tablet = false;
    std::string storeName = "GloamreachAds";
};

// Installs the local stand-in as the advertising-mediation extension (nothing prepared).
void installLocalAdMediation(const LocalAdMediationSettings& settings = {});

// Whether a text is an application key: 32 lowercase hexadecimal digits.
bool isAdApplicationKey(std::string_view key);

}  // namespace platform
