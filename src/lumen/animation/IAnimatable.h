#pragma once
// Anything that changes over time: it is told how many seconds have passed.

namespace lumen {

class IAnimatable {
public:
    virtual void advanceTime(double time) = 0;

protected:
    IAnimatable() = default;
    IAnimatable(const IAnimatable&) = default;
    IAnimatable& operator=(const IAnimatable&) = default;
    ~IAnimatable() = default;
};

}  // namespace lumen
