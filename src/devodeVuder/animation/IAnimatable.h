#pragma once

namespace devodeVuder {

// Anything a world clock advances (not the display framework's interface of the same name).
class IAnimatable {
public:
    virtual ~IAnimatable() = default;
    // passedTime in seconds.
    virtual void advanceTime(double passedTime) = 0;
};

}  // namespace devodeVuder
