#pragma once

namespace devodeVuder {

// A playing animation seen from an animation cache: how far the current pass has got.
class IAnimationState {
public:
    virtual ~IAnimationState() = default;
    // The fraction of the current pass, 0 to 1.
    virtual double progress() const = 0;
};

}  // namespace devodeVuder
