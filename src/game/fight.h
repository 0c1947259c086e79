#pragma once
// fight, the battle: the turn-based room fight on the battle map. World makes the one battle
// object when it starts; the play screen runs each room fight through it.

#include <string>

#include "platform/Object.h"

namespace game {

class fight : public platform::Object {
public:
    fight() = default;
    std::string qualifiedClassName() const override { return "fight"; }
};

}  // namespace game
