#pragma once
// A message the system shows the player in a box of its own, modal: the stand-ins of the native
// services use it, such as the local leaderboard. A host draws the box over the stage, in the
// player's language (PlayerText.h), until the player's next press closes it; nothing the player
// does while it is open reaches the game. Without a host the message goes to the log.

#include <functional>
#include <string>

#include "platform/native/PlayerText.h"

namespace platform {

void showSystemMessage(const Words& title, const Words& text);

using SystemMessageHandler = std::function<void(const Words& title, const Words& text)>;
// Installs how messages are shown (empty: the log again); returns the previous way.
SystemMessageHandler setSystemMessageHandler(SystemMessageHandler handler);

}  // namespace platform
