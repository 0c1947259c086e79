/*
 * Declares the event that tells listeners of a new stacking order. It has no fields of its own, so
 * its type alone is enough for clone() to build a copy.
 */
#pragma once
#include <string>

#include "platform/native/NativeEvent.h"

namespace devodeVuder {

// The armature re-stacked its slots' display objects.
class ArmatureEvent : public platform::NativeEvent {
public:
    static inline const std::string Z_ORDER_UPDATED = "zOrderUpdated";

    explicit ArmatureEvent(std::string type) : NativeEvent(std::move(type)) {}
    std::string qualifiedClassName() const override { return "devodeVuder.events::ArmatureEvent"; }
    platform::Ref<platform::NativeEvent> clone() const override;

protected:
    ~ArmatureEvent() override = default;
};

}  // namespace devodeVuder
