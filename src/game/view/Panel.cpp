/*
 * Forwards a panel's sounds and refusals to the view helpers, along with its own tables and
 * message layer.
 */
#include "game/view/Panel.h"

#include "game/view/effect.h"

namespace game {

void Panel::sound(const std::string& path) const { playSound(mSys, path); }

effect& Panel::kit() const { return platform::deref(mSys.kit, "the view kit"); }

void Panel::refuse(const std::string& frame) const { kit().refuse(mSpArr, mSys, frame, mMessageLayer); }

}  // namespace game
