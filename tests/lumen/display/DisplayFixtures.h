#pragma once
// Small display objects and an event log shared by the display tree tests.

#include <string>
#include <vector>

#include "lumen/display/DisplayObject.h"
#include "lumen/display/Sprite.h"
#include "lumen/utils/RectangleUtil.h"
#include "platform/core/Callback.h"

namespace display_test {

// A leaf with a rectangular content of w × h at its origin, standing in for a quad.
class Box : public lumen::DisplayObject {
public:
    Box(double w, double h, std::string n = "") : mW(w), mH(h) { setName(n); }
    platform::Rectangle getBounds(lumen::DisplayObject* targetSpace, platform::Rectangle* result = nullptr) override {
        return lumen::RectangleUtil::getBounds(platform::Rectangle(0, 0, mW, mH), getTransformationMatrix(targetSpace),
                                               result);
    }

private:
    double mW, mH;
};

inline platform::Ref<Box> box(double w, double h, const std::string& name = "") {
    return platform::makeRef<Box>(w, h, name);
}

inline platform::Ref<lumen::Sprite> sprite(const std::string& name = "") {
    auto s = platform::makeRef<lumen::Sprite>();
    s->setName(name);
    return s;
}

// Records "type@name" for the objects it listens on.
struct EventLog {
    std::vector<std::string> calls;
    platform::Callback recorder(const std::string& name) {
        return platform::Callback([this, name](lumen::Event* e) { calls.push_back(e->type() + "@" + name); });
    }
    void listen(lumen::DisplayObject& object, const std::vector<std::string>& types) {
        for (const std::string& type : types) object.addEventListener(type, recorder(object.name()));
    }
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

}  // namespace display_test
